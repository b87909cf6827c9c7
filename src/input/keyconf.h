#pragma once
// The player's controls come from "save/key.conf" rather than the program:
// keyboard keys, joystick buttons and joystick axes bound to the four
// directions of one pad and to buttons 0 to 4.

#include "input/input.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace MSDL {

// Builds the player's input from fileName. A missing file gives an input with
// an empty pad and no buttons, after one line on log (standard error unless
// given; not owned). Malformed words throw MSDL::Error. Joystick words ask
// JoystickMgr, which must exist by then.
std::unique_ptr<Input> loadKeyConfiguration(const std::string& fileName, std::ostream* log = nullptr);

// One source from its word: "KEY_" + key name, "JOY_"/"JOY1_" (joystick 0) or
// "JOY2_" (joystick 1) + a button digit or UP, RIGHT, DOWN, LEFT. Null when
// the word names a joystick that is not available; throws MSDL::Error for a
// malformed word.
std::unique_ptr<ButtonInput> generateButtonInputFromString(const std::string& word);

}  // namespace MSDL
