/*
 * Checks that a joystick manager asks its driver for a numbered device at most once, remembers
 * success and failure alike, and logs each outcome a single time. The tests put a counting fake
 * driver behind the manager and read its counters and the log. The last one swaps in the SDL
 * driver and so has to start from a closed joystick subsystem and shut SDL down itself.
 */
#include "input/joystick.h"

#include "fakes.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace {

class JoystickTest : public testinput::InputTest {};

TEST_F(JoystickTest, EachNumberIsTriedOnceAndAFailureIsRemembered) {
    testinput::FakeDriver& fake = attachJoysticks({0});
    EXPECT_EQ(nullptr, manager->getJoystick(3));
    EXPECT_EQ("joystick inited.\nfailed open joystick 3\n", joystickLog.str());
    // Emptied so that the two repeats below can show silence: a remembered failure neither logs
    // again nor raises the count above 1.
    joystickLog.str("");
    EXPECT_EQ(nullptr, manager->getJoystick(3));
    EXPECT_EQ(nullptr, manager->getJoystick(3));
    EXPECT_EQ("", joystickLog.str());
    EXPECT_EQ(1, fake.opens[3]);

    MSDL::Joystick* first = manager->getJoystick(0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(fake.made[0], first);
    EXPECT_EQ(first, manager->getJoystick(0));
    EXPECT_EQ("success open joystick 0\n", joystickLog.str());
    EXPECT_EQ(1, fake.opens[0]);
    // count() looks without inserting, whereas opens[1] would add an entry.
    EXPECT_EQ(0, fake.opens.count(1) + fake.opens.count(2)) << "only asked numbers are opened";
    EXPECT_EQ(nullptr, manager->getJoystick(-1));
}

// Two managers side by side (two games in one process) each open and
// remember their own devices, and say so on their own log.
TEST_F(JoystickTest, TwoManagersKeepTheirOwnDevices) {
    testinput::FakeDriver& mine = attachJoysticks({0});
    auto otherDriver = std::make_unique<testinput::FakeDriver>(std::set<int>{0, 1});
    // Taken before the move below, which leaves otherDriver empty.
    testinput::FakeDriver& theirs = *otherDriver;
    std::ostringstream otherLog;
    MSDL::JoystickMgr other(std::move(otherDriver), &otherLog);

    EXPECT_EQ(mine.made[0], manager->getJoystick(0));
    EXPECT_EQ(theirs.made[0], other.getJoystick(0));
    EXPECT_NE(manager->getJoystick(0), other.getJoystick(0));
    EXPECT_EQ(nullptr, manager->getJoystick(1));
    EXPECT_EQ(theirs.made[1], other.getJoystick(1));
    EXPECT_EQ(1, mine.opens[0]);
    EXPECT_EQ(1, mine.opens[1]);
    EXPECT_EQ(1, theirs.opens[0]);
    EXPECT_EQ("joystick inited.\nsuccess open joystick 0\nfailed open joystick 1\n", joystickLog.str());
    EXPECT_EQ("joystick inited.\nsuccess open joystick 0\nsuccess open joystick 1\n", otherLog.str());
}

// The real driver on a machine without joysticks: SDL opens its subsystem on
// the first request and every lookup after the first stays silent.
TEST_F(JoystickTest, AbsentSdlJoystickFailsOnceAndQuietly) {
    // Closed first, so that the SDL_WasInit check below shows the lookup itself opened the
    // subsystem.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    manager = std::make_unique<MSDL::JoystickMgr>(MSDL::makeSdlJoystickDriver(), &joystickLog);
    const int absent = 3;
    ASSERT_LT(SDL_NumJoysticks(), absent + 1) << "this machine has a fourth joystick";
    EXPECT_EQ(nullptr, manager->getJoystick(absent));
    EXPECT_NE(0u, SDL_WasInit(SDL_INIT_JOYSTICK));
    EXPECT_EQ("joystick inited.\nfailed open joystick 3\n", joystickLog.str());
    joystickLog.str("");
    EXPECT_EQ(nullptr, manager->getJoystick(absent));
    EXPECT_EQ("", joystickLog.str());
    // The manager and its driver go before SDL_Quit shuts down the library they use.
    manager.reset();
    SDL_Quit();
}

}  // namespace
