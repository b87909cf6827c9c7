#include "world/replay.h"

#include <gtest/gtest.h>

#include "world/enemy.h"
#include "harness.h"
#include "world/player.h"
#include "world/shot.h"

using testing_support::GameHarness;
using testing_support::field;
using testing_support::playBack;
using testing_support::readFile;
using testing_support::kSpray;
using testing_support::writeFile;

namespace {

const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns\n"};


void noHits(PlaySettings& conf) {
    conf.bulletDensity = 50;
    conf.playerSize = 0;
}

// Encodes a value as four bytes, lowest first, the form the -rnd.dat files hold. Going through
// unsigned keeps the shifts well defined for negative values; 32767 becomes FF 7F 00 00.
std::string littleEndian(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
            static_cast<char>(u >> 24)};
}

TEST(Replay, RecordedGamePlaysBackExactlyAndOneTurnLonger) {
    GameHarness h("replay_game", {"spray.xml"}, {kSpray}, noHits);
    h.play.title = "テスト";
    h.newGame();
    const MSDL::Axis moves[] = {MSDL::LEFT, MSDL::UP, MSDL::UPRIGHT, MSDL::DOWN, MSDL::NONE, MSDL::DOWNLEFT};
    std::vector<std::vector<Vector2>> recorded;
    const int n = 240;
    for (int i = 0; i < n; ++i) {
        h.input->axis = moves[(i / 7) % 6];
        h.input->held = i % 11 < 4 ? std::set<int>{0} : std::set<int>{};
        h.game->turn();
        recorded.push_back(field(*h.game));
    }
    ASSERT_GT(h.game->shots().size(), 20u);
    const auto inputs = h.game->getRecorder().recordedInputs();
    const auto randoms = h.game->getRecorder().recordedRandoms();
    ASSERT_EQ(static_cast<size_t>(n), inputs.size());
    h.game->setScoreForTesting(83);
    h.game->saveReplay("r1");
    EXPECT_EQ(static_cast<size_t>(n), readFile("replay/r1-input.dat").size());
    EXPECT_EQ(4 * randoms.size(), readFile("replay/r1-rnd.dat").size());
    EXPECT_EQ(std::to_string(RAND_MAX), readFile("replay/r1-rndmax.dat"));
    EXPECT_EQ(std::to_string(h.game->builtInCount()), readFile("replay/r1-bullets.dat"));
    EXPECT_EQ("テスト\n83Sec", readFile("replay/r1-name.dat"));

    auto played = playBack(h, "replay/r1");
    // Every turn's field matches, and the playback runs one turn beyond the
    // recording (each loaded list ends with one repeat of its last element).
    ASSERT_EQ(static_cast<size_t>(n + 1), played.size());
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(recorded[static_cast<size_t>(i)], played[static_cast<size_t>(i)]) << "turn " << i;
    auto replayed = h.game->getRecorder().recordedInputs();
    ASSERT_EQ(inputs.size() + 1, replayed.size());
    EXPECT_TRUE(std::equal(inputs.begin(), inputs.end(), replayed.begin()));
    EXPECT_EQ(inputs.back(), replayed.back());
    auto redrawn = h.game->getRecorder().recordedRandoms();
    ASSERT_GE(redrawn.size(), randoms.size());
    EXPECT_TRUE(std::equal(randoms.begin(), randoms.end(), redrawn.begin()));

    // A replay is named by the game it records, a special one by its rank.
    h.play.special = true;
    h.newGame();
    h.game->setScoreForTesting(57);
    h.game->saveReplay("r2");
    EXPECT_EQ("テスト\n57Rank", readFile("replay/r2-name.dat"));
}

// A game draws its new numbers from its own generator, started from the
// seed it was handed: the numbers are those rand() gives after srand(seed)
// (what the lab's model replays were recorded with), the same seed gives
// the same game again, and the C library's own stream is left alone.
TEST(Replay, AGameDrawsFromItsOwnSeededGenerator) {
    GameHarness h("replay_seed", {"spray.xml"}, {kSpray}, noHits);
    auto play = [&](unsigned seed) {
        h.game->setSeed(seed);
        h.newGame();
        h.turns(120);
        return h.game->getRecorder().recordedRandoms();
    };
    std::srand(5);
    const int libraryFirst = std::rand();
    std::srand(5);
    const std::vector<std::int32_t> first = play(20061);
    ASSERT_GT(first.size(), 50u);
    EXPECT_EQ(libraryFirst, std::rand());
    std::srand(20061);
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(std::rand(), first[i]) << "draw " << i;
    EXPECT_EQ(first, play(20061));
    EXPECT_NE(first, play(20062));
}

// A replay made where the generator's maximum was 32767 plays the same
// fractions here: the maximum comes from the file, not from this RAND_MAX.
TEST(Replay, FractionsComeFromTheRecordedMaximum) {
    GameHarness h("replay_max", {"spray.xml"}, {kSpray}, noHits);
    std::string inputs, small, doubled;
    std::srand(7);
    for (int i = 0; i < 200; ++i) {
        inputs.push_back(static_cast<char>(i % 3 == 0 ? MSDL::LEFT : MSDL::UP));
        std::int32_t raw = std::rand() % 32768;
        small += littleEndian(raw);
        // Twice the value over twice the maximum is the same fraction, for instance 16383/32767
        // and 32766/65534, so both replays must give identical fields.
        doubled += littleEndian(2 * raw);
    }
    for (const char* p : {"replay/small", "replay/doubled"})
        writeFile(std::string(p) + "-input.dat", inputs);
    writeFile("replay/small-rnd.dat", small);
    writeFile("replay/small-rndmax.dat", "32767");
    writeFile("replay/doubled-rnd.dat", doubled);
    writeFile("replay/doubled-rndmax.dat", "65534");
    auto a = playBack(h, "replay/small");
    auto b = playBack(h, "replay/doubled");
    ASSERT_GT(a.size(), 20u);
    EXPECT_EQ(a, b);
}

TEST(Replay, LoadingDamagedOrMissingFiles) {
    GameHarness h("replay_files", {}, {kRestingBoss});
    h.play.replayPlayback = true;
    h.game->startGame(h.play);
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
