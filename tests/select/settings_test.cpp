// Saved settings reaching the run configuration: the kinds of values, the
// keys applied only in select and group play, and damaged values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "catalogue/bulletinfo.h"
#include "stores/conf.h"
#include "fixture.h"
#include "game.h"
#include "world/player.h"
#include "media/screen.h"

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
        std::function<void(const Conf&, const PlaySettings&)> check;
    };
    const Case cases[] = {
        {"sizes with x, a blank, or one number",
         {{"mini_display", "450x600"}, {"normal_display", "640 480"}},
         [](const Conf& c, const PlaySettings&) {
             EXPECT_EQ(Vector2(450, 600), c.smallDisplaySize);
             EXPECT_EQ(Vector2(640, 480), c.largeDisplaySize);
         }},
        {"one number is both sides", {{"normal_display", "640"}},
         [](const Conf& c, const PlaySettings&) {
             EXPECT_EQ(Vector2(640, 640), c.largeDisplaySize);
             EXPECT_EQ(Vector2(300, 400), c.smallDisplaySize);
         }},
        {"player speeds", {{"player_speed", "110"}, {"player_speed2", "55"}},
         [](const Conf&, const PlaySettings& p) {
             EXPECT_DOUBLE_EQ(165.0, p.playerSpeed);
             EXPECT_DOUBLE_EQ(82.5, p.playerSpeedSlow);
         }},
        {"flags", {{"full_screen", "no"}, {"string_dimmed", "off"}, {"english", "0"}, {"preload_shots", ""}},
         [](const Conf& c, const PlaySettings&) {
             EXPECT_TRUE(c.fullScreen);
             EXPECT_FALSE(c.stringDimmed);
             EXPECT_FALSE(c.english);
             EXPECT_FALSE(c.preloadShots);
         }},
        {"influence weak", {{"cpu_influence", "弱"}}, [](const Conf&, const PlaySettings& p) { EXPECT_EQ(10, p.cpuInfluence); }},
        {"influence strong", {{"cpu_influence", "強"}}, [](const Conf&, const PlaySettings& p) { EXPECT_EQ(1000, p.cpuInfluence); }},
        {"influence other", {{"cpu_influence", "中"}}, [](const Conf&, const PlaySettings& p) { EXPECT_EQ(100, p.cpuInfluence); }},
        {"simple mode title", {{"mode", "1"}, {"fps", "30"}},
         [](const Conf&, const PlaySettings& p) {
             EXPECT_EQ("シンプル", p.title);
             EXPECT_EQ(30, p.fps);
             EXPECT_EQ(ActionKind::BuiltIns, p.actionKind);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h("apply_kinds");
        apply(h, c.settings, Title);
        c.check(*h.game.conf, h.select->nextGame());
    }
}

TEST(ApplySettings, SelectModeKeysApplyOnlyOutsideTheModeMenu) {
    const ConfMap select = {{"mode", "2"},      {"bullet", "3"},         {"level", "70"},
                            {"enemy_num", "2"}, {"speed", "50"},         {"bullet_density", "40"},
                            {"player_size", "3.5"}, {"player_input", "cpu"}};
    MenuHarness h("select_keys");
    const PlaySettings& conf = h.select->nextGame();
    apply(h, select, ModeMenu);
    EXPECT_EQ(50, conf.level) << "the mode menu applies none of them";
    EXPECT_FALSE(conf.computerPlays);

    apply(h, select, PatternDetails);
    EXPECT_EQ(70, conf.level);
    EXPECT_EQ(2, conf.enemyCount);
    EXPECT_TRUE(conf.speedChanged);
    EXPECT_DOUBLE_EQ(0.5, conf.speed);
    EXPECT_EQ(40, conf.bulletDensity);
    EXPECT_DOUBLE_EQ(3.5, conf.playerSize);
    EXPECT_TRUE(conf.computerPlays);
    EXPECT_EQ(ActionKind::SinglePattern, conf.actionKind);
    const BulletDescription* third = h.game.game->getCatalogue()->entriesById()[3];
    EXPECT_EQ(third->patternPath(), conf.actionFile);
    EXPECT_EQ(third->title, conf.title);
    EXPECT_EQ(third, h.game.game->getCurrentPattern());

    ConfMap normalSpeed = select;
    normalSpeed["speed"] = "100";
    apply(h, normalSpeed, PatternDetails);
    EXPECT_FALSE(conf.speedChanged);

    // Special mode plays fixed values and says so in the title; a normal game
    // afterwards plays its own.
    ConfMap special = select;
    special["sp"] = "on";
    apply(h, special, PatternDetails);
    EXPECT_TRUE(conf.special);
    EXPECT_EQ(0, conf.level);
    EXPECT_EQ(1, conf.enemyCount);
    EXPECT_EQ(100, conf.bulletDensity);
    EXPECT_FALSE(conf.computerPlays);
    EXPECT_EQ(third->title + "SP", conf.title);
    apply(h, {{"mode", "0"}}, StartGame);
    EXPECT_FALSE(conf.special);
    EXPECT_EQ(ActionKind::BuiltIns, conf.actionKind);
}

TEST(ApplySettings, SelectModeWithoutAPatternPlaysThemAll) {
    MenuHarness h("select_all");
    apply(h, {{"mode", "2"}, {"bullet", "0"}}, StartGame);
    EXPECT_EQ(ActionKind::BuiltIns, h.select->nextGame().actionKind);
    EXPECT_TRUE(h.select->nextGame().announcePatterns);
    EXPECT_EQ("セレクト-メインモード", h.select->nextGame().title);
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
// warning names the key and the file (once, from the start to the first
// screen), and the next save mends the file.
TEST(ApplySettings, AValueThatDoesNotConvertFallsBackToItsDefault) {
    testing::internal::CaptureStderr();
    MenuHarness h("damaged", {{"save/conf", "mode = abc\nfps = 6o\nmini_display = wide\nname = Tester\n"}});
    EXPECT_EQ(std::nullopt, h.screen(ModeMenu, "x"));
    std::string warnings;
    std::istringstream log(testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(log, line);)
        if (line.find("save/conf") != std::string::npos)
            warnings += line + "\n";
    EXPECT_NE(std::string::npos, warnings.find("\"mode\"")) << warnings;
    EXPECT_NE(std::string::npos, warnings.find("\"fps\"")) << warnings;
    EXPECT_NE(std::string::npos, warnings.find("\"mini_display\"")) << warnings;
    EXPECT_EQ(3, std::count(warnings.begin(), warnings.end(), '\n')) << warnings;
    EXPECT_EQ(GameMode::Normal, h.select->nextGame().mode);
    EXPECT_EQ(Vector2(300, 400), h.game.conf->smallDisplaySize);
    EXPECT_EQ(Restart, h.select->state);
    const ConfMap saved = h.saved();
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

// What a player's damaged "save/conf" did at the next start: a ship that
// cannot move, "cannot set video mode" (or gigabytes for one), and an exit
// before any window. Each now starts as the defaults would, saying which
// value of which file was not used.
TEST(DamagedSettings, TheGameStartsAsTheDefaultsWouldAndSaysWhy) {
    testing::internal::CaptureStderr();
    testing_support::GameHarness h(
        "damaged_start", {"spray.xml"},
        {testing_support::kSpray,
         {"save/conf", "name = Tester\nplayer_speed = fast\nplayer_speed2 = 1e9\nmini_display = 0x0\n"
                       "normal_display = 30000x30000\nskin = nosuchskin\nfps = 0\n"}});
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* warning : {
             "warn: save/conf: \"player_speed\" = \"fast\" is not a number; its default \"110\" is used\n",
             "warn: save/conf: \"player_speed2\" = \"1e9\" is not a number; its default \"55\" is used\n",
             "warn: save/conf: \"mini_display\" = \"0x0\" lies outside 300x400 to 600x800; its default \"300x400\" is "
             "used\n",
             "warn: save/conf: \"normal_display\" = \"30000x30000\" lies outside 600x450 to 1200x900; its default "
             "\"600x450\" is used\n",
             "warn: save/conf: \"skin\" = \"nosuchskin\" is no folder of bmp holding ball_w.bmp; its default "
             "\"default\" is used\n",
             "warn: save/conf: \"fps\" = \"0\" lies outside 30 to 120; its default \"60\" is used\n",
         })
        EXPECT_NE(std::string::npos, log.find(warning)) << log;
    std::size_t warnings = 0;
    for (std::size_t at = log.find("warn: save/conf"); at != std::string::npos; at = log.find("warn: save/conf", at + 1))
        ++warnings;
    EXPECT_EQ(6u, warnings) << "one line each: " << log;
    // Mended at once, so the menus (or the next start) do not warn again.
    ConfMap saved;
    generateConfMap(nullptr, "save/conf", saved);
    EXPECT_EQ((ConfMap{{"name", "Tester"}}), saved);

    const Conf& conf = *h.conf;
    EXPECT_EQ("default", conf.skin);
    EXPECT_EQ(Vector2(600, 450), conf.largeDisplaySize);
    SDL_Surface* display = h.game->getScreen()->sdl();
    EXPECT_EQ(300, display->w);
    EXPECT_EQ(400, display->h);

    // The pattern's game, made from the mended file, plays the defaults:
    // the ship moves at 165 pixels a second.
    Select menus(*h.game->getScreen(), *h.conf, *h.game, nullptr);
    menus.prepareCommandLinePlay();
    EXPECT_EQ(60, menus.nextGame().fps);
    h.play = menus.nextGame();
    h.newGame();
    const double startX = h.game->getPlayer()->position.x;
    h.input->axis = MSDL::RIGHT;
    h.turns(30);
    EXPECT_NEAR(165.0 / 2, h.game->getPlayer()->position.x - startX, 3.0);
}

// A skin picked on the CONFIG page whose images cannot all be read leaves
// the images as they were, naming the file and why.
TEST(DamagedSettings, ASkinWhoseImagesCannotBeReadLeavesTheDefaultSkin) {
    MenuHarness h("damaged_skin");
    // The scratch folder's own bmp/, beside the shipped skin, so that the
    // built game folder is never written.
    std::filesystem::remove("bmp");
    std::filesystem::create_directories("bmp/broken");
    std::filesystem::create_directories("bmp/short");
    const std::string shipped = std::string(TORVEX_GAME_DIR) + "/bmp/default";
    std::filesystem::create_directory_symlink(shipped, "bmp/default");
    for (const char* skin : {"bmp/broken", "bmp/short"})
        for (const auto& entry : std::filesystem::directory_iterator(shipped))
            std::filesystem::copy_file(entry.path(), std::string(skin) + "/" + entry.path().filename().string());
    testing_support::writeFile("bmp/broken/ball_g.bmp", "BM not an image at all");
    std::filesystem::remove("bmp/short/logo.bmp");
    const struct {
        const char* skin;
        const char* warning;
    } cases[] = {
        {"broken", "warn: save/conf: \"skin\" = \"broken\" cannot be used: bmp/broken/ball_g.bmp: "},
        {"short", "warn: save/conf: \"skin\" = \"short\" cannot be used: bmp/short/logo.bmp: No such file or "
                  "directory; its default \"default\" is used\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        testing::internal::CaptureStderr();
        apply(h, {{"skin", c.skin}}, Title);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, log.find(c.warning)) << log;
        EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
        EXPECT_EQ("default", h.game.conf->skin);
        EXPECT_EQ(0u, h.select->settings.count("skin"));
    }
    // A whole copy is a skin like any other.
    std::filesystem::copy_file(shipped + "/ball_g.bmp", "bmp/broken/ball_g.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    testing::internal::CaptureStderr();
    apply(h, {{"skin", "broken"}}, Title);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ("broken", h.game.conf->skin);
}

// Noise in "save/conf" (a disk error, another program's file) used to end
// its reading at the first long line: the name was asked again and every
// setting was reset, without a word. The lines that read are kept.
TEST(DamagedSettings, NoiseInTheSettingsFileKeepsTheLinesThatRead) {
    std::mt19937 noise(5489);
    auto bytes = [&](std::size_t n, bool withLineEnds) {
        std::string text;
        while (text.size() < n) {
            const char c = static_cast<char>(noise() % 256);
            if (withLineEnds || c != '\n')
                text += c;
        }
        return text;
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"noise without a line end first", bytes(100000, false) + "\nname = Tester\nlevel = 70\n"},
        {"noise between the lines", "name = Tester\n" + bytes(5000, true) + "\nlevel = 70\n" + bytes(300, false)},
        {"a NUL in a line", std::string("name = Tester\nlevel = 70\nfps = 3\0" "0\n", 36)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        MenuHarness h("noise", {{"save/conf", c.text}});
        EXPECT_EQ(std::nullopt, h.screen(ModeMenu, "x"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find("warn: save/conf: line")) << log;
        EXPECT_NE(std::string::npos, log.find("; the other lines are kept\n")) << log;
        EXPECT_EQ("Tester", h.select->playerName()) << "the name is not asked again";
        EXPECT_EQ("70", h.select->settings.at("level"));
        EXPECT_EQ("70", h.saved().at("level"));
        EXPECT_EQ(60, h.select->nextGame().fps);
    }
}

// A first start with a settings file that names nothing but the player
// plays as the run configuration's own defaults: the table's defaults and
// Conf's agree (a missing key once read as 0, and the ship could not move).
TEST(ApplySettings, NoSettingsPlayAsTheRunConfigurationsDefaults) {
    struct Fields {
        int level, enemyCount, bulletDensity, fps, cpuInfluence;
        bool speedChanged, computerPlays, fullScreen, stringDimmed, english, preloadShots;
        double playerSize, playerSpeed, playerSpeedSlow;
        Vector2 small, large;
        std::string skin;
    };
    auto fieldsOf = [](const Conf& c, const PlaySettings& p) {
        return Fields{p.level,        p.enemyCount,    p.bulletDensity, p.fps,         p.cpuInfluence,
                      p.speedChanged, p.computerPlays, c.fullScreen,    c.stringDimmed, c.english,
                      c.preloadShots, p.playerSize,    p.playerSpeed,   p.playerSpeedSlow, c.smallDisplaySize,
                      c.largeDisplaySize, c.skin};
    };
    std::optional<Fields> defaults;
    testing_support::GameHarness h("no_settings", {}, {{"save/conf", "name = Tester\n"}}, {}, {}, [&](Conf& c) {
        if (!defaults)
            defaults = fieldsOf(c, PlaySettings{});
    });
    ASSERT_TRUE(defaults.has_value());
    Select select(*h.game->getScreen(), *h.conf, *h.game, nullptr);
    select.settings = {{"mode", "2"}, {"bullet", "1"}};
    select.state = PatternDetails;
    testing::internal::CaptureStderr();
    select.applySettings();
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    const Fields now = fieldsOf(*h.conf, select.nextGame());
    const Fields& d = *defaults;
    EXPECT_EQ(d.level, now.level);
    EXPECT_EQ(d.enemyCount, now.enemyCount);
    EXPECT_EQ(d.bulletDensity, now.bulletDensity);
    EXPECT_EQ(d.fps, now.fps);
    EXPECT_EQ(d.cpuInfluence, now.cpuInfluence);
    EXPECT_EQ(d.speedChanged, now.speedChanged);
    EXPECT_EQ(d.computerPlays, now.computerPlays);
    EXPECT_EQ(d.fullScreen, now.fullScreen);
    EXPECT_EQ(d.stringDimmed, now.stringDimmed);
    EXPECT_EQ(d.english, now.english);
    EXPECT_EQ(d.preloadShots, now.preloadShots);
    EXPECT_DOUBLE_EQ(d.playerSize, now.playerSize);
    EXPECT_DOUBLE_EQ(d.playerSpeed, now.playerSpeed);
    EXPECT_DOUBLE_EQ(d.playerSpeedSlow, now.playerSpeedSlow);
    EXPECT_EQ(d.small, now.small);
    EXPECT_EQ(d.large, now.large);
    EXPECT_EQ(d.skin, now.skin);
}
