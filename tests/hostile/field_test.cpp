// Patterns that fill the field without end, fire bullets that fire
// themselves, or move objects to places no number holds; and replays whose
// random numbers are out of range.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "fixture.h"
#include "game.h"
#include "world/replay.h"

using hostile::Outcome;
using hostile::play;
using hostile::regression;
using hostile::testName;
using testing_support::readFile;

namespace {

// Resident memory of this process in MB.
double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Positions and speeds that are not numbers, or are out of any range:
// the objects leave at the clamp step of the turn that made them (never
// drawn, never piling up), and under UBSan nothing reaches a cast.
TEST(HostileField, ObjectsNowhereOrFarAwayLeaveAtOnce) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
    } cases[] = {
        {"lua fire NaN", "pattern.lua", regression("lua-1.bin")},
        {"bulletml speed NaN", "pattern.xml", regression("lua-1-bulletml-equivalent.xml")},
        {"setSpeed NaN", "pattern.lua", "function top() fire(0, 0, 'b') end\nfunction b() setSpeed(0/0, 0) end\n"},
        {"setPos NaN", "pattern.lua", "function top() fire(0, 0, 'b') end\nfunction b() setPos(0, 0/0) end\n"},
        {"fire infinite", "pattern.lua", "function top() fire(1/0, 0); fire(0, -1/0, 'b') end\nfunction b() end\n"},
        {"setPos far", "pattern.lua", "function top() fire(0, 0, 'b') end\nfunction b() setPos(1e6, -1e300) end\n"},
        {"boss far", "pattern.lua", "function top() setPos(1e12, -1e12) end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = play(testName() + std::to_string(&c - cases), c.file, c.text, 120);
        EXPECT_EQ("", o.error);
        // The ship, the boss and at most one newcomer per kind.
        EXPECT_LE(o.mostObjects, 4u);
    }
}

// Every two turns each bullet splits in two: without the cap the field
// doubles until the machine's memory is gone.
TEST(HostileField, SplittingPatternMeetsTheObjectCap) {
    const std::string split =
        "<?xml version=\"1.0\" ?>\n<bulletml>\n"
        "<action label=\"top\"><fire><speed>0</speed><bullet><actionRef label=\"split\"/></bullet></fire></action>\n"
        "<action label=\"split\"><wait>2</wait>\n"
        "<fire><speed>0</speed><bullet><actionRef label=\"split\"/></bullet></fire>\n"
        "<fire><speed>0</speed><bullet><actionRef label=\"split\"/></bullet></fire>\n"
        "<vanish/></action>\n</bulletml>\n";
    const double before = residentMegabytes();
    Outcome o = play(testName(), "split.xml", split, 40);
    EXPECT_EQ("", o.error);
    // Dying parents still count while their children are made.
    EXPECT_GE(o.mostObjects, World::kMaxObjects / 2);
    EXPECT_LE(o.mostObjects, World::kMaxObjects);
    const std::string warning =
        "warn: " + std::to_string(World::kMaxObjects) + " objects in the field; no more bullets are made\n";
    EXPECT_NE(std::string::npos, o.log.find(warning)) << o.log;
    EXPECT_EQ(o.log.find(warning), o.log.rfind(warning)) << "warned more than once";
    const double grown = residentMegabytes() - before;
    std::printf("resident memory grew by %.0f MB\n", grown);
#ifndef __SANITIZE_ADDRESS__  // its shadow and quarantine say nothing of the game's own
    EXPECT_LT(grown, 300.0);
#endif
}

// A bullet whose first step fires the next one: every turn still ends, each
// taking at most the budget of first steps, and the cap holds the field.
TEST(HostileField, BulletsThatFireThemselvesLetTheTurnEnd) {
    struct Case {
        const char* name;
        const char* file;
        std::string text;
    } cases[] = {
        {"bulletml", "pattern.xml", regression("lua-2-bulletml-equivalent.xml")},
        {"lua", "pattern.lua", regression("lua-2.bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome first = play(testName() + c.name + "1", c.file, c.text, 1);
        EXPECT_EQ("", first.error);
        EXPECT_LE(first.mostObjects, 2 + 1 + World::kFirstStepsPerPass);
        Outcome later = play(testName() + c.name, c.file, c.text, 14);
        EXPECT_EQ("", later.error);
        EXPECT_LE(later.mostObjects, World::kMaxObjects);
    }
}

// The four replay files of a fuzzed reproducer, joined by 0x1E: input,
// randoms, random maximum, catalogue size.
TEST(HostileReplay, RecordedRandomsOutOfRangeStayInRange) {
    struct Case {
        const char* name;
        std::string randoms;
        const char* maximum;
    } cases[] = {
        {"fuzzed", "", ""},
        {"above the maximum", std::string("\xff\xff\xff\x7f", 4), "100"},
        {"negative", std::string("\x00\x00\x00\x80", 4), "100"},
        {"at the maximum", std::string("\x64\x00\x00\x00", 4), "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::GameHarness h(testName() + std::to_string(&c - cases), {}, {},
                                       [](PlaySettings& conf) { conf.replayPlayback = true; });
        std::string pieces[4];
        if (std::string(c.name) == "fuzzed") {
            const std::string joined = regression("replay-1.bin");
            std::size_t at = 0;
            for (int i = 0; i < 4 && at <= joined.size(); ++i) {
                std::size_t cut = std::min(joined.find('\x1e', at), joined.size());
                pieces[i] = joined.substr(at, cut - at);
                at = cut + 1;
            }
        } else {
            pieces[1] = c.randoms;
            pieces[2] = c.maximum;
        }
        const char* names[4] = {"r-input.dat", "r-rnd.dat", "r-rndmax.dat", "r-bullets.dat"};
        for (int i = 0; i < 4; ++i)
            testing_support::writeFile(names[i], pieces[i]);
        h.game->loadReplay("r");
        ReplayRecord& record = h.game->getRecorder();
        for (int draw = 0; draw < 3; ++draw) {
            const double r = record.nextRandom();
            EXPECT_GE(r, 0.0);
            EXPECT_LE(r, 1.0);
            const int n = record.randomInt(100);
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 100);
        }
    }
}

}  // namespace
