#include "replay.h"

#include <gtest/gtest.h>

#include "enemy.h"
#include "harness.h"
#include "player.h"

using testing_support::GameHarness;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns\n"};

// Draws one random number per script step, as a pattern's $rand would.
struct DrawingCommand : EnemyCommand {
    void runTurn() override { Singleton<Game>::instance()->getRecorder().randomInt(100); }
    bool isFinished() override { return false; }
};

void addDrawingEnemy(Game& game) {
    auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &game.ballImage(2), &game.drawingSurface(),
                                         false);
    enemy->setCommand(std::make_unique<DrawingCommand>());
    game.addEnemy(std::move(enemy));
}

std::string littleEndian(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
            static_cast<char>(u >> 24)};
}

TEST(Replay, RecordedGamePlaysBackExactlyAndOneTurnLonger) {
    GameHarness h("replay_game", {}, {kRestingBoss});
    h.conf->title = "テスト";
    h.newGame();
    addDrawingEnemy(*h.game);
    const MSDL::Axis moves[] = {MSDL::LEFT, MSDL::UP, MSDL::UPRIGHT, MSDL::DOWN, MSDL::NONE, MSDL::DOWNLEFT};
    std::vector<Vector2> path;
    const int n = 90;
    for (int i = 0; i < n; ++i) {
        h.input->axis = moves[(i / 7) % 6];
        h.input->held = i % 11 < 4 ? std::set<int>{0} : std::set<int>{};
        h.game->turn();
        path.push_back(h.game->getPlayer()->position);
    }
    const auto inputs = h.game->getRecorder().recordedInputs();
    const auto randoms = h.game->getRecorder().recordedRandoms();
    ASSERT_EQ(static_cast<size_t>(n), inputs.size());
    h.game->score = 83;
    h.game->saveReplay("r1");
    EXPECT_EQ(static_cast<size_t>(n), readFile("replay/r1-input.dat").size());
    EXPECT_EQ(4 * randoms.size(), readFile("replay/r1-rnd.dat").size());
    EXPECT_EQ(std::to_string(RAND_MAX), readFile("replay/r1-rndmax.dat"));
    EXPECT_EQ(std::to_string(h.game->builtInCount()), readFile("replay/r1-bullets.dat"));
    EXPECT_EQ("テスト\n83Sec", readFile("replay/r1-name.dat"));

    h.conf->replayPlayback = true;
    h.game->loadReplay("replay/r1");
    h.newGame();
    addDrawingEnemy(*h.game);
    h.input->axis = MSDL::RIGHT;  // ignored while playing back
    int turns = 0;
    while (!h.game->gameOver && turns < 2 * n) {
        h.game->turn();
        if (turns < n) {
            EXPECT_EQ(path[static_cast<size_t>(turns)], h.game->getPlayer()->position) << turns;
        }
        ++turns;
    }
    // One turn beyond the recording: the random list ends one draw after the
    // inputs' repeated last byte.
    EXPECT_EQ(n + 1, turns);
    auto replayed = h.game->getRecorder().recordedInputs();
    ASSERT_EQ(inputs.size() + 1, replayed.size());
    EXPECT_TRUE(std::equal(inputs.begin(), inputs.end(), replayed.begin()));
    EXPECT_EQ(inputs.back(), replayed.back());
    auto redrawn = h.game->getRecorder().recordedRandoms();
    ASSERT_GE(redrawn.size(), randoms.size());
    EXPECT_TRUE(std::equal(randoms.begin(), randoms.end(), redrawn.begin()));

    h.conf->special = true;
    h.game->score = 57;
    h.game->saveReplay("r2");
    EXPECT_EQ("テスト\n57Rank", readFile("replay/r2-name.dat"));
}

TEST(Replay, LoadingDamagedOrMissingFiles) {
    GameHarness h("replay_files", {}, {kRestingBoss});
    h.conf->replayPlayback = true;
    {
        // The recorded maximum gives the fractions, whatever RAND_MAX is here.
        writeFile("max-input.dat", "\x05");
        writeFile("max-rnd.dat", littleEndian(32767) + littleEndian(16383) + "\x01\x02");  // a stray 2 bytes
        writeFile("max-rndmax.dat", "32767");
        writeFile("max-bullets.dat", "12");
        ReplayRecord r(3);
        r.load("max-input.dat", "max-rnd.dat", "max-rndmax.dat", "max-bullets.dat");
        EXPECT_EQ(32767, r.getRandomMax());
        EXPECT_EQ(12, r.getCatalogueSize());
        EXPECT_EQ(100, r.randomInt(100));  // the raw maximum gives n itself
        EXPECT_NEAR(16383.0 / 32767, r.nextRandom(), 1e-12);
        EXPECT_FALSE(r.playbackUsedUp());
        EXPECT_NEAR(16383.0 / 32767, r.nextRandom(), 1e-12);  // the appended repeat
        EXPECT_TRUE(r.playbackUsedUp());
        EXPECT_NEAR(16383.0 / 32767, r.nextRandom(), 1e-12);  // never beyond the list
        EXPECT_EQ(5, r.nextInput());
        EXPECT_EQ(5, r.nextInput());
        EXPECT_EQ(5, r.nextInput());
    }
    {
        writeFile("zero-rndmax.dat", "0");
        ReplayRecord r(3);
        r.load("none-input.dat", "none-rnd.dat", "zero-rndmax.dat", "none-bullets.dat");
        EXPECT_EQ(RAND_MAX, r.getRandomMax());  // a zero maximum would divide by zero
        EXPECT_EQ(3, r.getCatalogueSize());
        EXPECT_EQ(0, r.nextInput());
        EXPECT_EQ(0.0, r.nextRandom());
        EXPECT_TRUE(r.playbackUsedUp());
    }
}

}  // namespace
