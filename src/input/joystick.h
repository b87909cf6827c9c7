#pragma once
// Joysticks opened once per run. The game owns the manager and hands it to the
// key configuration; the manager owns every handle, and the button sources
// keep plain pointers to them, so the manager must outlive the player's input
// (and be destroyed before SDL_Quit).

#include <iosfwd>
#include <memory>
#include <vector>

namespace MSDL {

// One opened joystick. Reads go to the device's state as of the latest SDL
// event pump; nothing is cached.
class Joystick {
public:
    virtual ~Joystick() = default;
    virtual int getAxis(int index) = 0;    // -32768 to 32767
    virtual int getButton(int index) = 0;  // SDL's raw state, 1 when held
};

// How the manager reaches the devices: SDL in the game, a stand-in in tests.
class JoystickDriver {
public:
    virtual ~JoystickDriver() = default;
    virtual bool isInitialised() = 0;
    virtual void initialise() = 0;
    // Null when joystick n is absent or cannot be opened.
    virtual std::unique_ptr<Joystick> open(int n) = 0;
};

std::unique_ptr<JoystickDriver> makeSdlJoystickDriver();

// Every joystick number is tried at most once per run: a failed attempt is
// remembered, so an absent joystick neither costs a retry nor repeats its log
// line on every lookup.
class JoystickMgr {
public:
    // log (not owned, must outlive the manager) receives the progress lines.
    explicit JoystickMgr(std::unique_ptr<JoystickDriver> driver = makeSdlJoystickDriver(),
                         std::ostream* log = nullptr);
    ~JoystickMgr();
    JoystickMgr(const JoystickMgr&) = delete;
    JoystickMgr& operator=(const JoystickMgr&) = delete;

    // Joystick n, opened on the first request; null when that attempt failed.
    // The handle stays owned by the manager.
    Joystick* getJoystick(int n);

private:
    struct Slot {
        bool tried = false;
        std::unique_ptr<Joystick> joystick;  // null after a failed attempt
    };

    std::unique_ptr<JoystickDriver> driver;
    std::ostream* log;  // not owned; standard output unless given
    std::vector<Slot> slots;
};

}  // namespace MSDL
