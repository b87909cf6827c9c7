// Compares the game's own generator with msvcrt's rand() on the system it
// runs on: a Windows game must draw what rand() drew there. Exit status 0
// when every draw matches, 1 with the first difference otherwise.
#include <cstdio>
#include <string>

#include "util/rand_comparison.h"

int main() {
    const std::string difference = rand_comparison::firstDifference();
    if (!difference.empty()) {
        std::printf("%s\n", difference.c_str());
        return 1;
    }
    std::printf("random: ok\n");
    return 0;
}
