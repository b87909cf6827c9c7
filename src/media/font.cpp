#include "media/font.h"

#include <SDL.h>

#include <algorithm>
#include <iostream>

#include "media/surface.h"
#include "util/regularfile.h"

namespace {

// The usual Shift-JIS to JIS X 0208 arithmetic, kept on bytes (modulo 256)
// so that stray bytes give a definite, if useless, row and cell.
void shiftJisToJis(unsigned char h, unsigned char t, int& row, int& cell) {
    if (t > 0x9E) {
        row = static_cast<unsigned char>(h > 0x9F ? 2 * h - 0x60 : 2 * h + 0x20);
        cell = static_cast<unsigned char>(t - 0x7E);
    } else {
        row = static_cast<unsigned char>(h > 0x9F ? 2 * h - 0x61 : 2 * h + 0x1F);
        cell = static_cast<unsigned char>(t >= 0x80 ? t - 0x20 : t - 0x1F);
    }
}

int twoByteGlyphIndex(FontEncoding encoding, unsigned char h, unsigned char t) {
    int row = h;
    int cell = t;
    switch (encoding) {
    case FontEncoding::SHIFT_JIS:
        shiftJisToJis(h, t, row, cell);
        break;
    case FontEncoding::EUC:
        row = h & 0x7F;
        cell = t & 0x7F;
        break;
    case FontEncoding::JIS:
        break;
    }
    return jisGlyphIndex(row, cell);
}

// Writes the pixels of one glyph: `width` pixels from bit `firstBit` of each
// row, screen rows from the top, which is the last stored row. Coordinates
// are 64-bit so that a pen far off the surface cannot overflow; pixels off
// the surface are skipped, so a text that overruns an edge never writes
// outside the surface's own memory.
class GlyphPainter {
public:
    GlyphPainter(const BitmapFont& font, SDL_Surface* surface, Uint32 pixel)
        : font_(font), surface_(surface), pixel_(pixel),
          bytesPerPixel_(surface->format->BytesPerPixel) {}

    void paint(int glyph, std::int64_t x, std::int64_t y, int firstBit, int width) const {
        if (glyph < 0 || glyph >= kGlyphCount) {
            return;  // bytes that name no JIS row and cell have no glyph
        }
        if (bytesPerPixel_ != 1 && bytesPerPixel_ != 2 && bytesPerPixel_ != 4) {
            return;
        }
        const int k = font_.height;
        const unsigned char* rows =
            font_.glyphs.data() + static_cast<std::size_t>(glyph) * font_.glyphBytes;
        for (int line = 0; line < k; ++line) {
            const std::int64_t py = y + line;
            if (py < 0 || py >= surface_->h) {
                continue;
            }
            const unsigned char* row = rows + static_cast<std::size_t>(k - 1 - line) * font_.rowBytes;
            for (int i = 0; i < width; ++i) {
                const int bit = firstBit + i;
                if ((row[bit >> 3] & (0x80 >> (bit & 7))) == 0) {
                    continue;
                }
                const std::int64_t px = x + i;
                if (px >= 0 && px < surface_->w) {
                    put(static_cast<int>(px), static_cast<int>(py));
                }
            }
        }
    }

private:
    void put(int px, int py) const {
        Uint8* p = static_cast<Uint8*>(surface_->pixels) + py * surface_->pitch + px * bytesPerPixel_;
        switch (bytesPerPixel_) {
        case 1:
            *p = static_cast<Uint8>(pixel_);
            break;
        case 2:
            *reinterpret_cast<Uint16*>(p) = static_cast<Uint16>(pixel_);
            break;
        default:
            *reinterpret_cast<Uint32*>(p) = pixel_;
            break;
        }
    }

    const BitmapFont& font_;
    SDL_Surface* surface_;  // not owned
    Uint32 pixel_;
    int bytesPerPixel_;
};

// Walks the text once, painting each character and moving the pen. JIS text
// switches between one- and two-byte reading with escape sequences; the other
// encodings decide per character, from the first byte alone.
void drawText(const BitmapFont& font, const GlyphPainter& painter, std::int64_t x, std::int64_t y,
              const unsigned char* s) {
    const int half = font.halfWidth;
    bool twoByteMode = false;
    while (*s != 0) {
        if (font.encoding == FontEncoding::JIS && *s == 27) {
            ++s;
            const unsigned char first = *s;
            if (first == 0) {
                break;
            }
            ++s;
            const unsigned char second = *s;
            if (second == 0) {
                break;
            }
            ++s;
            if (first == '$' && second == 'B') {
                twoByteMode = true;
            } else if (first == '(' && second == 'B') {
                twoByteMode = false;
            }
            continue;
        }
        const bool twoByte =
            font.encoding == FontEncoding::JIS ? twoByteMode : beginsTwoByteCharacter(font.encoding, *s);
        if (!twoByte) {
            painter.paint(*s, x, y, half, half);
            x += half;
            ++s;
            continue;
        }
        if (s[1] == 0) {
            break;  // half a character at the end is not drawn
        }
        painter.paint(twoByteGlyphIndex(font.encoding, s[0], s[1]), x, y, 0, font.height);
        x += font.height;
        s += 2;
    }
}

}  // namespace

std::vector<unsigned char> unpackRuns(const unsigned char* data, std::size_t size,
                                      std::size_t limit) {
    std::vector<unsigned char> out;
    std::size_t i = 0;
    while (i < size && out.size() < limit) {
        const unsigned char control = data[i++];
        if (control < 128) {
            std::size_t count = std::min<std::size_t>(control + 1u, size - i);
            count = std::min(count, limit - out.size());
            out.insert(out.end(), data + i, data + i + count);
            i += control + 1u;
        } else if (i < size) {
            const std::size_t count = std::min<std::size_t>(control - 127u, limit - out.size());
            out.insert(out.end(), count, data[i++]);
        }
    }
    return out;
}

// The whole file is read at once: it is small, and unpacking from memory
// keeps the packet reader free of file handling.
std::unique_ptr<BitmapFont> loadFont(const std::string& path, int size) {
    auto font = std::make_unique<BitmapFont>();
    font->height = size;
    font->halfWidth = size / 2;
    font->encoding = FontEncoding::JIS;

    const FileRead read = readRegularFile(path, kMaxDataFileBytes);
    if (read.check.refused()) {
        std::cerr << "bad font [" << path << "]: " << read.check.why << "\n";
        return nullptr;
    }
    if (!read.whole()) {
        std::cerr << "cant open [" << path << "]\n";
        return nullptr;
    }
    const std::vector<unsigned char> file(read.bytes.begin(), read.bytes.end());
    if (file.size() < 4) {
        std::cerr << "bad font [" << path << "]: no height\n";
        return nullptr;
    }
    const std::int32_t k = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(file[0]) | static_cast<std::uint32_t>(file[1]) << 8 |
        static_cast<std::uint32_t>(file[2]) << 16 | static_cast<std::uint32_t>(file[3]) << 24);
    if (k < kMinFontHeight || k > kMaxFontHeight) {
        std::cerr << "bad font [" << path << "]: height " << k << "\n";
        return nullptr;
    }
    font->height = k;
    font->halfWidth = k >> 1;
    font->rowBytes = (k + 7) / 8;
    font->glyphBytes = k * font->rowBytes;

    // A short file leaves the rest of the table blank rather than undefined.
    const std::size_t tableSize = static_cast<std::size_t>(kGlyphCount) * font->glyphBytes;
    font->glyphs = unpackRuns(file.data() + 4, file.size() - 4, tableSize);
    font->glyphs.resize(tableSize, 0);
    font->glyphs.shrink_to_fit();  // the growth slack would be dead weight for the whole run
    return font;
}

void setEncoding(BitmapFont& font, FontEncoding encoding) { font.encoding = encoding; }

bool beginsTwoByteCharacter(FontEncoding encoding, unsigned char b) {
    if (b >= 0x20 && b <= 0x7E)
        return false;
    return !(encoding == FontEncoding::SHIFT_JIS && b >= 0xA1 && b <= 0xDF);
}

int drawString(const BitmapFont& font, int x, int y, SDL_Surface* surface, const char* text,
               const SDL_Color& colour) {
    const bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && SDL_LockSurface(surface) < 0) {
        return -1;
    }
    const Uint32 pixel = mapColour(surface, colour);
    if (text != nullptr) {
        drawText(font, GlyphPainter(font, surface, pixel), x, y,
                 reinterpret_cast<const unsigned char*>(text));
    }
    if (mustLock) {
        SDL_UnlockSurface(surface);
    }
    return 0;
}

int stringWidth(const BitmapFont& font, const char* text) {
    if (text == nullptr) {
        return font.halfWidth;
    }
    return static_cast<int>(std::char_traits<char>::length(text)) * font.halfWidth;
}

void freeFont(std::unique_ptr<BitmapFont>& font) { font.reset(); }
