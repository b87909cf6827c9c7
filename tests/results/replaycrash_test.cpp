// A replay saved over another and the program killed (SIGKILL, from
// outside) at a random moment of the save: afterwards the slot must hold
// exactly the old replay or exactly the new one, and play as it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "replay.h"
#include "replayslot.h"
#include "support.h"

using testing_support::readFile;

namespace {

using Contents = std::array<std::string, kReplayPartCount>;

// A long game's files: the random numbers of ten minutes of a busy pattern.
Contents longReplay(unsigned seed, const std::string& title) {
    std::mt19937 generator(seed);
    ReplayRecord record(7);
    for (int turn = 0; turn < 37500; ++turn)
        record.recordInput(static_cast<std::uint8_t>(generator() & 0x1F));
    std::string randoms;
    for (int i = 0; i < 2'000'000; ++i) {
        const std::uint32_t value = generator() % 32768;
        for (int shift = 0; shift < 32; shift += 8)
            randoms.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    const auto four = record.fileContents();
    return {four[0], randoms, "32767", four[3], title + "\n600Sec", "mode = 0\nlevel = " + std::to_string(seed) + "\n"};
}

Contents slotFiles(const std::string& prefix) {
    Contents now;
    for (std::size_t i = 0; i < kReplayPartCount; ++i)
        now[i] = readFile(prefix + "-" + kReplayParts[i]);
    return now;
}

TEST(ReplayCrash, AKillDuringASaveLeavesTheOldOrTheNewReplay) {
    testing_support::ScratchFolder folder("replay_crash");
    std::filesystem::create_directories("replay");
    const Contents old = longReplay(1, "old");
    const Contents fresh = longReplay(2, "new");
    const std::string prefix = "replay/3";

    // How long one save takes here, to see where the kills fall.
    ASSERT_TRUE(writeReplaySlot(prefix, fresh, ReplayPlayedWith{}));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(writeReplaySlot(prefix, old, ReplayPlayedWith{}));
    const double saveMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    std::mt19937 moments(20261221);
    std::uniform_int_distribution<int> microseconds(0, 100000);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Each round saves over whatever the last one left.
        const Contents& before = slotFiles(prefix) == old ? old : fresh;
        const Contents& after = &before == &old ? fresh : old;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeReplaySlot(prefix, after, ReplayPlayedWith{});
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(moments)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const ReplaySlotCheck check = checkReplaySlot(prefix);
        ASSERT_TRUE(check.playable) << check.problem;
        const Contents now = slotFiles(prefix);
        ASSERT_TRUE(now == before || now == after);
        (now == old ? sawOld : sawNew) += 1;
        EXPECT_FALSE(std::filesystem::exists(prefix + ".commit"));
        EXPECT_FALSE(std::filesystem::exists(prefix + ".saving"));
        // What a playback reads is that replay's record.
        ReplayRecord loaded(0);
        loaded.load(prefix + "-input.dat", prefix + "-rnd.dat", prefix + "-rndmax.dat", prefix + "-bullets.dat");
        EXPECT_EQ(32767, loaded.getRandomMax());
        bool same = true;
        for (char byte : now[0])
            same = same && loaded.nextInput() == static_cast<std::uint8_t>(byte);
        EXPECT_TRUE(same);
    }
    std::cout << "one save of " << (old[0].size() + old[1].size()) / 1024 << " KiB took " << saveMs
              << " ms; after the kills the slot held the old replay " << sawOld << " times, the new " << sawNew
              << " times\n";
}

}  // namespace
