/*
 * Opens joysticks on demand and hands out plain pointers to them, reaching SDL only through the
 * driver. getJoystick first has the driver initialise the joystick subsystem if needed, then opens
 * the number and keeps the outcome in its slot. Later requests for that number are answered from
 * the slot.
 */
#include "input/joystick.h"

#include <SDL.h>

#include <iostream>

namespace MSDL {

namespace {

class SdlJoystick : public Joystick {
public:
    explicit SdlJoystick(SDL_Joystick* handle) : handle(handle) {}
    ~SdlJoystick() override {
        // SDL_Quit already released the joystick table; closing then would
        // walk freed memory.
        if (SDL_WasInit(SDL_INIT_JOYSTICK) != 0)
            SDL_JoystickClose(handle);
    }
    int getAxis(int index) override { return SDL_JoystickGetAxis(handle, index); }
    int getButton(int index) override { return SDL_JoystickGetButton(handle, index); }

private:
    SDL_Joystick* handle;  // owned
};

class SdlJoystickDriver : public JoystickDriver {
public:
    bool isInitialised() override { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0; }
    void initialise() override { SDL_InitSubSystem(SDL_INIT_JOYSTICK); }
    std::unique_ptr<Joystick> open(int n) override {
        SDL_Joystick* handle = SDL_JoystickOpen(n);
        // A wrapper around a null handle would itself be non-null, and getJoystick would take the
        // failure for a success.
        if (handle == nullptr)
            return nullptr;
        return std::make_unique<SdlJoystick>(handle);
    }
};

}  // namespace

std::unique_ptr<JoystickDriver> makeSdlJoystickDriver() {
    return std::make_unique<SdlJoystickDriver>();
}

JoystickMgr::JoystickMgr(std::unique_ptr<JoystickDriver> driver, std::ostream* log)
    : driver(std::move(driver)), log(log != nullptr ? log : &std::cout) {}

JoystickMgr::~JoystickMgr() = default;

Joystick* JoystickMgr::getJoystick(int n) {
    // Must precede the cast: -1 would become the largest size_t, and index + 1 would wrap to 0.
    if (n < 0)
        return nullptr;
    if (!driver->isInitialised()) {
        driver->initialise();
        *log << "joystick inited." << std::endl;
    }
    const auto index = static_cast<std::size_t>(n);
    // Asking for joystick 2 first makes three slots, with 0 and 1 still untried. Growing moves the
    // slots but not the Joystick objects, so pointers handed out earlier stay valid.
    if (slots.size() <= index)
        slots.resize(index + 1);
    Slot& slot = slots[index];
    if (!slot.tried) {
        slot.tried = true;
        slot.joystick = driver->open(n);
        *log << (slot.joystick != nullptr ? "success open joystick " : "failed open joystick ") << n
             << std::endl;
    }
    return slot.joystick.get();
}

}  // namespace MSDL
