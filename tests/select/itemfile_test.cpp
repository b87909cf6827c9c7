// Item files and the settings pages drawn from them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fixture.h"
#include "stores/conf.h"

using testing_support::MenuHarness;
using testing_support::writeFile;

// rangeChoices adds the step over and over and offers every sum that does not pass the end. The
// texts carry six significant digits, so a sum a little above 0.8 still reads "0.8" and a million
// reads "1e+06". A start beyond the end gives an empty list, which is not the same as a refusal,
// where the optional has no value.
TEST(Range, StepsInSinglePrecision) {
    using List = std::vector<std::string>;
    struct Case {
        // These are float, since the rounding is what the second row tests. In double, ten
        // additions of 0.1 give 0.9999999999999999, which is below 1, so 1 would be offered there.
        float from, to, step;
        List choices;
    };
    const Case cases[] = {
        {0, 100, 10, {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
        // The tenth sum lies just above 1, so 1 is not offered.
        {0, 1, 0.1f, {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
        {0, 1, 0.25f, {"0", "0.25", "0.5", "0.75", "1"}},
        {1, 1, 1, {"1"}},
        {2, 1, 1, {}},
        {0, 2000000, 1000000, {"0", "1e+06", "2e+06"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.to) + " " + std::to_string(c.step));
        const auto made = rangeChoices(c.from, c.to, c.step);
        // An assertion that ends the test, because the next line dereferences the optional.
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(c.choices, *made);
    }
}

// Steps that would loop for ever (or nearly) are refused, naming the file
// and the line.
TEST(Range, ARunawayRangeIsRefusedWithItsLine) {
    // In order: a step that stands still, one that walks away from the end, a list of 100001
    // choices, a step lost to rounding (floats near 100000000 lie 8 apart, so adding 1 changes
    // nothing), an end never reached, a step that turns the sum into NaN, and a word that is no
    // number.
    const std::vector<std::string> bad = {
        "0 10 0", "0 10 -1", "0 100000 1", "100000000 100000100 1", "0 inf 1", "0 10 nan", "0 ten 1",
    };
    for (const std::string& arguments : bad) {
        SCOPED_TRACE(arguments);
        testing_support::ScratchFolder folder("range_bad");
        writeFile("items.dat", "a b key 1 ENUM 1 2\nc d other 0 RANGE " + arguments + "\n");
        try {
            readItemFile("items.dat");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            EXPECT_EQ(0u, text.find("select:")) << text;
            EXPECT_NE(std::string::npos, text.find("items.dat: line 2: RANGE")) << text;
        }
    }
}

// A row is label, description, key, default and kind, then the arguments of that kind; each column
// lands in its own vector, with the same index for the same row. A FILE that is missing and a kind
// that is unknown leave a row without choices and do not throw.
TEST(ItemFile, ReadsEveryKind) {
    testing_support::ScratchFolder folder("kinds");
    // The parent comes first, since mkdir makes one level at a time.
    for (const char* d : {"skins", "skins/a", "skins/b", "skins/c"})
        mkdir(d, 0755);
    // Of the three folders only a qualifies: b stays empty and c holds a different bitmap.
    writeFile("skins/a/ball_w.bmp", "x");
    writeFile("skins/c/ball_r.bmp", "x");
    // The double space and the line break both separate words, and neither may yield an empty
    // choice.
    writeFile("words.txt", "north  south\neast\n");
    // The first row ends in a carriage return and a line feed; its last argument must still read
    // as 50.
    writeFile("items.dat",
              "Level(LEVEL) how_hard level 50 RANGE 0 100 50\r\n"
              "Look look skin a DIR skins\n"
              "Fps fps fps 60 ENUM 30 60\n"
              "Way way way north FILE words.txt\n"
              "Gone gone gone x FILE missing.txt\n"
              "Odd odd odd x SOMETHING 1 2\n");
    const ItemTable t = readItemFile("items.dat");
    EXPECT_EQ((std::vector<std::string>{"Level(LEVEL)", "Look", "Fps", "Way", "Gone", "Odd"}), t.labels);
    EXPECT_EQ((std::vector<std::string>{"how_hard", "look", "fps", "way", "gone", "odd"}), t.descriptions);
    EXPECT_EQ((std::vector<std::string>{"level", "skin", "fps", "way", "gone", "odd"}), t.keys);
    EXPECT_EQ((std::vector<std::string>{"50", "a", "60", "north", "x", "x"}), t.defaults);
    using List = std::vector<std::string>;
    EXPECT_EQ((List{"0", "50", "100"}), t.choices[0]);
    EXPECT_EQ((List{"a"}), t.choices[1]) << "only folders holding ball_w.bmp";
    EXPECT_EQ((List{"30", "60"}), t.choices[2]);
    EXPECT_EQ((List{"north", "south", "east"}), t.choices[3]);
    EXPECT_TRUE(t.choices[4].empty());
    EXPECT_TRUE(t.choices[5].empty());
}

// A missing item file and a missing DIR folder both throw, each with its own wording, unlike a
// missing FILE list, which only leaves its row empty.
TEST(ItemFile, MissingFilesAreNamed) {
    testing_support::ScratchFolder folder("missing");
    try {
        readItemFile("data/Config.dat");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find(": data/Config.dat: not found.\n")) << e.what();
    }
    writeFile("items.dat", "Look look skin a DIR nowhere\n");
    try {
        readItemFile("items.dat");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(0u, std::string(e.what()).find("dir_ite:")) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find("nowhere: dir not found.")) << e.what();
    }
}

namespace {

// Several tests below count presses by these rows: three "d" go past the last setting. Adding,
// removing or reordering a row changes what their scripts reach.
const char* const kPage =
    "Level(LEVEL) level_help level 50 RANGE 0 100 10\n"
    "Fps(FPS) fps_help fps 60 ENUM 30 60\n"
    "Glow glow_help string_dimmed on ENUM off on\n";

}  // namespace

// Each script ends in "x" to leave the page, which then returns 5. Without it the page would go on
// waiting until MenuScript throws.
TEST(SettingsPage, LeftAndRightStepThroughTheChoices) {
    struct Case {
        const char* stored;  // "level" before; null when absent
        const char* presses;
        const char* level;   // afterwards
    };
    // A step starts from the stored value, or from the default 50 when there is none, so the first
    // case gives 60. A stored value that is not a choice is replaced by the default without a
    // step: 55 with "r" gives 50, not 60.
    const Case cases[] = {
        {nullptr, "r x", "60"},
        {"50", "r r l x", "60"},
        {"100", "r x", "100"},      // the last choice stays
        {"0", "l x", "0"},          // and the first
        {"55", "r x", "50"},        // not a choice: the default
        {"abc", "l x", "50"},
        {"40", "d r x", "40"},      // the next row changes fps, not level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "absent") + " " + c.presses);
        MenuHarness h("page_steps", {{"data/Config.dat", kPage}});
        // A null pointer must not be assigned to a std::string, so the absent case skips this.
        if (c.stored != nullptr)
            h.select->settings["level"] = c.stored;
        h.script->add(c.presses);
        EXPECT_EQ(5, h.select->settingsPage("data/Config.dat", Vector2(20, 30), Vector2(220, 30), Vector2(20, 350), 20));
        EXPECT_EQ(c.level, h.select->settings.at("level"));
    }
}

// A value not among a row's choices whose default is none either starts
// from the first choice.
TEST(SettingsPage, AStrayValueWithAStrayDefaultMovesToTheFirstChoice) {
    MenuHarness h("page_stray", {{"data/Config.dat", "Fps fps fps 45 ENUM 30 60\n"}});
    h.select->settings["fps"] = "99";
    h.script->add("r x");
    h.select->settingsPage("data/Config.dat", Vector2(20, 30), Vector2(220, 30), Vector2(20, 350), 20);
    EXPECT_EQ("30", h.select->settings.at("fps"));
}

// SPECIAL and ENGLISH change the page as soon as they change: the rows the
// special mode overrides go grey, the glosses appear, before the page is left.
TEST(SettingsPage, SpecialAndEnglishShowAtOnce) {
    MenuHarness h("page_look", {{"data/Config.dat", "Level(LEVEL) d(why) level 50 RANGE 0 100 10\n"
                                                    "Special(SPECIAL) d sp off ENUM off on\n"
                                                    "English(ENGLISH) d english off ENUM off on\n"}});
    h.game.conf->stringDimmed = false;
    // Starts false, so that the true found after the page can only come from the presses.
    h.game.conf->english = false;
    h.select->settings["string_dimmed"] = "off";
    // Down to SPECIAL and switch it on, down to ENGLISH and switch it on, then leave. The pixels
    // counted below are what the page last drew.
    h.script->add("d r d r x");
    EXPECT_EQ(5, h.select->settingsPage("data/Config.dat", Vector2(20, 30), Vector2(220, 30), Vector2(20, 350), 20));
    EXPECT_TRUE(h.game.conf->english);
    // The gloss follows the five characters of "LEVEL", which start at x 20.
    const int glossX = 20 + 5 * h.game.game->getScreen()->charWidth();
    EXPECT_GT(h.count(Colors::grey, 20, 30, 30, 12), 0) << "LEVEL is grey";
    EXPECT_EQ(0, h.count(Colors::white, 20, 30, 100, 12));
    EXPECT_GT(h.count(Colors::grey, glossX, 30, 40, 12), 0) << "with its gloss";
    EXPECT_GT(h.count(Colors::grey, 220, 30, 12, 12), 0) << "and its value";
    EXPECT_GT(h.count(Colors::white, 20, 50, 30, 12), 0) << "SPECIAL itself is not";
}

// Confirming a setting gives 4 whichever setting it is, while the extra rows are told apart: 7 for
// the first and 8 for the second. Leaving gives 5 with "x" and 6 with "esc".
TEST(SettingsPage, ResultsNameTheRowConfirmed) {
    struct Case {
        const char* presses;
        int result;
    };
    const Case cases[] = {{"z", 4}, {"d d z", 4}, {"d d d z", 7}, {"d d d d z", 8}, {"x", 5}, {"esc", 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses);
        MenuHarness h("page_results", {{"data/Config.dat", kPage}});
        h.script->add(c.presses);
        EXPECT_EQ(c.result, h.select->settingsPage("data/Config.dat", Vector2(20, 30), Vector2(220, 30),
                                                   Vector2(20, 350), 20, {"extra (one)", "extra (two)"}));
    }
}

// The reset row restores this page's keys only; the page's keys the map
// lacked are in "save/conf" after the screen, changed or not.
TEST(SettingsPage, ResetTouchesOnlyThePageAndMissingKeysAreSaved) {
    // The level goes from 80 to 90, fps starts from its default 60 and stays there as the last
    // choice, and two more "d" reach the reset row. A saved 50 can therefore come only from the
    // reset. Neither mode nor skin is a key of this page, so both must survive.
    MenuHarness h("page_reset", {{"data/Config.dat", kPage}, {"save/conf", "level = 80\nmode = 4\nskin = default\n"}});
    EXPECT_EQ(std::nullopt, h.screen(ConfigMenu, "r d r d d z x"));
    // Read back from the file on disk, not from the map in memory, so the checks cover the writing
    // too.
    const ConfMap saved = h.saved();
    EXPECT_EQ("50", saved.at("level"));
    EXPECT_EQ("60", saved.at("fps"));
    EXPECT_EQ("on", saved.at("string_dimmed"));
    EXPECT_EQ("4", saved.at("mode"));
    EXPECT_EQ("default", saved.at("skin"));

    // Here nothing is changed before leaving, and the defaults must be saved all the same.
    MenuHarness fresh("page_missing", {{"data/Config.dat", kPage}, {"save/conf", "mode = 4\n"}});
    EXPECT_EQ(std::nullopt, fresh.screen(ConfigMenu, "x"));
    EXPECT_EQ("50", fresh.saved().at("level"));
    EXPECT_EQ("60", fresh.saved().at("fps"));
}

// The page shipped with the game offers every choice it names, so no
// stored default can be one LEFT and RIGHT do not know.
TEST(SettingsPage, ShippedPagesOfferTheirDefaults) {
    MenuHarness h("shipped_pages");
    for (const char* file : {"data/Config.dat", "data/BulletDetail.dat"}) {
        const ItemTable t = readItemFile(file);
        // An empty table would let the loop below pass without checking anything.
        ASSERT_FALSE(t.keys.empty()) << file;
        for (std::size_t i = 0; i < t.keys.size(); ++i) {
            const auto& c = t.choices[i];
            EXPECT_NE(c.end(), std::find(c.begin(), c.end(), t.defaults[i])) << file << " " << t.keys[i];
            EXPECT_NE(std::string::npos, t.labels[i].find('(')) << "a gloss for " << t.keys[i];
            EXPECT_NE(std::string::npos, t.descriptions[i].find('(')) << "a gloss for " << t.keys[i];
        }
    }
    // Every key has the value the shipped settings file starts with.
    ConfMap shipped;
    // Taken from the game's own folder, since the harness adds a name line to the copy it hands to
    // its game.
    generateConfMap(nullptr, std::string(TORVEX_GAME_DIR) + "/save/conf", shipped);
    for (const char* file : {"data/Config.dat", "data/BulletDetail.dat"}) {
        const ItemTable t = readItemFile(file);
        // A key the settings file lacks reads as an empty string through the brackets, so it shows
        // up as a failed comparison naming the key, where at() would throw.
        for (std::size_t i = 0; i < t.keys.size(); ++i)
            EXPECT_EQ(t.defaults[i], shipped[t.keys[i]]) << t.keys[i];
    }
}
