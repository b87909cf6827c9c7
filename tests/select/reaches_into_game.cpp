// A menu screen that reaches past GameControl into the game: the build of
// the menus must refuse it (tests/select/CMakeLists.txt).
#include "game.h"
#include "select/select.h"

void Select::titleScreen() { static_cast<Game&>(game).newGame(); }
