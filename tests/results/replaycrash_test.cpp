// A replay saved over another and the program killed (SIGKILL, from
// outside) at a random moment of the save: afterwards the slot must pass the
// check a playback makes and hold, file for file, exactly the old replay or
// exactly the new one (what a playback loads is those files).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <thread>

#include "world/replay.h"
#include "stores/replayslot.h"
#include "support.h"


namespace {

using Contents = std::array<std::string, kReplayPartCount>;

// A long game's files: ten minutes of input and up to the random numbers of
// a busy pattern.
Contents longReplay(unsigned seed, const std::string& title, std::size_t randomCount) {
    std::mt19937 generator(seed);
    ReplayRecord record(7);
    for (int turn = 0; turn < 37500; ++turn)
        record.recordInput(static_cast<std::uint8_t>(generator() & 0x1F));
    std::string randoms;
    for (std::size_t i = 0; i < randomCount; ++i) {
        const std::uint32_t value = generator() % 32768;
        for (int shift = 0; shift < 32; shift += 8)
            randoms.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    const auto four = record.fileContents();
    return {four[0], randoms, "32767", four[3], title + "\n600Sec", "mode = 0\nlevel = " + std::to_string(seed) + "\n"};
}

// Read in one piece: the files are megabytes, read fifty times over.
Contents slotFiles(const std::string& prefix) {
    Contents now;
    for (std::size_t i = 0; i < kReplayPartCount; ++i) {
        std::ifstream in(prefix + "-" + kReplayParts[i], std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        now[i] = bytes.str();
    }
    return now;
}

TEST(ReplayCrash, AKillDuringASaveLeavesTheOldOrTheNewReplay) {
    testing_support::ScratchFolder folder("replay_crash");
    std::filesystem::create_directories("replay");
    const std::string prefix = "replay/3";
    // The replays are made as long as a save of them takes about 60 of the
    // 100 ms over which the kills are spread (at most 2 million random
    // numbers), so that kills fall at every step of a save and some after
    // it; a slower build (the sanitizers) saves shorter ones.
    auto timedSave = [&](const Contents& contents) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(writeReplaySlot(prefix, contents, ReplayPlayedWith{}));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::size_t randomCount = 2'000'000;
    const double fullMs = timedSave(longReplay(3, "probe", randomCount));
    if (fullMs > 60)
        randomCount = static_cast<std::size_t>(randomCount * 60 / fullMs);
    const Contents old = longReplay(1, "old", randomCount);
    const Contents fresh = longReplay(2, "new", randomCount);
    timedSave(fresh);
    const double saveMs = timedSave(old);

    std::mt19937 moments(20261221);
    std::uniform_int_distribution<int> microseconds(0, 100000);
    int sawOld = 0, sawNew = 0, interrupted = 0;
    const Contents* held = &old;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Each round saves over whatever the last one left.
        const Contents& before = *held;
        const Contents& after = held == &old ? fresh : old;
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
        interrupted += WIFSIGNALED(status) ? 1 : 0;

        const ReplaySlotCheck check = checkReplaySlot(prefix);
        ASSERT_TRUE(check.playable) << check.problem;
        const Contents now = slotFiles(prefix);
        ASSERT_TRUE(now == before || now == after);
        held = now == old ? &old : &fresh;
        (held == &old ? sawOld : sawNew) += 1;
        EXPECT_FALSE(std::filesystem::exists(prefix + ".commit"));
        EXPECT_FALSE(std::filesystem::exists(prefix + ".saving"));
    }
    std::cout << "a save of 7.8 MiB took " << fullMs << " ms; one of " << (old[0].size() + old[1].size()) / 1024
              << " KiB took " << saveMs << " ms; " << interrupted << " of 50 saves were killed before they ended"
              << "; after the kills the slot held the old replay " << sawOld << " times, the new " << sawNew
              << " times\n";
}

}  // namespace
