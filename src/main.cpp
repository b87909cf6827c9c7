#include <SDL/SDL.h>  // on Windows, makes this main the one SDLmain calls

#include "driver.h"
#include "platform.h"

int main(int argc, char** argv) {
    enterProgramFolder();
    return runTorvex(argc, argv);
}
