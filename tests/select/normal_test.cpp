// A NORMAL game is made with NORMAL's own settings, whatever an earlier
// game, the SELECT page or a playback chose: each case leaves something
// behind, then the real mode menu starts NORMAL with the keys a player
// presses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "select/fixture.h"

using testing_support::MenuHarness;

namespace {

// The menus as a SELECT round leaves them: the settings map saved, and
// (for a game) the game handed over and played for a while.
void selectRound(MenuHarness& h, ConfMap settings, SelectState state) {
    settings["mode"] = "2";
    settings["bullet"] = "1";
    h.select->loadSettings();
    for (const auto& [key, value] : settings)
        h.select->settings[key] = value;
    h.select->state = state;
    h.select->applySettings();
    if (state == StartGame) {
        ASSERT_EQ(MenusEnd::StartGame, h.select->run());
        h.game.game->setClock(&h.game.clock);  // a game's waits are no menu presses
        h.game.game->newGame();
        h.game.game->setPlaying(true);
        h.game.turns(60);
        h.game.game->setPlaying(false);
        h.game.game->setClock(&h.clock);
    }
    ASSERT_TRUE(saveConfMap(nullptr, "save/conf", h.select->settings));
}

// From the mode menu's cursor (the stored mode) up to NORMAL, and in.
void startNormal(MenuHarness& h) {
    const int stored = std::stoi(h.saved().at("mode"));
    std::string presses;
    for (int i = 0; i < stored; ++i)
        presses += "u ";
    EXPECT_EQ(std::nullopt, h.screen(ModeMenu, presses + "z"));
    ASSERT_EQ(StartGame, h.select->state);
    ASSERT_EQ(MenusEnd::StartGame, h.select->run());
}

}  // namespace

TEST(NormalGame, StartsWithItsOwnSettingsWhateverCameBefore) {
    struct Case {
        const char* name;
        std::function<void(MenuHarness&)> before;
    };
    const Case cases[] = {
        {"after a SELECT game with PLAYER cpu",
         [](MenuHarness& h) { selectRound(h, {{"player_input", "cpu"}}, StartGame); }},
        {"after watching a replay of one",
         [](MenuHarness& h) {
             selectRound(h, {{"player_input", "cpu"}}, StartGame);
             ASSERT_TRUE(h.game.game->saveReplay("3", h.select->settings));
             h.select->settings["replay_num"] = "3";
             ASSERT_TRUE(saveConfMap(nullptr, "save/conf", h.select->settings));
             ASSERT_EQ(MenusEnd::StartGame, h.screen(PlayReplay, ""));
             ASSERT_TRUE(h.game.game->playSettings().replayPlayback);
         }},
        {"after SELECT at level 0, speed 50, density 10",
         [](MenuHarness& h) {
             selectRound(h, {{"level", "0"}, {"speed", "50"}, {"bullet_density", "10"}, {"player_size", "4"}},
                         StartGame);
         }},
        {"after a SELECT SPECIAL game", [](MenuHarness& h) { selectRound(h, {{"sp", "on"}}, StartGame); }},
        {"after backing out of SELECT with BOSSES 3",
         [](MenuHarness& h) {
             selectRound(h, {{"enemy_num", "3"}}, PatternDetails);
             h.select->state = ModeMenu;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h("normal_after");
        const std::string copy = std::string("cp '") + TORVEX_GAME_DIR + "'/bosses.d/* bosses.d/";
        ASSERT_EQ(0, std::system(copy.c_str()));
        c.before(h);
        if (testing::Test::HasFatalFailure())
            return;
        startNormal(h);

        Game& game = *h.game.game;
        const PlaySettings& play = game.playSettings();
        EXPECT_EQ(GameMode::Normal, play.mode);
        EXPECT_EQ(ActionKind::BuiltIns, play.actionKind);
        EXPECT_FALSE(play.computerPlays);
        EXPECT_FALSE(play.replayPlayback);
        EXPECT_EQ(1, play.enemyCount);
        EXPECT_EQ(50, play.level);
        EXPECT_FALSE(play.speedChanged);
        EXPECT_EQ(100, play.bulletDensity);
        EXPECT_DOUBLE_EQ(2.0, play.playerSize);
        EXPECT_FALSE(play.special);
        EXPECT_EQ("ノーマル()", play.title);

        // The game itself: a person's (so ranked, in the list that not being
        // special chooses), one boss, at the normal rank and pace.
        game.newGame();
        EXPECT_TRUE(game.personPlays());
        EXPECT_EQ(nullptr, game.getCpuInput());
        EXPECT_EQ(1u, game.enemies().size());
        EXPECT_DOUBLE_EQ(0.5, game.getRank());
        EXPECT_DOUBLE_EQ(1.0 / 60, game.getTimeStep());
    }
}
