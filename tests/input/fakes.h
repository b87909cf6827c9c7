#pragma once
// Stand-ins for the devices: SDL's keyboard array written directly (the
// dummy video driver never touches it between pumps) and joysticks whose
// axes and buttons a test sets.

#include "input/joystick.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace testinput {

inline void setKey(int key, bool held) {
    int count = 0;
    Uint8* keys = SDL_GetKeyState(&count);
    ASSERT_LT(key, count);
    keys[key] = held ? 1 : 0;
}

inline void releaseAllKeys() {
    int count = 0;
    Uint8* keys = SDL_GetKeyState(&count);
    std::memset(keys, 0, static_cast<std::size_t>(count));
}

class FakeJoystick : public MSDL::Joystick {
public:
    int getAxis(int index) override { return axes[index]; }
    int getButton(int index) override { return buttons[index]; }
    std::map<int, int> axes;
    std::map<int, int> buttons;
};

// Opens the joysticks whose numbers it was given; all others are absent.
// The joysticks it made stay reachable through `made` (owned by the manager).
class FakeDriver : public MSDL::JoystickDriver {
public:
    explicit FakeDriver(std::set<int> present) : present(std::move(present)) {}
    bool isInitialised() override { return initialised; }
    void initialise() override { initialised = true; }
    std::unique_ptr<MSDL::Joystick> open(int n) override {
        ++opens[n];
        if (present.count(n) == 0)
            return nullptr;
        auto joystick = std::make_unique<FakeJoystick>();
        made[n] = joystick.get();
        return joystick;
    }

    std::set<int> present;
    bool initialised = false;
    std::map<int, int> opens;            // attempts per number
    std::map<int, FakeJoystick*> made;   // not owned
};

// Keys released before and after each test; a JoystickMgr over a FakeDriver,
// with no joysticks until a test attaches the ones it wants.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        releaseAllKeys();
        attachJoysticks({});
    }
    void TearDown() override {
        releaseAllKeys();
        manager.reset();
    }

    FakeDriver& attachJoysticks(std::set<int> present) {
        auto fake = std::make_unique<FakeDriver>(std::move(present));
        driver = fake.get();
        manager = std::make_unique<MSDL::JoystickMgr>(std::move(fake), &joystickLog);
        return *driver;
    }
    MSDL::JoystickMgr& joysticks() { return *manager; }

    std::ostringstream joystickLog;
    FakeDriver* driver = nullptr;  // not owned: the manager holds it
    std::unique_ptr<MSDL::JoystickMgr> manager;
};

}  // namespace testinput
