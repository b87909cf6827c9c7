// The font reader and renderer, through real files and real SDL surfaces.
// Most cases use a "marker" font whose every glyph spells its own table index
// in its top three rows, so a drawing tells which glyph landed where.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "font_test_util.h"

namespace {

// Height of the marker glyphs in pixels. It gives half-cells of 6 columns and rows of 2 bytes,
// hence the 24 bytes a glyph used below.
constexpr int kK = 12;

// Glyph i carries i + 1 in its top three screen rows, six bits a row, the
// same six bits in both halves of the cell (one-byte characters show only
// the right half, two-byte characters both).
std::vector<unsigned char> markerTable() {
    std::vector<unsigned char> table(static_cast<std::size_t>(kGlyphCount) * 24, 0);
    for (int i = 0; i < kGlyphCount; ++i) {
        // Counting from 1 leaves no glyph blank, so glyphAt can tell glyph 0 from an empty cell.
        const int v = i + 1;
        for (int line = 0; line < 3; ++line) {
            // The highest six bits go on the top row. Glyph 65 has v = 66, which is 1 * 64 + 2, so
            // its three rows carry 0, 1 and 2.
            const int bits = (v >> (6 * (2 - line))) & 63;
            const int row = bits << 6 | bits;
            // Rows are stored bottom up: the top screen row takes the last two bytes of the glyph,
            // at offset 22, the next one offset 20.
            const std::size_t at = static_cast<std::size_t>(i) * 24 + (kK - 1 - line) * 2;
            // The 12 columns sit left-aligned in 16 bits. For bits = 2 the row is 0x082, stored as
            // 0x08 and 0x20.
            table[at] = static_cast<unsigned char>(row >> 4);
            table[at + 1] = static_cast<unsigned char>((row & 0xF) << 4);
        }
    }
    return table;
}

std::unique_ptr<BitmapFont> markerFont(FontEncoding encoding) {
    // The bytes are built once per process, but the file is written on each call because its name
    // belongs to the running case.
    static const std::vector<unsigned char> file = fontFileBytes(kK, markerTable());
    auto font = loadFont(writeScratch("-marker.f1b", file), kK);
    if (font) {
        // A loaded font starts in JIS, so the encoding has to be set after loading. A failed load
        // is passed on as null for the caller to assert.
        setEncoding(*font, encoding);
    }
    return font;
}

// The index of the glyph whose six columns start at x (on rows y to y + 2),
// or -1 when they are blank.
int glyphAt(const SDL_Surface* s, int x, int y = 0) {
    // Reverses markerTable: 18 pixels are read back highest bit first, any non-zero pixel counting
    // as 1. The reads are not bounds-checked, so x + 5 and y + 2 must lie on the surface.
    int v = 0;
    for (int line = 0; line < 3; ++line) {
        for (int i = 0; i < 6; ++i) {
            v = v << 1 | (pixel16(s, x + i, y + line) != 0);
        }
    }
    return v - 1;
}

int popcount(int v) {
    int n = 0;
    // Each round clears the lowest set bit, so 66 (1000010) takes two rounds.
    for (; v != 0; v &= v - 1) {
        ++n;
    }
    return n;
}

// One character expected on the surface: the pen position of its left edge and its index in the
// glyph table.
struct Drawn {
    int x;
    int glyph;
    bool wide;  // a two-byte character: both half-cells drawn
};

struct DrawCase {
    const char* what;
    FontEncoding encoding;
    std::string text;
    std::vector<Drawn> drawn;
};

// GoogleTest picks this up by argument-dependent lookup and shows the case by its label instead of
// dumping its members.
void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.what; }

class DrawGlyphs : public testing::TestWithParam<DrawCase> {};

// Checks each expected glyph at its place, then the total ink. The second check is what proves
// that a skipped character drew nothing, since the list only names what should be there.
TEST_P(DrawGlyphs, DrawsTheGlyphsAtTheirPenPositions) {
    const DrawCase& c = GetParam();
    auto font = markerFont(c.encoding);
    ASSERT_TRUE(font);
    SurfacePtr s = makeSurface(120, 16);
    ASSERT_TRUE(s);
    ASSERT_EQ(drawString(*font, 0, 0, s.get(), c.text.c_str(), kWhite), 0);
    int ink = 0;
    for (const Drawn& d : c.drawn) {
        EXPECT_EQ(glyphAt(s.get(), d.x), d.glyph) << "at x " << d.x;
        if (d.wide) {
            EXPECT_EQ(glyphAt(s.get(), d.x + 6), d.glyph) << "right half at x " << d.x;
        }
        // A glyph's ink is the number of set bits in its marker, doubled when both halves are
        // drawn. "AB" gives 2 for 66 and 3 for 67, so 5 pixels.
        ink += popcount(d.glyph + 1) * (d.wide ? 2 : 1);
    }
    EXPECT_EQ(inkCount(s.get()), ink) << "pixels drawn beyond the expected glyphs";
}

const FontEncoding SJ = FontEncoding::SHIFT_JIS;
const FontEncoding EUC = FontEncoding::EUC;
const FontEncoding JIS = FontEncoding::JIS;

// The expected indices step by 96 a row from 352 at row 21 cell 21 (hex): row 24 cell 22 is 352 +
// 3 * 96 + 1 = 641, and row 80 cell 21 is 9472, one past the last glyph. A character outside the
// table draws nothing but still moves the pen by 12. Literals are split before "A" and "B" because
// a hex escape would swallow those letters as digits. The cases written in kana need the compiler
// to store them as Shift-JIS bytes, あ as 82 A0.
INSTANTIATE_TEST_SUITE_P(
    Font, DrawGlyphs,
    testing::Values(
        DrawCase{"one-byte", SJ, "AB", {{0, 65, false}, {6, 66, false}}},
        DrawCase{"sjis 8140", SJ, "\x81\x40" "A", {{0, 352, true}, {12, 65, false}}},
        DrawCase{"sjis 8180 row 21 cell 60", SJ, "\x81\x80", {{0, jisGlyphIndex(0x21, 0x60), true}}},
        DrawCase{"sjis 889F", SJ, "\x88\x9F", {{0, 1792, true}}},
        DrawCase{"sjis E040 row 5F cell 21", SJ, "\xE0\x40", {{0, jisGlyphIndex(0x5F, 0x21), true}}},
        DrawCase{"sjis E09F row 60 cell 21", SJ, "\xE0\x9F", {{0, jisGlyphIndex(0x60, 0x21), true}}},
        DrawCase{"sjis 82A0", SJ, "\x82\xA0" "B", {{0, 641, true}, {12, 66, false}}},
        DrawCase{"source literal", SJ, "あ", {{0, 641, true}}},
        DrawCase{"line feed is a first byte", SJ, "\nAB",
                 {{0, jisGlyphIndex(0x33, 0x22), true}, {12, 66, false}}},
        DrawCase{"lone trailing first byte", SJ, "A\x82", {{0, 65, false}}},
        DrawCase{"index far past the table", SJ, "\xFF\xFF" "A", {{12, 65, false}}},
        DrawCase{"index just past the table", SJ, "\xF0\x9F" "A", {{12, 65, false}}},
        DrawCase{"jis index just past the table", JIS, "\x1B$B\x80\x21\x1B(BA", {{12, 65, false}}},
        DrawCase{"index before the table", SJ, "\x7F\x40" "A", {{12, 65, false}}},
        DrawCase{"sjis half-width katakana", SJ, "ｱｲ" "A",
                 {{0, 0xB1, false}, {6, 0xB2, false}, {12, 65, false}}},
        DrawCase{"sjis katakana range ends", SJ, "\xA1\xDF" "\x81\x40",
                 {{0, 0xA1, false}, {6, 0xDF, false}, {12, 352, true}}},
        DrawCase{"euc B0A1", EUC, "\xB0\xA1" "A", {{0, 1792, true}, {12, 65, false}}},
        DrawCase{"euc A4A2", EUC, "\xA4\xA2", {{0, 641, true}}},
        DrawCase{"jis starts one-byte", JIS, "\x81\x40", {{0, 0x81, false}, {6, 0x40, false}}},
        DrawCase{"jis escapes", JIS, "\x1B$B\x30\x21\x1B(BA", {{0, 1792, true}, {12, 65, false}}},
        DrawCase{"jis other escape changes nothing", JIS, "\x1B$B!!\x1B(J!!",
                 {{0, 352, true}, {12, 352, true}}},
        DrawCase{"jis escape cut by the end", JIS, "A\x1B$", {{0, 65, false}}},
        DrawCase{"jis lone first byte", JIS, "\x1B$B\x30", {}}),
    [](const testing::TestParamInfo<DrawCase>& info) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores in a parameter name, so "sjis
        // 8140" becomes sjis_8140. The labels must stay distinct after this replacement.
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// Drawing and every line cutter read characters by this one rule.
TEST(Font, WhereTwoByteCharactersBegin) {
    // The bytes sit on both sides of each boundary: 0x20 to 0x7E is one-byte in both encodings,
    // while 0xA1 to 0xDF is one-byte in Shift-JIS, as half-width katakana, and a first byte in
    // EUC.
    struct Case { unsigned char byte; bool sjis, euc; } cases[] = {
        {0x0A, true, true}, {0x1F, true, true}, {0x20, false, false}, {0x7E, false, false},
        {0x7F, true, true}, {0x81, true, true}, {0xA0, true, true},   {0xA1, false, true},
        {0xB1, false, true}, {0xDF, false, true}, {0xE0, true, true}, {0xFF, true, true},
    };
    for (const auto& c : cases) {
        // The cast to int makes a failure print the byte as a hex number and not as a character.
        EXPECT_EQ(c.sjis, beginsTwoByteCharacter(SJ, c.byte)) << std::hex << int(c.byte);
        EXPECT_EQ(c.euc, beginsTwoByteCharacter(EUC, c.byte)) << std::hex << int(c.byte);
    }
}

TEST(Font, LoadSetsMetricsFromTheFileAndStartsInJis) {
    struct Case {
        int k, halfWidth, rowBytes, glyphBytes;
    };
    // The half width is the height halved and rounded down, a row is rounded up to whole bytes,
    // and a glyph is rows times row bytes: height 13 gives 6, 2 and 2 * 13 = 26.
    for (const Case c : {Case{12, 6, 2, 24}, Case{16, 8, 2, 32}, Case{13, 6, 2, 26}, Case{8, 4, 1, 8},
                         Case{1, 0, 1, 1}}) {
        const std::string path = writeScratch("-k" + std::to_string(c.k) + ".f1b", fontFileBytes(c.k, {}));
        // The second argument stays 12 for every file, so the checks below show that the height in
        // the file decides.
        auto font = loadFont(path, 12);
        ASSERT_TRUE(font) << c.k;
        EXPECT_EQ(font->height, c.k);
        EXPECT_EQ(font->halfWidth, c.halfWidth);
        EXPECT_EQ(font->rowBytes, c.rowBytes);
        EXPECT_EQ(font->glyphBytes, c.glyphBytes);
        EXPECT_EQ(font->encoding, FontEncoding::JIS);
        EXPECT_EQ(font->glyphs.size(), static_cast<std::size_t>(kGlyphCount) * c.glyphBytes);
    }
    auto font = markerFont(SJ);
    ASSERT_TRUE(font);
    // 9472 glyphs of 24 bytes; the tests below use this table size as a plain number.
    EXPECT_EQ(font->glyphs.size(), 227328u);
}

// Loads a height-12 font made of the given raw packets and returns the first n bytes of its table.
// The result is empty when loading fails, and n must not exceed the table size.
std::vector<unsigned char> loadedPrefix(const std::vector<unsigned char>& packets, std::size_t n) {
    // The height is a four-byte little-endian number in front of the packets.
    std::vector<unsigned char> file{12, 0, 0, 0};
    file.insert(file.end(), packets.begin(), packets.end());
    auto font = loadFont(writeScratch(".f1b", file), 12);
    if (!font) {
        return {};
    }
    EXPECT_EQ(font->glyphs.size(), 227328u);
    return std::vector<unsigned char>(font->glyphs.begin(),
                                      font->glyphs.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(Font, UnpacksPacketsAndClearsTheRest) {
    using Bytes = std::vector<unsigned char>;
    // A control byte of 128 or more repeats the next byte (control - 127) times, so 129 gives two.
    // A smaller one is followed by control + 1 literal bytes, so 0 gives one.
    EXPECT_EQ(loadedPrefix({129, 0xFF}, 4), (Bytes{0xFF, 0xFF, 0, 0}));
    EXPECT_EQ(loadedPrefix({0, 0x42}, 3), (Bytes{0x42, 0, 0}));
    // The longest run, 255, gives 128 sevens, then 1 announces the two literals 1 and 2. Byte 131
    // shows the cleared rest.
    EXPECT_EQ(loadedPrefix({255, 7, 1, 1, 2}, 131), [] {
        Bytes b(128, 7);
        b.insert(b.end(), {1, 2, 0});
        return b;
    }());
    // Packets cut short by the end of the file give what is there.
    EXPECT_EQ(loadedPrefix({5, 1, 2}, 3), (Bytes{1, 2, 0}));
    // 130 announces three copies, but the byte to repeat is missing, so nothing is added after the
    // 9.
    EXPECT_EQ(loadedPrefix({0, 9, 130}, 2), (Bytes{9, 0}));
}

TEST(Font, IgnoresBytesBeyondAFullTable) {
    std::vector<unsigned char> packets;
    // 227328 / 128 = 1776 runs fill the table exactly; the three extra runs start beyond its end.
    for (std::size_t i = 0; i < 227328 / 128 + 3; ++i) {
        packets.insert(packets.end(), {255, 0xA5});
    }
    // A literal packet past the end, so both kinds of packet are tried on a full table.
    packets.insert(packets.end(), {1, 1, 2});
    const auto table = loadedPrefix(packets, 227328);
    EXPECT_EQ(table, std::vector<unsigned char>(227328, 0xA5));
}

TEST(Font, MissingOrBrokenFilesGiveNoFont) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadFont("no such font.f1b", 12), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cant open [no such font.f1b]\n");

    // The same path that writeScratch builds below; each round truncates and rewrites this one
    // file.
    const std::string bad = scratchFile("-bad.f1b");

    struct Bad {
        std::vector<unsigned char> bytes;
        const char* message;
    };
    // Three bytes are too few for a height; the others are complete but out of range. The
    // zero-height file also carries a valid packet, so it is the height that gets it refused. The
    // last one shows the byte order: 0x40 in the fourth byte is 1073741824.
    for (const Bad& b : {Bad{{12, 0, 0}, "no height\n"},
                         Bad{{0, 0, 0, 0, 129, 1}, "height 0\n"},
                         Bad{{0xFF, 0xFF, 0xFF, 0xFF}, "height -1\n"},
                         Bad{{65, 0, 0, 0}, "height 65\n"},
                         Bad{{0, 0, 0, 0x40}, "height 1073741824\n"}}) {
        writeScratch("-bad.f1b", b.bytes);
        // Reading the captured text also ends the capture, so it has to be started again for every
        // file.
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadFont(bad, 12), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad font [" + bad + "]: " + b.message);
    }
}

TEST(Font, StringWidthCountsBytes) {
    auto font = markerFont(SJ);
    ASSERT_TRUE(font);
    // The width is the byte count times the half width of 6, whatever the bytes mean. Thus あ
    // counts as two, a null text as one, and the lone first byte at the end of the last text still
    // counts, though drawing skips it.
    EXPECT_EQ(stringWidth(*font, "AB"), 12);
    EXPECT_EQ(stringWidth(*font, ""), 0);
    EXPECT_EQ(stringWidth(*font, nullptr), 6);
    EXPECT_EQ(stringWidth(*font, "あ"), 12);
    EXPECT_EQ(stringWidth(*font, "\n"), 6);
    EXPECT_EQ(stringWidth(*font, "Aあ\x82"), 24);
}

TEST(Font, NullTextDrawsNothingAndFreeReleases) {
    auto font = markerFont(SJ);
    ASSERT_TRUE(font);
    SurfacePtr s = makeSurface(20, 12);
    EXPECT_EQ(drawString(*font, 0, 0, s.get(), nullptr, kWhite), 0);
    EXPECT_EQ(drawString(*font, 0, 0, s.get(), "", kWhite), 0);
    EXPECT_EQ(inkCount(s.get()), 0);
    // Takes the owning pointer itself and leaves it null.
    freeFont(font);
    EXPECT_EQ(font, nullptr);
}

// Every pixel format the renderer writes gets the mapped colour; three bytes
// per pixel is not written, though the pen still moves.
TEST(Font, DrawsOnOneTwoAndFourBytePixels) {
    auto font = markerFont(SJ);
    ASSERT_TRUE(font);
    const SDL_Color red{255, 0, 0, 0};
    for (const int bits : {8, 16, 24, 32}) {
        SurfacePtr s = makeSurface(24, 12, bits);
        ASSERT_TRUE(s);
        // An 8-bit surface stores palette indices, so red needs an entry of its own; index 0 stays
        // the black of the cleared surface.
        if (bits == 8) {
            SDL_Color palette[2] = {{0, 0, 0, 0}, red};
            SDL_SetColors(s.get(), palette, 0, 2);
        }
        const int bpp = s->format->BytesPerPixel;
        const Uint32 want = SDL_MapRGB(s->format, red.r, red.g, red.b);
        // Ink that mapped to 0 could not be told from the cleared background.
        ASSERT_NE(want, 0u);
        // "?" is glyph 63, v = 64 = 000000 000001 000000: one pixel, row 1 column 5;
        // the pen then moves on to "A" at x 6.
        ASSERT_EQ(drawString(*font, 0, 0, s.get(), "?A", red), 0);
        // Puts a pixel together from its own number of bytes, since pixel16 reads only two-byte
        // pixels.
        const auto at = [&](int x, int y) {
            const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * bpp;
            Uint32 v = 0;
            for (int i = 0; i < bpp; ++i) {
                v |= static_cast<Uint32>(p[i]) << (8 * i);  // little-endian machine
            }
            return v;
        };
        const Uint32 expectInk = bpp == 3 ? 0 : want;
        EXPECT_EQ(at(5, 1), expectInk) << bits;
        // The left neighbour must stay blank, which catches a glyph drawn one column off.
        EXPECT_EQ(at(4, 1), 0u) << bits;
        // 'A' is v = 66 = 000000 000001 000010: row 1 column 5, row 2 column 4.
        EXPECT_EQ(at(11, 1), expectInk) << bits;
        EXPECT_EQ(at(10, 2), expectInk) << bits;
    }
}

// A text overrunning any edge draws exactly the pixels that fall inside and
// touches no byte outside them: the surface lies in a buffer with guard bytes
// around it and unused padding at the end of each row.
TEST(Font, ClipsTextAtEverySurfaceEdge) {
    auto font = markerFont(SJ);
    ASSERT_TRUE(font);
    // The margin M brings even the pen at -49 to 1 on the reference surface, so nothing there is
    // clipped on the left or top. The 9 bytes of text are 54 pixels wide, so it may run off the
    // right side, but only outside the window that is compared.
    constexpr int W = 30, H = 10, PadPixels = 3, M = 50, Guard = 64;
    constexpr Uint16 Canary = 0xA5A5;
    const char* text = "\x88\x9F" "A~あ\x81\x40" "Z";
    SurfacePtr reference = makeSurface(W + 2 * M, H + 2 * M);
    struct Pos {
        int x, y;
    };
    // The marker has ink in its top three rows only, so at y = -3 and above nothing should show,
    // and those positions look purely for stray writes.
    for (const Pos p : {Pos{-5, -3}, Pos{20, 5}, Pos{-20, -11}, Pos{29, 9}, Pos{-45, 2}, Pos{3, -11},
                        Pos{25, -2}, Pos{0, 0}, Pos{-49, -49}, Pos{-1, H - 1}}) {
        SDL_FillRect(reference.get(), nullptr, 0);
        ASSERT_EQ(drawString(*font, p.x + M, p.y + M, reference.get(), text, kWhite), 0);

        const int pitchPixels = W + PadPixels;
        std::vector<Uint16> buffer(Guard + pitchPixels * H + Guard, Canary);
        for (int y = 0; y < H; ++y) {
            // Clears just the 30 visible pixels of each row; the 3 padding pixels keep the canary.
            std::fill_n(buffer.begin() + Guard + y * pitchPixels, W, Uint16{0});
        }
        // SDL draws straight into the buffer without copying it, so the buffer must outlive the
        // surface. The pitch is in bytes, hence the factor of 2.
        SurfacePtr s(SDL_CreateRGBSurfaceFrom(buffer.data() + Guard, W, H, 16, pitchPixels * 2,
                                              0xF800, 0x07E0, 0x001F, 0));
        ASSERT_TRUE(s);
        ASSERT_EQ(drawString(*font, p.x, p.y, s.get(), text, kWhite), 0);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            const std::ptrdiff_t inside = static_cast<std::ptrdiff_t>(i) - Guard;
            const int y = static_cast<int>(inside / pitchPixels);
            const int x = static_cast<int>(inside % pitchPixels);
            // The sign has to be tested because division truncates towards zero: the last leading
            // guard pixel has inside = -1, which gives y = 0 and x = -1 and would otherwise pass
            // as a surface pixel. The first trailing one has inside = 330, so y = 10 and it fails
            // on H.
            if (inside >= 0 && y < H && x < W) {
                // Compares inked against blank and not the colour values, so the two surfaces need
                // not share a pixel layout.
                ASSERT_EQ(buffer[i] != 0, pixel16(reference.get(), x + M, y + M) != 0)
                    << "pixel " << x << "," << y << " drawing at " << p.x << "," << p.y;
            } else {
                ASSERT_EQ(buffer[i], Canary) << "byte outside the surface written, drawing at "
                                             << p.x << "," << p.y;
            }
        }
    }
    // Pens far off the surface, where the coordinates would overflow an int.
    SurfacePtr s = makeSurface(W, H);
    // From INT_MAX - 5 a single advance of 6 already passes the largest int. All four drawings go
    // to the same surface, so the one ink count at the end covers them together.
    for (const Pos p : {Pos{INT_MAX - 5, 0}, Pos{INT_MIN, INT_MIN}, Pos{0, INT_MAX}, Pos{-100000, 0}}) {
        ASSERT_EQ(drawString(*font, p.x, p.y, s.get(), text, kWhite), 0);
    }
    EXPECT_EQ(inkCount(s.get()), 0);
}

}  // namespace
