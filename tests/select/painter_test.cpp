// The drawing rules every menu shares: the English glosses, the text box's
// line cutting, the dim halo of frames and texts.
#include <gtest/gtest.h>

#include "fixture.h"
#include "media/screen.h"
#include "stores/conf.h"

using testing_support::MenuHarness;

TEST(Gloss, IsCutAtTheFirstOpeningBracket) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"セレクト (SELECT)", "セレクト "},
        {"ノーマル()", "ノーマル"},
        {"難易度(LEVEL)(x)", "難易度"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(shown, withoutGloss(text)) << text;
}

TEST(Gloss, EnglishShowsAllButEmptyGlosses) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"セレクト (SELECT)", "セレクト (SELECT)"},
        {"ノーマル()", "ノーマル"},
        {"3 ノーマル() 12Sec", "3 ノーマル 12Sec"},
        {"plain", "plain"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(shown, shownText(text, true)) << text;
        EXPECT_EQ(withoutGloss(text), shownText(text, false)) << text;
    }
}

TEST(TextBox, PiecesNeverEndInsideADoubleByteCharacter) {
    const std::string kanji = "漢";  // two bytes in Shift-JIS
    std::string doubles;
    for (int i = 0; i < 50; ++i)
        doubles += kanji;
    ASSERT_EQ(100u, doubles.size());

    auto sizes = [](const std::vector<std::string>& pieces) {
        std::vector<std::size_t> s;
        for (const auto& p : pieces)
            s.push_back(p.size());
        return s;
    };
    EXPECT_EQ((std::vector<std::size_t>{40, 40, 20}), sizes(splitTextBoxLines(doubles, 40)));

    const std::string led = "a" + doubles;
    const auto pieces = splitTextBoxLines(led, 40);
    EXPECT_EQ((std::vector<std::size_t>{39, 40, 22}), sizes(pieces));
    EXPECT_EQ(led.substr(39, 40), pieces[1]);
    // Half a character at the end of a piece with an even count is what the
    // rule leaves alone; ASCII only is cut at the width exactly.
    EXPECT_EQ((std::vector<std::size_t>{4, 4, 2}), sizes(splitTextBoxLines("abcdefghij", 4)));
    // Half-width katakana are one byte each, as the font draws them.
    EXPECT_EQ((std::vector<std::size_t>{3, 2}), sizes(splitTextBoxLines("ｱ" + kanji + kanji, 4)));
    EXPECT_TRUE(splitTextBoxLines("", 40).empty());
    // A width of one byte still ends: a one-byte piece is never shortened to nothing.
    EXPECT_EQ(3u, splitTextBoxLines("abc", 1).size());
}

TEST(Halo, IsADiamondOfThreeRingsDrawnOutsideIn) {
    std::set<std::pair<int, int>> offsets;
    int lastRing = 4;
    for (const HaloCopy& c : haloCopies()) {
        EXPECT_EQ(std::abs(c.dx) + std::abs(c.dy), c.ring);
        EXPECT_LE(c.ring, lastRing) << "inner rings are drawn after the outer ones";
        lastRing = c.ring;
        EXPECT_TRUE(offsets.insert({c.dx, c.dy}).second);
    }
    // Radius 3 without the two points at |dy| = 3: 10 + 8 + 4 copies.
    EXPECT_EQ(22u, offsets.size());
    EXPECT_EQ(0u, offsets.count({0, 3}));

    const SDL_Color ring1 = haloColour(Colors::white, 1), ring3 = haloColour(Colors::white, 3);
    EXPECT_EQ(127, ring1.r);
    EXPECT_EQ(102, haloColour(Colors::white, 2).g);
    EXPECT_EQ(76, ring3.b);
    EXPECT_EQ(0, haloColour(Colors::red, 1).g);
}

TEST(Halo, FramesAndTextsGetItOnlyWhenDimmingIsOn) {
    MenuHarness h("halo");
    Conf& conf = *h.game.conf;
    for (bool dimmed : {false, true}) {
        SCOPED_TRACE(dimmed ? "dimmed" : "plain");
        conf.stringDimmed = dimmed;
        h.select->clearScreen();
        h.select->drawGlowFrame(50, 50, 100, 60, Colors::white);
        EXPECT_EQ(h.colour(Colors::white), h.pixel(50, 80));
        EXPECT_EQ(h.colour(Colors::white), h.pixel(149, 109));
        const Uint32 black = h.colour(Colors::black);
        // Outside the left edge: rings 1 to 3, and nothing beyond.
        EXPECT_EQ(dimmed ? h.colour(haloColour(Colors::white, 1)) : black, h.pixel(49, 80));
        EXPECT_EQ(dimmed ? h.colour(haloColour(Colors::white, 2)) : black, h.pixel(48, 80));
        EXPECT_EQ(dimmed ? h.colour(haloColour(Colors::white, 3)) : black, h.pixel(47, 80));
        EXPECT_EQ(black, h.pixel(46, 80));
        // Above the top edge too (ring 2 copies lie two rows up), and inside.
        EXPECT_EQ(dimmed ? h.colour(haloColour(Colors::white, 2)) : black, h.pixel(100, 48));
        EXPECT_EQ(dimmed ? h.colour(haloColour(Colors::white, 1)) : black, h.pixel(100, 51));
        EXPECT_EQ(black, h.pixel(100, 80));

        h.select->clearScreen();
        h.select->drawGlowText("AB", Vector2(20, 20), Colors::white);
        const int plainInk = h.count(Colors::white, 14, 14, 30, 26);
        const int haloInk = h.count(haloColour(Colors::white, 1), 14, 14, 30, 26);
        EXPECT_GT(plainInk, 0);
        EXPECT_EQ(dimmed, haloInk > 0);
    }
}

TEST(Gloss, EnglishShowsTheWholeText) {
    MenuHarness h("english");
    Conf& conf = *h.game.conf;
    conf.stringDimmed = false;
    const int x = 10, y = 10, glossStart = x + 9 * h.game.game->getScreen()->charWidth();
    for (bool english : {false, true}) {
        conf.english = english;
        h.select->clearScreen();
        h.select->drawGlowText("セレクト (SELECT)", Vector2(x, y), Colors::white);
        EXPECT_GT(h.count(Colors::white, x, y, glossStart - x, 12), 0);
        EXPECT_EQ(english, h.count(Colors::white, glossStart, y, 8 * h.game.game->getScreen()->charWidth(), 12) > 0);
    }
}

// A gloss that the box wraps onto its second line is gone with English off:
// the whole gloss goes before the text is cut, not each line's "(" part.
TEST(TextBox, AWrappedGlossShowsOnlyWithEnglish) {
    MenuHarness h("text_box_gloss");
    Conf& conf = *h.game.conf;
    conf.stringDimmed = false;
    h.game.game->setLayout(true);
    const std::string text = std::string(30, 'a') + " (" + std::string(30, 'b') + ")";
    const int x = upperPanelRect.x + 12, secondLine = upperPanelRect.y + 12 + 14;
    for (bool english : {false, true}) {
        conf.english = english;
        h.select->drawTextBox(upperPanelRect, text, 40);
        EXPECT_GT(h.count(Colors::white, x, upperPanelRect.y + 12, 120, 12), 0);
        EXPECT_EQ(english, h.count(Colors::white, x, secondLine, 240, 12) > 0);
    }
}

// The box clears its inside (9 pixels in from the frame) and writes its
// lines 12 pixels in, 14 apart; the frame around it stays.
TEST(TextBox, ClearsItsInsideAndWritesTheLines) {
    MenuHarness h("text_box");
    h.game.conf->stringDimmed = false;
    h.game.game->setLayout(true);
    Screen& screen = *h.game.game->getScreen();
    screen.fillRect(Colors::white);
    h.select->drawTextBox(upperPanelRect, std::string(80, 'a'), 40);
    const int x = upperPanelRect.x, y = upperPanelRect.y, w = upperPanelRect.w, hgt = upperPanelRect.h;
    EXPECT_EQ(h.colour(Colors::white), h.pixel(x + 8, y + 50));
    EXPECT_EQ(h.colour(Colors::black), h.pixel(x + 9, y + 50));
    EXPECT_EQ(h.colour(Colors::black), h.pixel(x + w - 10, y + hgt - 10));
    EXPECT_EQ(h.colour(Colors::white), h.pixel(x + w - 9, y + hgt - 10));
    EXPECT_GT(h.count(Colors::white, x + 12, y + 12, 240, 12), 0) << "first line";
    EXPECT_GT(h.count(Colors::white, x + 12, y + 26, 240, 12), 0) << "second line";
    EXPECT_EQ(0, h.count(Colors::white, x + 12, y + 40, 240, 12)) << "no third line";
    EXPECT_EQ(0, h.count(Colors::white, x + 12 + 40 * h.game.game->getScreen()->charWidth(), y + 12, 10, 26)) << "40 bytes a line";
}
