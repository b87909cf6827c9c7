#include "driver.h"
#include "platform.h"

int main(int argc, char** argv) {
    enterProgramFolder();
    return runTorvex(argc, argv);
}
