// Saved settings reaching the run configuration: the kinds of values, the
// keys applied only in select and group play, and damaged values.
#include <gtest/gtest.h>

#include <functional>

#include "bulletinfo.h"
#include "conf.h"
#include "fixture.h"
#include "game.h"

using testing_support::MenuHarness;

namespace {

// Applies exactly these settings in the given state.
void apply(MenuHarness& h, const ConfMap& settings, SelectState state) {
    // The whole map is replaced, so a key left out of one call is truly absent, not carried over
    // from the call before. The harness's Conf is not reset here, which lets a test check what
    // survives from one apply to the next.
    h.select->settings = settings;
    h.select->state = state;
    h.select->applySettings();
}

}  // namespace

TEST(ApplySettings, ReadsEveryKindOfValue) {
    struct Case {
        const char* name;
        ConfMap settings;
        std::function<void(const Conf&)> check;
    };
    const Case cases[] = {
        {"sizes with x, a blank, or one number",
         {{"mini_display", "640x480"}, {"normal_display", "640 480"}},
         [](const Conf& c) {
             // Both separators give the same pair of numbers, and each display size has a key of
             // its own.
             EXPECT_EQ(Vector2(640, 480), c.smallDisplaySize);
             EXPECT_EQ(Vector2(640, 480), c.largeDisplaySize);
         }},
        {"one number is both sides", {{"mini_display", "640"}},
         [](const Conf& c) {
             EXPECT_EQ(Vector2(640, 640), c.smallDisplaySize);
             // normal_display is not in the map, so the large size keeps its default of 600 by 450
             // instead of following mini_display.
             EXPECT_EQ(Vector2(600, 450), c.largeDisplaySize);
         }},
        {"player speeds", {{"player_speed", "110"}, {"player_speed2", "55"}},
         [](const Conf& c) {
             // Saved speeds are scaled by 1.5: 110 becomes 165.0 and 55 becomes 82.5.
             EXPECT_DOUBLE_EQ(165.0, c.playerSpeed);
             EXPECT_DOUBLE_EQ(82.5, c.playerSpeedSlow);
         }},
        {"flags", {{"full_screen", "no"}, {"string_dimmed", "off"}, {"english", "0"}, {"preload_shots", ""}},
         [](const Conf& c) {
             // The word "no" does not switch a flag off, while "off" and "0" do.
             EXPECT_TRUE(c.fullScreen);
             EXPECT_FALSE(c.stringDimmed);
             EXPECT_FALSE(c.english);
             EXPECT_FALSE(c.preloadShots);
         }},
        {"influence weak", {{"cpu_influence", "弱"}}, [](const Conf& c) { EXPECT_EQ(10, c.cpuInfluence); }},
        {"influence strong", {{"cpu_influence", "強"}}, [](const Conf& c) { EXPECT_EQ(1000, c.cpuInfluence); }},
        {"influence other", {{"cpu_influence", "中"}}, [](const Conf& c) { EXPECT_EQ(100, c.cpuInfluence); }},
        {"simple mode title", {{"mode", "1"}, {"fps", "30"}},
         [](const Conf& c) {
             EXPECT_EQ("シンプル", c.title);
             EXPECT_EQ(30, c.fps);
             EXPECT_EQ(0, c.actionKind);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps one case's values out of the next, so keys a case
        // omits are seen at their defaults.
        MenuHarness h("apply_kinds");
        // Title is enough here because these keys, unlike the select mode ones tested below, do
        // not depend on the state.
        apply(h, c.settings, Title);
        c.check(*h.game.conf);
    }
}

TEST(ApplySettings, SelectModeKeysApplyOnlyOutsideTheModeMenu) {
    const ConfMap select = {{"mode", "2"},      {"bullet", "3"},         {"level", "70"},
                            {"enemy_num", "2"}, {"speed", "50"},         {"bullet_density", "40"},
                            {"player_size", "3.5"}, {"player_input", "cpu"}};
    MenuHarness h("select_keys");
    const Conf& conf = *h.game.conf;
    apply(h, select, ModeMenu);
    EXPECT_EQ(50, conf.level) << "the mode menu applies none of them";
    EXPECT_FALSE(conf.computerPlays);

    apply(h, select, PatternDetails);
    EXPECT_EQ(70, conf.level);
    EXPECT_EQ(2, conf.enemyCount);
    EXPECT_TRUE(conf.speedChanged);
    // The saved speed is a percentage: "50" gives 50 / 100 = 0.5. Being different from 100, it
    // also sets speedChanged.
    EXPECT_DOUBLE_EQ(0.5, conf.speed);
    EXPECT_EQ(40, conf.bulletDensity);
    EXPECT_DOUBLE_EQ(3.5, conf.playerSize);
    EXPECT_TRUE(conf.computerPlays);
    EXPECT_EQ(2, conf.actionKind);
    // The saved "bullet" is used directly as an index into entriesById(), so "3" picks element 3.
    const BulletDescription* third = h.game.game->getCatalogue()->entriesById()[3];
    EXPECT_EQ(third->patternPath(), conf.actionFile);
    EXPECT_EQ(third->title, conf.title);
    // This compares pointers: the current pattern must be the catalogue's own entry, not an equal
    // copy.
    EXPECT_EQ(third, h.game.game->getCurrentPattern());

    ConfMap normalSpeed = select;
    normalSpeed["speed"] = "100";
    // speedChanged is still true from the apply before, so this shows that "100" actively clears
    // it.
    apply(h, normalSpeed, PatternDetails);
    EXPECT_FALSE(conf.speedChanged);

    // Special mode plays fixed values and says so in the title; a normal game
    // afterwards keeps them until select mode applies its own again.
    ConfMap special = select;
    special["sp"] = "on";
    // The map still asks for level 70, two enemies, density 40 and a cpu player; "sp" has to
    // override all four.
    apply(h, special, PatternDetails);
    EXPECT_TRUE(conf.special);
    EXPECT_EQ(0, conf.level);
    EXPECT_EQ(1, conf.enemyCount);
    EXPECT_EQ(100, conf.bulletDensity);
    EXPECT_FALSE(conf.computerPlays);
    EXPECT_EQ(third->title + "SP", conf.title);
    // No "sp" key is given, so special can only be true because the earlier apply left it so.
    apply(h, {{"mode", "0"}}, StartGame);
    EXPECT_TRUE(conf.special);
    EXPECT_EQ(0, conf.actionKind);
}

TEST(ApplySettings, SelectModeWithoutAPatternPlaysThemAll) {
    MenuHarness h("select_all");
    // Pattern 0 stands for no single choice: actionKind is 0, as in the normal and simple modes,
    // instead of the 2 a chosen pattern gives.
    apply(h, {{"mode", "2"}, {"bullet", "0"}}, StartGame);
    EXPECT_EQ(0, h.game.conf->actionKind);
    EXPECT_TRUE(h.game.conf->announcePatterns);
    EXPECT_EQ("セレクト-メインモード", h.game.conf->title);
}

TEST(ApplySettings, APatternPastTheCatalogueIsCorrectedToTheLast) {
    MenuHarness h("bullet_999");
    // Ids count from 0, so the last valid one is the size less one.
    const auto last = h.game.game->getCatalogue()->entriesById().size() - 1;
    apply(h, {{"mode", "3"}, {"bullet", "999"}}, PatternDetails);
    // The corrected id is written back into the settings map, not just used for this apply, so a
    // later save would store a valid one.
    EXPECT_EQ(std::to_string(last), h.select->settings.at("bullet"));
}

// A damaged value ends nothing: the key falls back to its default, one
// warning names the key and the file, and the next save mends the file.
TEST(ApplySettings, AValueThatDoesNotConvertFallsBackToItsDefault) {
    // "6o" starts with a digit but must be rejected whole, not read as 6. The valid name is there
    // to show that damage to other keys leaves it alone.
    MenuHarness h("damaged", {{"save/conf", "mode = abc\nfps = 6o\nmini_display = wide\nname = Tester\n"}});
    // Capturing has to begin before the screen runs, since the warnings are written during that
    // call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(std::nullopt, h.screen(ModeMenu, "x"));
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, warnings.find("save/conf")) << warnings;
    EXPECT_NE(std::string::npos, warnings.find("\"mode\"")) << warnings;
    EXPECT_NE(std::string::npos, warnings.find("\"fps\"")) << warnings;
    EXPECT_NE(std::string::npos, warnings.find("\"mini_display\"")) << warnings;
    // Each warning is one line, so three newlines mean one for each damaged key, with no repeats.
    EXPECT_EQ(3, std::count(warnings.begin(), warnings.end(), '\n'));
    EXPECT_EQ(0, h.game.conf->mode);
    EXPECT_EQ(Vector2(300, 400), h.game.conf->smallDisplaySize);
    EXPECT_EQ(Restart, h.select->state);
    const ConfMap saved = h.saved();
    // The damaged key is dropped from the saved file, not replaced by its default value.
    EXPECT_EQ(0u, saved.count("mode"));
    EXPECT_EQ("Tester", saved.at("name"));
}

// A first start with no settings file at all still finds its images.
TEST(ApplySettings, NoSkinNamedKeepsTheDefaultSkin) {
    MenuHarness h("no_skin");
    // With no "skin" key at all, the apply must leave the configured name standing.
    apply(h, {}, Title);
    EXPECT_EQ("default", h.game.conf->skin);
}
