/*
 * Turns BDF bitmap fonts into the bytes of a packed font file. The text of each font is parsed
 * into glyphs, the glyphs of a full-width and a half-width font are drawn into one table of square
 * one-bit cells, and that table is run-length packed behind its cell height. The height k fixes
 * the table's layout, so the same k has to go to fontFileBytes as buildGlyphTable took from the
 * full-width font. Bad input ends in a std::runtime_error, which for parse errors names the input
 * and the line.
 */
#include "fontconv.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <stdexcept>

#include "media/font.h"

namespace {

[[noreturn]] void fail(const std::string& name, int line, const std::string& what) {
    throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what);
}

// Returns -1 for anything but a hex digit. The cast matters because std::tolower is undefined for
// negative values other than EOF, which a plain char may hold.
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(ch));
    if (lower >= 'a' && lower <= 'f') {
        return lower - 'a' + 10;
    }
    return -1;
}

// A BDF glyph has far fewer pixels than this; the bound keeps a damaged file
// from asking for absurd amounts of memory.
constexpr int kMaxGlyphSide = 256;

// Zero is allowed for either side, so an empty glyph passes.
void checkBox(int width, int height, const std::string& name, int line) {
    if (width < 0 || height < 0 || width > kMaxGlyphSide || height > kMaxGlyphSide) {
        fail(name, line, "bounding box out of range");
    }
}

// BDF pads each row to whole bytes: a width of 12 takes 2 bytes, so 4 digits. Digits beyond those
// are ignored, and a width of 0 gives an empty row whatever the text says.
std::vector<unsigned char> hexRow(const std::string& text, int width, const std::string& name,
                                  int line) {
    const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
    if (text.size() < bytes * 2) {
        fail(name, line, "bitmap row too short");
    }
    std::vector<unsigned char> row(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        const int hi = hexDigit(text[2 * i]);
        const int lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            fail(name, line, "bitmap row is not hexadecimal");
        }
        row[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return row;
}

// The leftmost pixel is the highest bit: x = 10 looks at byte 1 with mask 0x20. Nothing is checked
// here, so x and y must lie within the glyph's box.
bool pixelSet(const BdfGlyph& glyph, int x, int y) {
    return (glyph.rows[y][x >> 3] & (0x80 >> (x & 7))) != 0;
}

// Copies one BDF glyph into table entry `index`, its cell columns starting
// at `firstColumn`, `columns` wide. BDF places a glyph by its offset from the
// font's box; the table stores rows bottom first. Pixels outside the cell are
// dropped rather than spilling into the neighbouring glyph.
void placeGlyph(std::vector<unsigned char>& table, const BdfFont& font, const BdfGlyph& glyph,
                int index, int k, int firstColumn, int columns) {
    const int rowBytes = (k + 7) / 8;
    const std::size_t base = static_cast<std::size_t>(index) * k * rowBytes;
    const int top = (font.boxY + font.boxHeight) - (glyph.yOffset + glyph.height);
    const int left = glyph.xOffset - font.boxX;
    for (int y = 0; y < glyph.height; ++y) {
        const int line = top + y;
        if (line < 0 || line >= k) {
            continue;
        }
        for (int x = 0; x < glyph.width; ++x) {
            const int column = left + x;
            if (column < 0 || column >= columns || !pixelSet(glyph, x, y)) {
                continue;
            }
            const int bit = firstColumn + column;
            table[base + static_cast<std::size_t>(k - 1 - line) * rowBytes + (bit >> 3)] |=
                static_cast<unsigned char>(0x80 >> (bit & 7));
        }
    }
}

}  // namespace

// Reads only what the layout needs: the font's box and each glyph's code,
// box and bitmap. Everything else in a BDF file (properties, widths) is
// skipped, since the table has fixed cells.
BdfFont readBdf(std::istream& in, const std::string& name) {
    BdfFont font;
    bool haveBox = false;
    BdfGlyph glyph;
    bool inChar = false;
    // -1 until BITMAP is seen, then the rows still to come. Keeping -1 apart from 0 lets ENDCHAR
    // tell a missing bitmap from a finished one.
    int bitmapRowsLeft = -1;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        // getline leaves the carriage return of a CRLF line, which would spoil comparisons with
        // whole lines such as ENDCHAR.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        // Bitmap rows are taken before keywords are looked for, as they are bare hex digits.
        // ENDCHAR is tested first because a glyph of width 0 would accept it as a row.
        if (bitmapRowsLeft > 0) {
            if (text == "ENDCHAR") {
                fail(name, line, "bitmap has fewer rows than its box");
            }
            glyph.rows.push_back(hexRow(text, glyph.width, name, line));
            --bitmapRowsLeft;
            continue;
        }
        std::istringstream words(text);
        std::string keyword;
        words >> keyword;
        if (keyword == "FONTBOUNDINGBOX") {
            if (!(words >> font.boxWidth >> font.boxHeight >> font.boxX >> font.boxY)) {
                fail(name, line, "bad FONTBOUNDINGBOX");
            }
            checkBox(font.boxWidth, font.boxHeight, name, line);
            haveBox = true;
        } else if (keyword == "STARTCHAR") {
            if (inChar) {
                fail(name, line, "STARTCHAR inside a character");
            }
            glyph = BdfGlyph();
            inChar = true;
        } else if (keyword == "ENCODING" && inChar) {
            if (!(words >> glyph.encoding)) {
                fail(name, line, "bad ENCODING");
            }
        } else if (keyword == "BBX" && inChar) {
            if (!(words >> glyph.width >> glyph.height >> glyph.xOffset >> glyph.yOffset)) {
                fail(name, line, "bad BBX");
            }
            checkBox(glyph.width, glyph.height, name, line);
        } else if (keyword == "BITMAP" && inChar) {
            // A height of 0 leaves no rows to read, so ENDCHAR may follow at once.
            bitmapRowsLeft = glyph.height;
        } else if (keyword == "ENDCHAR") {
            if (!inChar || bitmapRowsLeft != 0) {
                fail(name, line, "ENDCHAR without a complete BITMAP");
            }
            font.glyphs.push_back(std::move(glyph));
            // The glyph was moved from, so it gets a fresh value before it is used again.
            glyph = BdfGlyph();
            inChar = false;
            bitmapRowsLeft = -1;
        }
    }
    if (inChar) {
        fail(name, line, "file ends inside a character");
    }
    if (!haveBox) {
        fail(name, line, "no FONTBOUNDINGBOX");
    }
    return font;
}

std::vector<unsigned char> buildGlyphTable(const BdfFont& fullWidth, const BdfFont& halfWidth) {
    const int k = fullWidth.boxHeight;
    if (k < kMinFontHeight || k > kMaxFontHeight || fullWidth.boxWidth != k) {
        throw std::runtime_error("full-width font: cells must be square, between " +
                                 std::to_string(kMinFontHeight) + " and " +
                                 std::to_string(kMaxFontHeight) + " pixels");
    }
    // k / 2 rounds down, so for an odd k the half-width cell is the smaller half.
    if (halfWidth.boxHeight != k || halfWidth.boxWidth != k / 2) {
        throw std::runtime_error("half-width font: cells must be " + std::to_string(k / 2) + "x" +
                                 std::to_string(k));
    }
    const int rowBytes = (k + 7) / 8;
    // The zeros are needed: placeGlyph only sets bits, and entries for which the fonts have no
    // glyph stay blank.
    std::vector<unsigned char> table(static_cast<std::size_t>(kGlyphCount) * k * rowBytes, 0);
    for (const BdfGlyph& glyph : fullWidth.glyphs) {
        // The high byte is the row and the low byte the cell: 0x3021 gives row 0x30, cell 0x21.
        // Encodings above 0xFFFF give a row over 0x7E and are skipped too.
        const int row = glyph.encoding >> 8;
        const int cell = glyph.encoding & 0xFF;
        if (glyph.encoding < 0 || row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) {
            continue;  // not a JIS X 0208 character: the table has no place for it
        }
        placeGlyph(table, fullWidth, glyph, jisGlyphIndex(row, cell), k, 0, k);
    }
    // One-byte characters are indexed by their encoding directly and drawn in the right half of
    // the square cell: for k = 16, columns 8 to 15. The left half stays empty.
    for (const BdfGlyph& glyph : halfWidth.glyphs) {
        if (glyph.encoding >= 0 && glyph.encoding < kOneByteGlyphs) {
            placeGlyph(table, halfWidth, glyph, glyph.encoding, k, k / 2, k / 2);
        }
    }
    return table;
}

// Greedy packing: a run of three or more equal bytes becomes a repeat
// packet (a run of two costs the same either way, so it stays in the
// literal); everything else gathers into literal packets.
std::vector<unsigned char> packRuns(const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> out;
    const std::size_t n = bytes.size();
    std::size_t literalStart = 0;
    // Writes the pending bytes from literalStart up to end, in packets of at most 128, each led by
    // its count less one. 300 bytes become packets of 128, 128 and 44 with leads 127, 127 and 43.
    // Does nothing when no bytes are pending.
    auto flushLiteral = [&](std::size_t end) {
        while (literalStart < end) {
            const std::size_t count = std::min<std::size_t>(128, end - literalStart);
            out.push_back(static_cast<unsigned char>(count - 1));
            out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(literalStart),
                       bytes.begin() + static_cast<std::ptrdiff_t>(literalStart + count));
            literalStart += count;
        }
    };
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = 1;
        // The cap of 128 keeps the lead byte within range: runs of 3 to 128 give 130 to 255, clear
        // of the literal leads 0 to 127. A longer run goes on as a new one.
        while (i + run < n && run < 128 && bytes[i + run] == bytes[i]) {
            ++run;
        }
        if (run >= 3) {
            // Pending literals must go out before the repeat to keep the bytes in order: 5 5 7 7 7
            // packs to 1 5 5 130 7.
            flushLiteral(i);
            out.push_back(static_cast<unsigned char>(run + 127));
            out.push_back(bytes[i]);
            i += run;
            literalStart = i;
        } else {
            // literalStart stays put, so these bytes join the pending literal.
            i += run;
        }
    }
    // Bytes after the last repeat are still pending here.
    flushLiteral(n);
    return out;
}

// The height goes first, unpacked, as four bytes with the lowest first: 16 gives 16 0 0 0. Whether
// k fits the table is not checked.
std::vector<unsigned char> fontFileBytes(int k, const std::vector<unsigned char>& table) {
    const auto height = static_cast<std::uint32_t>(k);
    std::vector<unsigned char> out{static_cast<unsigned char>(height),
                                   static_cast<unsigned char>(height >> 8),
                                   static_cast<unsigned char>(height >> 16),
                                   static_cast<unsigned char>(height >> 24)};
    const std::vector<unsigned char> packed = packRuns(table);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}
