#pragma once
// Where the game's time comes from. The turn loop only asks this, so a test
// can run whole games against a clock it advances itself, with no real
// waiting and the same result on any machine.

#include <SDL/SDL.h>

class Clock {
public:
    virtual ~Clock() = default;
    virtual Uint32 ticks() = 0;          // milliseconds since start
    virtual void delay(Uint32 ms) = 0;   // wait that long
};

class SdlClock : public Clock {
public:
    Uint32 ticks() override { return SDL_GetTicks(); }
    void delay(Uint32 ms) override { SDL_Delay(ms); }
};

// Time that passes only by waiting: every delay moves it on, so a turn never
// waits for real and never runs late. Tests and benchmarks run games on it.
class ManualClock : public Clock {
public:
    Uint32 ticks() override { return now; }
    void delay(Uint32 ms) override { now += ms; }
    Uint32 now = 1000;
};
