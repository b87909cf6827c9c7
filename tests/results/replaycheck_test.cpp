// What a saved replay's files must agree on before it is played: a table of
// damaged and mismatched slots, each refused, and the same checks on a
// replay saved without a manifest.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>

#include "stores/conf.h"
#include "game.h"
#include "world/replay.h"
#include "stores/replayslot.h"
#include "select/fixture.h"

using testing_support::MenuHarness;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

const std::pair<std::string, std::string> kSprayAction{"bosses.d/main.act", "Commands Random\nspray.xml\n"};

// A game of the given length (the ship stays put), saved under slot.
void playAndSave(MenuHarness& h, int turns, const std::string& slot) {
    h.game.play.replayPlayback = false;
    h.game.game->setClock(&h.game.clock);  // a game's waits are no menu presses
    h.game.newGame();
    h.game.turns(turns);
    h.game.game->setScoreForTesting(turns / 60);
    ASSERT_TRUE(h.game.game->saveReplay(slot, h.select->settings));
}

// part("3", "rnd.dat") gives "replay/3-rnd.dat", the same prefix that checkReplaySlot and
// startReplay are given.
std::string part(const std::string& slot, const char* suffix) { return "replay/" + slot + "-" + suffix; }

// The slot's check, and how far it raised the process's peak memory
// (ru_maxrss is in KB): a part read whole shows there.
ReplaySlotCheck checkMeasured(const std::string& prefix, long& grewKb) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    ReplaySlotCheck check = checkReplaySlot(prefix);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    grewKb = after.ru_maxrss - before.ru_maxrss;
    return check;
}

void replacePart(const std::string& slot, const char* suffix, const std::function<std::string(std::string)>& change) {
    writeFile(part(slot, suffix), change(readFile(part(slot, suffix))));
}

// Slot 4 must have been saved first; it is only read, so it can serve one case after another.
void copyPart(const char* suffix) { writeFile(part("3", suffix), readFile(part("4", suffix))); }

struct Damage {
    const char* what;
    // Runs only after the slot has been saved afresh, so building a table touches no file.
    std::function<void()> apply;
};

std::vector<Damage> damages() {
    // Expects at least n bytes: with fewer the subtraction wraps round, substr returns the whole
    // text and nothing is damaged.
    auto cut = [](std::size_t n) { return [n](std::string s) { return s.substr(0, s.size() - n); }; };
    auto becomes = [](const std::string& text) { return [text](std::string) { return text; }; };
    // Keeps the length, so the size of the file gives nothing away. The mask grows with the
    // position and wraps at 256: byte 0 is changed with 0x5A, byte 1 with 0x5B, and byte 166 meets
    // a zero and stays as it was.
    auto garbage = [](std::string s) {
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<char>(s[i] ^ (0x5A + i));
        return s;
    };
    // The entries capture by copy because cut, becomes and garbage are gone once the list is
    // returned. A random number takes four bytes, so cut(4) removes a whole one and cut(2) leaves
    // half of one.
    std::vector<Damage> list = {
        {"input cut short", [=] { replacePart("3", "input.dat", cut(1)); }},
        {"input emptied", [=] { replacePart("3", "input.dat", becomes("")); }},
        {"input garbage", [=] { replacePart("3", "input.dat", garbage); }},
        {"random numbers one short", [=] { replacePart("3", "rnd.dat", cut(4)); }},
        {"random numbers cut inside one", [=] { replacePart("3", "rnd.dat", cut(2)); }},
        {"random numbers garbage", [=] { replacePart("3", "rnd.dat", garbage); }},
        {"input and random numbers swapped",
         [] {
             // Kept in memory because the next line overwrites the file; otherwise both parts
             // would end up holding the random numbers.
             const std::string input = readFile(part("3", "input.dat"));
             writeFile(part("3", "input.dat"), readFile(part("3", "rnd.dat")));
             writeFile(part("3", "rnd.dat"), input);
         }},
        {"input from another replay", [] { copyPart("input.dat"); }},
        {"random numbers from another replay", [] { copyPart("rnd.dat"); }},
        {"name from another replay", [] { copyPart("name.dat"); }},
        {"settings from another replay", [] { copyPart("conf.dat"); }},
        {"manifest from another replay", [] { copyPart("manifest.dat"); }},
        {"maximum 1", [=] { replacePart("3", "rndmax.dat", becomes("1")); }},
        {"maximum garbage", [=] { replacePart("3", "rndmax.dat", becomes("x1")); }},
        {"pattern count changed", [=] { replacePart("3", "bullets.dat", becomes("99")); }},
        {"manifest cut short", [=] { replacePart("3", "manifest.dat", cut(10)); }},
        {"manifest garbage", [=] { replacePart("3", "manifest.dat", garbage); }},
    };
    // One more case for each part, with that file missing; its suffix doubles as the case's name.
    for (const char* suffix : kReplayParts)
        list.push_back({suffix, [suffix] { std::filesystem::remove(part("3", suffix)); }});
    return list;
}

// Slot 3 and slot 4 hold two different games; each case damages slot 3.
TEST(ReplayCheck, EveryDamagedOrMismatchedSlotIsRefused) {
    MenuHarness h("check_damaged", {kSprayAction, testing_support::kSpray});
    h.select->loadSettings();
    h.select->settings["level"] = "77";
    playAndSave(h, 200, "4");
    h.select->settings["level"] = "50";
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.what);
        playAndSave(h, 150, "3");
        ASSERT_TRUE(checkReplaySlot("replay/3").playable);
        d.apply();
        const ReplaySlotCheck check = checkReplaySlot("replay/3");
        EXPECT_FALSE(check.playable);
        EXPECT_EQ(0u, check.problem.find("replay/3-")) << check.problem;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(h.select->startReplay("replay/3"));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find("warn: " + check.problem)) << log;
        EXPECT_EQ(PatternDetails, h.select->state);
        EXPECT_FALSE(h.select->nextGame().replayPlayback);
    }
}

// Without a manifest (the builds before it) the files cannot be told to
// belong together, but a slot whose numbers could only be guessed at is
// still refused, and a whole one plays.
TEST(ReplayCheck, ASlotWithoutAManifestIsCheckedForWhatItsFilesSay) {
    MenuHarness h("check_old", {kSprayAction, testing_support::kSpray});
    h.select->loadSettings();
    const std::vector<Damage> cases = {
        {"whole", [] {}},
        {"maximum 1", [] { writeFile(part("3", "rndmax.dat"), "1"); }},
        {"maximum empty", [] { writeFile(part("3", "rndmax.dat"), ""); }},
        {"random numbers cut inside one",
         [] {
             const std::string rnd = readFile(part("3", "rnd.dat"));
             writeFile(part("3", "rnd.dat"), rnd.substr(0, rnd.size() - 1));
         }},
        {"pattern count garbage", [] { writeFile(part("3", "bullets.dat"), "many"); }},
        {"name without a result", [] { writeFile(part("3", "name.dat"), "ノーマル()"); }},
        {"no input", [] { std::filesystem::remove(part("3", "input.dat")); }},
        {"no random numbers", [] { std::filesystem::remove(part("3", "rnd.dat")); }},
        {"no settings", [] { std::filesystem::remove(part("3", "conf.dat")); }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        playAndSave(h, 150, "3");
        ASSERT_TRUE(std::filesystem::remove(part("3", "manifest.dat")));
        d.apply();
        const bool whole = std::string(d.what) == "whole";
        const ReplaySlotCheck check = checkReplaySlot("replay/3");
        EXPECT_EQ(whole, check.playable) << check.problem;
        EXPECT_FALSE(check.played.has_value());
        testing::internal::CaptureStderr();
        EXPECT_EQ(whole, h.select->startReplay("replay/3"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(whole, h.select->nextGame().replayPlayback);
    }
}

// A part that is no plain file, or larger than the largest game the record
// allows, makes the slot damaged before a byte of it is read: a sparse 3 GB
// input file once held 3 GB of memory while the list was drawn.
TEST(ReplayCheck, APartThatIsNoPlainFileOrTooLargeIsDamagedUnread) {
    MenuHarness h("check_not_a_file", {kSprayAction, testing_support::kSpray});
    h.select->loadSettings();
    namespace fs = std::filesystem;
    struct Kind {
        const char* what;
        std::function<void(const std::string&)> make;
        bool plain;
    } kinds[] = {
        {"a pipe", [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)); }, false},
        {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(0, symlink("/dev/zero", p.c_str())); }, false},
        {"a folder", [](const std::string& p) { ASSERT_TRUE(fs::create_directory(p)); }, false},
        {"a sparse 3 GB file", [](const std::string& p) { fs::resize_file(p, std::uintmax_t{3} << 30); }, true},
    };
    std::vector<const char*> parts(kReplayParts.begin(), kReplayParts.end());
    parts.push_back("manifest.dat");
    for (const char* suffix : parts) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(suffix) + " as " + kind.what);
            playAndSave(h, 150, "3");
            ASSERT_TRUE(checkReplaySlot("replay/3").playable);
            if (!kind.plain)
                fs::remove(part("3", suffix));
            kind.make(part("3", suffix));
            long grewKb = 0;
            const ReplaySlotCheck check = checkMeasured("replay/3", grewKb);
            EXPECT_TRUE(check.present);
            EXPECT_FALSE(check.playable);
            EXPECT_EQ(0u, check.problem.find(part("3", suffix) + ": the file is ")) << check.problem;
            // Nothing near the file's size was ever held.
            EXPECT_LT(grewKb, 64 * 1024);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(h.select->startReplay("replay/3"));
            EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("warn: " + check.problem));
            fs::remove_all(part("3", suffix));
        }
    }
}

// A part as large as a game can make it, but of another size than the
// manifest says, is told from its size alone: a list of such slots would
// otherwise read each whole.
TEST(ReplayCheck, APartOfAnotherSizeThanTheManifestSaysIsDamagedUnread) {
    MenuHarness h("check_other_size", {kSprayAction, testing_support::kSpray});
    h.select->loadSettings();
    namespace fs = std::filesystem;
    for (std::size_t i = 0; i < 2; ++i) {
        const char* suffix = kReplayParts[i];  // the inputs and the random numbers, the two that grow
        SCOPED_TRACE(suffix);
        playAndSave(h, 150, "3");
        fs::resize_file(part("3", suffix), ReplayRecord::kMaxFileBytes[i]);
        long grewKb = 0;
        const ReplaySlotCheck check = checkMeasured("replay/3", grewKb);
        EXPECT_FALSE(check.playable);
        EXPECT_EQ(part("3", suffix) + ": does not belong to this replay", check.problem);
        EXPECT_LT(grewKb, 16 * 1024);
        fs::remove(part("3", suffix));
    }
}

// The list shows a title's first line, cut to what a row can show at a
// character's end, with the result from the line after it.
TEST(ReplayCheck, AMegabyteTitleIsListedByItsFirstLineCut) {
    MenuHarness h("check_long_title", {kSprayAction, testing_support::kSpray});
    h.select->loadSettings();
    playAndSave(h, 150, "4");
    const ReplaySlotCheck saved = checkReplaySlot("replay/4");
    ASSERT_TRUE(saved.playable && saved.played);
    std::array<std::string, kReplayPartCount> contents;
    for (std::size_t i = 0; i < kReplayPartCount; ++i)
        contents[i] = readFile(part("4", kReplayParts[i]));
    // "ソ" is two bytes; 199 blanks before the run put one across the cut.
    const std::string title = std::string(199, ' ') + [] {
        std::string run;
        while (run.size() < std::size_t{1} << 20)
            run += "\x83\x5C";
        return run;
    }();
    contents[4] = title + "\r\n12Sec";
    ASSERT_TRUE(writeReplaySlot("replay/5", contents, *saved.played));
    const ReplaySlotCheck check = checkReplaySlot("replay/5");
    EXPECT_TRUE(check.playable) << check.problem;
    EXPECT_EQ(std::string(199, ' '), check.title);
    EXPECT_EQ("12Sec", check.result);
    EXPECT_EQ(saved.result, checkReplaySlot("replay/4").result);
}

}  // namespace
