/*
 * Turns the program's arguments into a null-terminated argv for runTorvex, after redirecting the
 * standard streams and entering the game folder.
 */
#include <SDL/SDL.h>  // on Windows, makes this main the one SDLmain calls

#include <string>
#include <vector>

#include "driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = programArguments(argc, argv);
    redirectStandardStreams();
    enterGameFolder();
    // These point into the strings of arguments, which must stay unchanged until runTorvex
    // returns.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return runTorvex(static_cast<int>(arguments.size()), pointers.data());
}
