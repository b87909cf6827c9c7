// Memory that runs out inside the game (here: a bullet a Lua script fires,
// whose allocation fails) ends at the error screen with "out of memory",
// never as an abort or "unknown exception.". The program runs in a child
// process, since the error screen then waits for a button for ever.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>

#include "driver.h"
#include "world/enemy.h"
#include "support.h"

namespace {
// Once set, allocations of exactly this size fail: the size of a bullet
// fired by name, which only the game's Lua callback makes here. It is set
// when the game says its pattern is next, so that the start-up is spared.
std::size_t failingSize = 0;

bool failing(std::size_t size) { return failingSize != 0 && size == failingSize; }

// Passes the game's standard output on, and arms the failing allocations
// at the line that says the pattern is next. Unbuffered: it sees every
// character as it is written, and allocates nothing.
class ArmingOutput : public std::streambuf {
public:
    explicit ArmingOutput(std::streambuf* to) : out(to) {}

private:
    int overflow(int c) override {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        std::memmove(tail, tail + 1, sizeof tail - 1);
        tail[sizeof tail - 1] = static_cast<char>(c);
        if (std::memcmp(tail, kCue, sizeof tail) == 0)
            failingSize = sizeof(Enemy);
        return out->sputc(static_cast<char>(c));
    }

    static constexpr char kCue[] = " is next\n";
    std::streambuf* out;  // not owned
    char tail[sizeof kCue - 1] = {};
};
}  // namespace

void* operator new(std::size_t size) {
    if (failing(size))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failing(size))
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

// The replacements above take its memory from malloc, so free gives it back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(OutOfMemory, AllocationFailingInALuaCallbackReachesTheErrorScreen) {
    testing_support::ScratchFolder folder("callback");
    const std::string gameDir = TORVEX_GAME_DIR;
    const std::string layout = "ln -s '" + gameDir + "/fonts' fonts && ln -s '" + gameDir + "/bmp' bmp && cp -r '" +
                               gameDir + "/save' save && mkdir -p bosses.d user replay data && cp '" + gameDir +
                               "/data/groups.dat' '" + gameDir + "/data/bosses.dat' data/";
    ASSERT_EQ(0, std::system(layout.c_str()));
    testing_support::writeFile("pattern.lua", "function top() fire(0, 0, 'child') end\nfunction child() end\n");
    int log[2];
    ASSERT_EQ(0, pipe(log));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(log[1], STDERR_FILENO);
        dup2(log[1], STDOUT_FILENO);
        std::setvbuf(stdout, nullptr, _IONBF, 0);  // the log is read while the child still runs
        close(log[0]);
        ArmingOutput arming(std::cout.rdbuf());
        std::cout.rdbuf(&arming);
        char program[] = "torvex", pattern[] = "pattern.lua";
        char* argv[] = {program, pattern, nullptr};
        _exit(runTorvex(2, argv));
    }
    close(log[1]);
    // Read the log until the dispatch has written its line (or the child ended).
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text.find("out of memory\n") == std::string::npos && text.find("unknown exception.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd p{log[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = read(log[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // Give a wrong ending (an abort after the line) the time to show.
    usleep(500000);
    int status = 0;
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) {
        kill(child, SIGKILL);  // waiting at the error screen
        waitpid(child, &status, 0);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    }
    close(log[0]);
    // The bullet is made once the pattern has started.
    const std::size_t started = text.find("pattern.lua is next\n");
    EXPECT_NE(std::string::npos, started) << text;
    EXPECT_LT(started, text.find("out of memory\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("unknown exception.")) << text;
}

}  // namespace
