/*
 * Takes one singleton type through its life in a fixed order, because the registration outlasts
 * the object: asking too early, creating, creating twice, and creating after destruction. The
 * error text is compared exactly.
 */
#include "util/singleton.h"

#include <gtest/gtest.h>

namespace {

struct Thing : Singleton<Thing> {
    int value = 7;
};

TEST(Singleton, InstanceBeforeCreationAndSecondCreationFail) {
    try {
        // This has to run before the process makes its first Thing, or no error would come.
        Singleton<Thing>::instance();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("util/singleton:13: Singleton is'nt yet.\n\n", e.what());
    }
    auto first = std::make_unique<Thing>();
    EXPECT_EQ(7, Singleton<Thing>::instance()->value);
    try {
        Thing second;
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("util/singleton:28: Singleton is made twice.\n\n", e.what());
    }
    // Destroying the object keeps the registration: a singleton is made once per run.
    first.reset();
    EXPECT_THROW(Thing(), std::runtime_error);
}

TEST(ErrorFunctions, TextNamesSourceAndLine) {
    try {
        raiseErrorUnless(false, "cannot init video\n", "game", 42);
        FAIL();
    } catch (const std::runtime_error& e) {
        // A newline is added after the message, so one that brings its own ends in two.
        EXPECT_STREQ("game:42: cannot init video\n\n", e.what());
    }
    EXPECT_NO_THROW(raiseErrorUnless(true, "x", "game", 1));
}

}  // namespace
