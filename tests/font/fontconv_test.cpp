// The font converter: its packing against the game's own unpacker, its BDF
// reading and layout, and the font file the build generated from the
// Shinonome fonts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

#include "font_test_util.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes unpackAll(const Bytes& packed) {
    return unpackRuns(packed.data(), packed.size(), std::numeric_limits<std::size_t>::max());
}

TEST(FontConv, PackingRoundTripsThroughTheGameUnpacker) {
    std::mt19937 random(7);
    Bytes mixed;
    while (mixed.size() < 20000) {
        const unsigned char b = static_cast<unsigned char>(random() % 4);
        mixed.insert(mixed.end(), random() % 5 == 0 ? random() % 300 : 1, b);
    }
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t packedSize;  // 0: not checked
    };
    Bytes distinct(300);
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        distinct[i] = static_cast<unsigned char>(i * 7);
    }
    for (const Case& c : {Case{"empty", {}, 0}, Case{"one byte", {9}, 2}, Case{"pair", {5, 5}, 3},
                          Case{"128 equal", Bytes(128, 3), 2}, Case{"129 equal", Bytes(129, 3), 4},
                          Case{"1000 equal", Bytes(1000, 0), 16},
                          Case{"300 distinct", distinct, 303},
                          Case{"run inside literals", {1, 2, 7, 7, 7, 7, 3}, 3 + 2 + 2},
                          Case{"mixed", mixed, 0}}) {
        const Bytes packed = packRuns(c.bytes);
        EXPECT_EQ(unpackAll(packed), c.bytes) << c.what;
        if (c.packedSize != 0 || c.bytes.empty()) {
            EXPECT_EQ(packed.size(), c.packedSize) << c.what;
        }
    }
}

const char* const kTinyBdf =
    "STARTFONT 2.1\n"
    "FONTBOUNDINGBOX 12 12 0 -2\n"
    "CHARS 2\n"
    "STARTCHAR 2422\n"
    "ENCODING 9250\n"
    "BBX 2 3 1 7\n"  // 2 wide, 3 high, one column in, top line at row 12 - 2 - (7 + 3) = 0
    "BITMAP\n"
    "C0\n"
    "40\n"
    "80\n"
    "ENDCHAR\n"
    "STARTCHAR outside JIS\n"
    "ENCODING 65\n"
    "BBX 1 1 0 0\n"
    "BITMAP\n"
    "80\n"
    "ENDCHAR\n"
    "ENDFONT\n";

const char* const kTinyHalfBdf =
    "STARTFONT 2.1\n"
    "FONTBOUNDINGBOX 6 12 0 -2\n"
    "STARTCHAR 41\n"
    "ENCODING 65\n"
    "BBX 6 12 0 -2\n"
    "BITMAP\n"
    "FC\n00\n00\n00\n00\n00\n00\n00\n00\n00\n00\n04\n"
    "ENDCHAR\n";

BdfFont parse(const char* text, const std::string& name = "tiny.bdf") {
    std::istringstream in(text);
    return readBdf(in, name);
}

// The layout, drawn back by the game's renderer: rows, columns and the
// half-cell of one-byte characters land where the BDF put them.
TEST(FontConv, LaysGlyphsOutWhereTheRendererFindsThem) {
    const Bytes table = buildGlyphTable(parse(kTinyBdf), parse(kTinyHalfBdf));
    ASSERT_EQ(table.size(), 227328u);
    auto font = loadFont(writeScratch(".f1b", fontFileBytes(12, table)), 12);
    ASSERT_TRUE(font);
    setEncoding(*font, FontEncoding::SHIFT_JIS);

    SurfacePtr s = makeSurface(24, 12);
    ASSERT_EQ(drawString(*font, 0, 0, s.get(), "あA", kWhite), 0);
    // あ: (1,0) (2,0) (2,1) (1,2); A: top row full, one pixel bottom right.
    EXPECT_NE(pixel16(s.get(), 1, 0), 0);
    EXPECT_NE(pixel16(s.get(), 2, 0), 0);
    EXPECT_NE(pixel16(s.get(), 2, 1), 0);
    EXPECT_NE(pixel16(s.get(), 1, 2), 0);
    EXPECT_NE(pixel16(s.get(), 12, 0), 0);
    EXPECT_NE(pixel16(s.get(), 17, 0), 0);
    EXPECT_NE(pixel16(s.get(), 17, 11), 0);
    EXPECT_EQ(inkCount(s.get()), 4 + 6 + 1);
    // The full-width font's code 65 is no JIS character and was left out:
    // entry 65 holds only the half-width 'A', in the right half-cell.
    for (int row = 0; row < 12; ++row) {
        EXPECT_EQ(table[65 * 24 + row * 2] & 0xFC, 0) << row;
    }
}

TEST(FontConv, RejectsMalformedFonts) {
    struct Case {
        std::string text;
        const char* message;
    };
    const std::string head = "FONTBOUNDINGBOX 12 12 0 -2\nSTARTCHAR a\nENCODING 8481\nBBX 12 2 0 0\nBITMAP\n";
    for (const Case& c : {Case{head + "FFF0\nENDCHAR\n", "t.bdf:7: bitmap has fewer rows than its box"},
                          Case{head + "FFF0\nFF\n", "t.bdf:7: bitmap row too short"},
                          Case{head + "FFF0\nFFXX\n", "t.bdf:7: bitmap row is not hexadecimal"},
                          Case{head + "FFF0\n0000\n", "t.bdf:7: file ends inside a character"},
                          Case{"STARTCHAR a\nENDCHAR\n", "t.bdf:2: ENDCHAR without a complete BITMAP"},
                          Case{"FONTBOUNDINGBOX 12 99999 0 0\n", "t.bdf:1: bounding box out of range"},
                          Case{"STARTFONT 2.1\n", "t.bdf:1: no FONTBOUNDINGBOX"}}) {
        try {
            parse(c.text.c_str(), "t.bdf");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_THROW(buildGlyphTable(parse(kTinyHalfBdf), parse(kTinyHalfBdf)), std::runtime_error);
    EXPECT_THROW(buildGlyphTable(parse(kTinyBdf), parse(kTinyBdf)), std::runtime_error);
}

const std::string kGameFont = std::string(TORVEX_GAME_DIR) + "/fonts/K12-1_6x12.f1b";

TEST(GameFont, FillsTheTableExactly) {
    std::ifstream in(kGameFont, std::ios::binary);
    ASSERT_TRUE(in) << kGameFont;
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{12, 0, 0, 0}));
    const Bytes table = unpackRuns(file.data() + 4, file.size() - 4,
                                   std::numeric_limits<std::size_t>::max());
    EXPECT_EQ(table.size(), 227328u);
    EXPECT_LT(file.size(), table.size());
}

// Drawn with the game's renderer, 'A' and 'あ' show the Shinonome shapes the
// right way up: the ink counts and the top rows come from the BDF bitmaps.
TEST(GameFont, HasInkForAAndHiraganaA) {
    auto font = loadFont(kGameFont, 12);
    ASSERT_TRUE(font);
    setEncoding(*font, FontEncoding::SHIFT_JIS);
    const auto glyphInk = [&](int index) {
        const auto begin = font->glyphs.begin() + index * font->glyphBytes;
        return std::any_of(begin, begin + font->glyphBytes, [](unsigned char b) { return b != 0; });
    };
    EXPECT_TRUE(glyphInk('A'));
    EXPECT_TRUE(glyphInk(641));
    EXPECT_FALSE(glyphInk(352)) << "the full-width space";

    SurfacePtr a = makeSurface(6, 12);
    ASSERT_EQ(drawString(*font, 0, 0, a.get(), "A", kWhite), 0);
    EXPECT_EQ(inkCount(a.get()), 19);
    EXPECT_EQ(pixel16(a.get(), 2, 0), 0);  // BDF rows 00, 20, 20, 50, ...
    EXPECT_NE(pixel16(a.get(), 2, 1), 0);
    EXPECT_NE(pixel16(a.get(), 0, 6), 0);  // F8: the bar of the A

    SurfacePtr hiragana = makeSurface(12, 12);
    ASSERT_EQ(drawString(*font, 0, 0, hiragana.get(), "あ", kWhite), 0);
    EXPECT_EQ(inkCount(hiragana.get()), 35);
    EXPECT_NE(pixel16(hiragana.get(), 4, 0), 0);  // BDF rows 0800, 0800, 3F00, ...
    EXPECT_EQ(pixel16(hiragana.get(), 5, 0), 0);
    EXPECT_NE(pixel16(hiragana.get(), 2, 2), 0);
}

}  // namespace
