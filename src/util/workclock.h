#pragma once
// A coarse guard on how long a piece of work runs, for the one place where
// counting steps cannot bound the time: a script's single instruction may
// cost milliseconds. It never decides anything a replay sees unless the
// work has already run far past what any honest script needs.
//
// The coarse clock (a few milliseconds' resolution, a few nanoseconds to
// read) is read at every check; the CPU time of the thread doing the work,
// which is dear to read, only once the coarse clock says the limit may have
// passed. So a game paused by the system is not taken for a script that
// works, and games on other threads never spend this one's allowance.

class WorkClock {
public:
    explicit WorkClock(double limitSeconds) : limit(limitSeconds) {}

    void start();
    // True once the work since start() has used more CPU time than the limit.
    bool spent() {
        return coarseMillis() >= nextLook && spentSlowly();
    }

    static long long coarseMillis();
    static double cpuSeconds();  // of the calling thread

private:
    bool spentSlowly();

    double limit;
    double cpuAtStart = 0.0;
    long long nextLook = 0;  // coarse milliseconds
};
