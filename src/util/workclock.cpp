/*
 * Holds one thread's work to a limit in two stages: start() notes the CPU time used so far and the
 * earliest coarse time the limit could be reached, and spentSlowly() compares CPU times and moves
 * that moment on. Both must run on the same thread, as each reads the caller's own CPU time.
 */
#include "util/workclock.h"

#ifdef _WIN32
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0600  // GetTickCount64
#endif
#include <windows.h>
#else
#include <time.h>
#endif

long long WorkClock::coarseMillis() {
#ifdef _WIN32
    return static_cast<long long>(GetTickCount64());
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
}

double WorkClock::cpuSeconds() {
#ifdef _WIN32
    FILETIME created, ended, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user))
        return 0.0;
    auto hundredNs = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (hundredNs(kernel) + hundredNs(user)) * 1e-7;
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

void WorkClock::start() {
    cpuAtStart = cpuSeconds();
    nextLook = coarseMillis() + static_cast<long long>(limit * 1000);
}

// The CPU time can only lag the coarse clock, so the next look is due no
// sooner than the CPU time still left.
bool WorkClock::spentSlowly() {
    const double used = cpuSeconds() - cpuAtStart;
    if (used > limit)
        return true;
    // With a limit of 0.5 s and 0.25 s used, the next look is due 251 ms from now; the extra 1
    // keeps a remainder below a millisecond from falling due at once.
    nextLook = coarseMillis() + static_cast<long long>((limit - used) * 1000) + 1;
    return false;
}
