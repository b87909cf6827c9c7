// BulletML patterns whose objects each hold what grows with the pattern: a
// reference chain climbed without end, repeats nested in every level of
// one, a bullet of ninety thousand start actions fired by the thousand.
// The object cap bounds how many objects there are, not what each holds;
// these are bounded for each object and for the whole field, counted by the
// engine as the stacks grow, and a field cleared gives all of it back.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bulletml/interpreter.h"
#include "bulletml/workmeter.h"
#include "fixture.h"

using hostile::Outcome;
using hostile::peakResidentMegabytes;
using hostile::play;
using hostile::regression;
using hostile::testName;

namespace {

std::string bulletml(const std::string& body) { return "<?xml version=\"1.0\" ?>\n<bulletml>\n" + body + "\n</bulletml>\n"; }

// The boss fires `bullets` bullets at once, each running "c0": a chain of
// `links` actions, each referring to the next before a wait, so that no
// reference is the last thing its action does. The last link waits `pause`
// turns and begins again: every round nests `links` levels deeper. Each
// link first enters `repeats` nested repeats.
std::string climbingChains(int bullets, int links, int pause, int repeats = 0) {
    std::string text = "<action label=\"top\"><repeat><times>" + std::to_string(bullets) +
                       "</times><action><fire><speed>0</speed><bulletRef label=\"b\"/></fire></action></repeat>"
                       "<wait>100000</wait></action>\n"
                       "<bullet label=\"b\"><action><actionRef label=\"c0\"/><wait>0</wait></action></bullet>\n";
    std::string open, close;
    for (int r = 0; r < repeats; ++r) {
        open += "<repeat><times>2</times><action>";
        close = "</action></repeat>" + close;
    }
    for (int i = 0; i < links; ++i) {
        const bool last = i + 1 == links;
        const std::string next = "c" + std::to_string(last ? 0 : i + 1);
        text += "<action label=\"c" + std::to_string(i) + "\">" + open +
                (last ? "<wait>" + std::to_string(pause) + "</wait>" : std::string()) + "<actionRef label=\"" + next +
                "\"/><wait>0</wait>" + close + "</action>\n";
    }
    return bulletml(text);
}

struct Case {
    const char* name;
    std::string text;
    const char* error;  // a part of the error's text; "" when the pattern plays on
    int turns;
};

const char* const kFieldStacks = "references and repeats not yet returned from take more than 64 MB across the field";

// After each game the field is cleared: every interpreter has given back
// what it held. While it played, the total passed the bound by no more than
// the one growth that met it (a stack grows by at most half again its room,
// and one interpreter holds at most a hundred thousand levels of each).
void playAll(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        const Outcome o = play(testName() + std::to_string(c - begin), "t.xml", c->text, c->turns);
        if (*c->error == '\0')
            EXPECT_EQ("", o.error);
        else
            EXPECT_NE(std::string::npos, o.error.find(c->error)) << "[" << o.error << "]";
        EXPECT_EQ(0, o.stacks.heldBytes);
        EXPECT_LE(o.stacks.mostHeldBytes, kMaxFieldStackBytes + (32LL << 20));
    }
#ifndef __SANITIZE_ADDRESS__  // its shadow and quarantine say nothing of the game's own
    EXPECT_LT(peakResidentMegabytes(), 300);
#endif
}

TEST(MemoryBounds, ReferenceStacksAreBoundedForEachBulletAndTheField) {
    const Case cases[] = {
        {"a thousand bullets, 400 levels a turn", regression("refstack-hoard.xml"), kFieldStacks, 20},
        {"five thousand bullets, 30 levels a turn", climbingChains(5000, 30, 1), kFieldStacks, 40},
        {"twenty bullets, 1000 levels a turn", climbingChains(20, 1000, 1), kFieldStacks, 120},
        {"one bullet, 400 levels a turn", climbingChains(1, 400, 1), "references nest deeper than 100000 levels.", 300},
        {"a thousand bullets that stop at 40 levels", climbingChains(1000, 40, 100000), "", 30},
        {"a thousand bullets, one level every ten turns", climbingChains(1000, 1, 10), "", 60},
    };
    playAll(std::begin(cases), std::end(cases));
}

TEST(MemoryBounds, NestedRepeatsAreBoundedForEachBulletAndTheField) {
    const Case cases[] = {
        {"one bullet, 300 repeats a level", climbingChains(1, 1, 1, 300), "repeats nest deeper than 100000 levels.",
         400},
        {"two thousand bullets, 50 repeats a level", climbingChains(2000, 1, 1, 50), kFieldStacks, 100},
        {"a thousand bullets, 3 repeats a level for 20 levels", climbingChains(1000, 20, 100000, 3), "", 30},
    };
    playAll(std::begin(cases), std::end(cases));
}

// Each bullet runs its element's start actions from the parser's one list:
// a field of bullets of ninety thousand each plays on as one of a few does.
// (Firing reads the element's children, so ten a turn of ninety thousand
// is what one step's work allows.)
TEST(MemoryBounds, StartActionsOfAnyLengthCostABulletNothing) {
    auto manyStarts = [](int count) {
        std::string starts;
        for (int i = 0; i < count; ++i)
            starts += i % 3 == 2 ? "<actionRef label=\"w\"/>" : "<action/>";
        return bulletml("<action label=\"top\"><repeat><times>1000000</times><action><repeat><times>10</times>"
                        "<action><fire><speed>0</speed><bulletRef label=\"b\"/></fire></action></repeat>"
                        "<wait>1</wait></action></repeat></action>\n"
                        "<action label=\"w\"><wait>1</wait></action>\n<bullet label=\"b\">" +
                        starts + "</bullet>");
    };
    const Case cases[] = {
        {"the reproducer", regression("startlist-hoard.xml"), "", 300},
        {"1", manyStarts(1), "", 100},
        {"5", manyStarts(5), "", 100},
        {"1,000", manyStarts(1000), "", 300},
        {"90,000", manyStarts(90000), "", 300},
    };
    playAll(std::begin(cases), std::end(cases));
}

// A boss runs every start action side by side, one interpreter each: a
// document of a hundred thousand held 190 MB and took 116 ms a turn.
TEST(MemoryBounds, StartActionsOfADocumentAreBounded) {
    auto tops = [](int count) {
        std::string actions;
        for (int i = 0; i < count; ++i)
            actions += "<action label=\"top" + std::to_string(i) + "\"><wait>1</wait></action>\n";
        return bulletml(actions);
    };
    const char* const refused = "t.xml:1003: more than 1000 start actions (actions whose label begins with \"top\")";
    const Case cases[] = {
        {"1,000", tops(1000), "", 10},
        {"1,001", tops(1001), refused, 10},
        {"45,000", tops(45000), refused, 10},
    };
    playAll(std::begin(cases), std::end(cases));
}

}  // namespace
