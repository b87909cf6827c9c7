// The scripts' CPU guard counts the time of the thread doing the work: games
// played side by side on threads each have their own allowance.

#include "util/workclock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Burns the calling thread's CPU until the guard says its limit is spent.
void workUntilSpent(WorkClock& clock) {
    volatile unsigned long long sink = 0;
    while (!clock.spent())
        for (int i = 0; i < 10000; ++i)
            sink = sink + static_cast<unsigned long long>(i);
}

TEST(WorkClock, OtherThreadsWorkIsNotThisThreadsTime) {
    const double before = WorkClock::cpuSeconds();
    std::thread busy([] {
        WorkClock clock(0.2);
        clock.start();
        workUntilSpent(clock);
    });
    busy.join();  // waiting, not working
    EXPECT_LT(WorkClock::cpuSeconds() - before, 0.1);
}

// Two threads' pieces of work, each with the limit: each runs its own
// allowance out, neither ends early on the other's time.
TEST(WorkClock, EachThreadSpendsItsOwnAllowance) {
    double used[2] = {0, 0};
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&used, t] {
            const double start = WorkClock::cpuSeconds();
            WorkClock clock(0.15);
            clock.start();
            workUntilSpent(clock);
            used[t] = WorkClock::cpuSeconds() - start;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (double u : used)
        EXPECT_GE(u, 0.15);
}

}  // namespace
