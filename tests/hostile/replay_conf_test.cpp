// A stranger's replay, played from the REPLAY list: its "-conf.dat" may ask
// for what no settings page offers. Each such value plays as its default,
// after one warning naming the file, the key and the value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "stores/conf.h"
#include "fixture.h"
#include "game.h"
#include "world/player.h"
#include "stores/replayslot.h"
#include "select/fixture.h"

using testing_support::MenuHarness;

namespace {

// The set as it was found, in slot 0, with the largest random number that
// it lacks (a slot without it is refused, as its numbers could only be
// guessed at); conf replaces its "-conf.dat".
std::vector<std::pair<std::string, std::string>> replaySpeedSlot(const std::string& conf = {},
                                                                 bool withRandomMax = true) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* part : {"bullets", "conf", "input", "name", "rnd"})
        files.push_back({std::string("replay/0-") + part + ".dat",
                         hostile::regression(std::string("replay-speed/0-") + part + ".dat")});
    if (!conf.empty())
        files[1].second = conf;
    if (withRandomMax)
        files.push_back({"replay/0-rndmax.dat", std::to_string(RAND_MAX)});
    return files;
}

}  // namespace

// speed = 1e308 made every turn's step 1e306 seconds long, which threw the
// objects past any field; enemy_num = 3 is a value of its own.
TEST(HostileReplay, TheReplaySpeedSetPlaysInRange) {
    MenuHarness h("replay_speed", replaySpeedSlot());
    h.select->loadSettings();
    testing::internal::CaptureStderr();
    const bool started = h.select->startReplay("replay/0");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << log;
    EXPECT_EQ("warn: replay/0-conf.dat: \"speed\" = \"1e308\" lies outside 50 to 200; its default \"100\" is used\n",
              log);
    const PlaySettings& conf = h.select->nextGame();
    EXPECT_FALSE(conf.speedChanged);
    EXPECT_EQ(3, conf.enemyCount);
    EXPECT_TRUE(conf.replayPlayback);
    h.game.play = conf;

    // The built-in pattern the replay names.
    ASSERT_EQ(0, std::system(("cp '" + std::string(TORVEX_GAME_DIR) + "/bosses.d/'* bosses.d/").c_str()));
    Game& game = *h.game.game;
    h.game.newGame();
    EXPECT_DOUBLE_EQ(1.0 / 60, game.getTimeStep());
    int turns = 0;
    std::size_t mostObjects = 0;
    while (!game.isGameOver() && turns < 20000) {
        game.turn();
        ++turns;
        mostObjects = std::max(mostObjects, game.objectCount());
        const Vector2 ship = game.getPlayer()->position;
        ASSERT_TRUE(std::isfinite(ship.x) && std::isfinite(ship.y)) << "turn " << turns;
        ASSERT_TRUE(ship.x >= 0 && ship.x <= 300 && ship.y >= 0 && ship.y <= 400)
            << "turn " << turns << ": " << ship.x << ", " << ship.y;
    }
    EXPECT_TRUE(game.isGameOver()) << "neither a hit nor the end of the recording";
    EXPECT_GT(turns, 61) << "the boss rests 60 turns before it fires";
    EXPECT_GT(mostObjects, 10u) << "the bosses never fired";
}

TEST(HostileReplay, TheReplaySpeedSetAsFoundIsRefused) {
    MenuHarness h("replay_speed_found", replaySpeedSlot({}, false));
    h.select->loadSettings();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(h.select->startReplay("replay/0"));
    EXPECT_EQ("warn: replay/0-rndmax.dat: cannot be read; the replay is not played\n",
              testing::internal::GetCapturedStderr());
    EXPECT_FALSE(h.select->nextGame().replayPlayback);
}

// Other values of the same kind of file: each key that could make a game
// the pages cannot set plays its default, and the replay still starts.
TEST(HostileReplay, EveryDamagedSettingOfAReplayPlaysItsDefault) {
    auto without = [](const std::string& conf, const std::string& key) {
        std::string text;
        std::istringstream in(conf);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + " ", 0) != 0)
                text += line + "\n";
        return text;
    };
    const struct {
        const char* key;
        const char* value;
        std::function<void(const Conf&, const PlaySettings&)> check;
    } cases[] = {
        {"speed", "-1e308", [](const Conf&, const PlaySettings& c) { EXPECT_FALSE(c.speedChanged); }},
        {"speed", "nan", [](const Conf&, const PlaySettings& c) { EXPECT_FALSE(c.speedChanged); }},
        {"enemy_num", "1000000", [](const Conf&, const PlaySettings& c) { EXPECT_EQ(1, c.enemyCount); }},
        {"fps", "0", [](const Conf&, const PlaySettings& c) { EXPECT_EQ(60, c.fps); }},
        {"fps", "100000", [](const Conf&, const PlaySettings& c) { EXPECT_EQ(60, c.fps); }},
        {"bullet_density", "1e9", [](const Conf&, const PlaySettings& c) { EXPECT_EQ(100, c.bulletDensity); }},
        {"player_size", "-5", [](const Conf&, const PlaySettings& c) { EXPECT_DOUBLE_EQ(2.0, c.playerSize); }},
        {"player_size", "inf", [](const Conf&, const PlaySettings& c) { EXPECT_DOUBLE_EQ(2.0, c.playerSize); }},
        {"level", "99999999", [](const Conf&, const PlaySettings& c) { EXPECT_EQ(50, c.level); }},
        {"player_speed", "fast", [](const Conf&, const PlaySettings& c) { EXPECT_DOUBLE_EQ(165.0, c.playerSpeed); }},
        {"player_speed2", "-55", [](const Conf&, const PlaySettings& c) { EXPECT_DOUBLE_EQ(82.5, c.playerSpeedSlow); }},
        {"mini_display", "30000x30000", [](const Conf& s, const PlaySettings&) { EXPECT_EQ(Vector2(300, 400), s.smallDisplaySize); }},
        {"normal_display", "0x0", [](const Conf& s, const PlaySettings&) { EXPECT_EQ(Vector2(600, 450), s.largeDisplaySize); }},
        {"skin", "../../..", [](const Conf& s, const PlaySettings&) { EXPECT_EQ("default", s.skin); }},
        {"player_input", "cpu; rm", [](const Conf&, const PlaySettings& c) { EXPECT_FALSE(c.computerPlays); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // The set's own speed made sane, so that only this key is damaged.
        const std::string sane = without(hostile::regression("replay-speed/0-conf.dat"), "speed") + "speed = 100\n";
        MenuHarness h("replay_conf", replaySpeedSlot(without(sane, c.key) + c.key + " = " + c.value + "\n"));
        h.select->loadSettings();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(h.select->startReplay("replay/0"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, log.find(std::string("warn: replay/0-conf.dat: \"") + c.key + "\" = \"" + c.value + "\" "))
            << log;
        EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n')) << log;
        c.check(*h.game.conf, h.select->nextGame());
    }
}

// The manifest a replay is saved with names the run settings again; a
// stranger can write it, checksums and all. Its numbers count only inside
// the ranges of the settings they come from.
TEST(HostileReplay, AManifestsNumbersOutsideTheirSettingsAreNotUsed) {
    MenuHarness h("replay_manifest", {{"bosses.d/main.act", "Commands Random\nspray.xml\n"},
                                      testing_support::kSpray});
    h.select->loadSettings();
    h.game.play.replayPlayback = false;
    h.game.game->setClock(&h.game.clock);
    h.game.newGame();
    h.game.turns(120);
    ASSERT_TRUE(h.game.game->saveReplay("3", h.select->settings));
    const std::string whole = testing_support::readFile("replay/3-manifest.dat");

    const std::pair<std::string, std::string> changes[] = {
        {"speed_changed", "1"}, {"speed", "1e+306"}, {"fps", "0"}, {"enemies", "1000000"},
        {"density", "-5"},      {"player_size", "nan"}, {"player_speed", "1e9"},
    };
    std::istringstream lines(whole.substr(0, whole.rfind("end ")));
    std::string body;
    for (std::string line; std::getline(lines, line);) {
        for (const auto& [name, value] : changes)
            if (line.rfind("value " + name + " ", 0) == 0)
                line = "value " + name + " " + value;
        body += line + "\n";
    }
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(checksumOf(body)));
    testing_support::writeFile("replay/3-manifest.dat", body + "end " + sum + "\n");

    testing::internal::CaptureStderr();
    const bool started = h.select->startReplay("replay/3");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << log;
    for (const char* name : {"speed", "fps", "enemies", "density", "player_size", "player_speed"})
        EXPECT_NE(std::string::npos, log.find("warn: replay/3-manifest.dat: \"" + std::string(name) + "\" = "))
            << name << ": " << log;
    const PlaySettings& conf = h.select->nextGame();
    EXPECT_TRUE(conf.speedChanged) << "a flag is in range whatever it says";
    EXPECT_DOUBLE_EQ(1.0, conf.speed);
    EXPECT_EQ(60, conf.fps);
    EXPECT_EQ(1, conf.enemyCount);
    EXPECT_EQ(100, conf.bulletDensity);
    EXPECT_DOUBLE_EQ(2.0, conf.playerSize);
    EXPECT_DOUBLE_EQ(165.0, conf.playerSpeed);
}
