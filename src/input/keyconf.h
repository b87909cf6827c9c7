#pragma once
// The player's controls come from "save/key.conf" rather than the program:
// keyboard keys, joystick buttons and joystick axes bound to the four
// directions of one pad and to buttons 0 to 4.

#include "input/input.h"
#include "util/confmap.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace MSDL {

class JoystickMgr;

// Builds the player's input from fileName. A direction or button the file
// binds nothing to (an empty, missing or unreadable file binds nothing at
// all) gets the shipped keys, after one line on log (standard error unless
// given; not owned) naming them; lines that do not read are named on
// another. Malformed words throw MSDL::Error naming the file and the line.
// Joystick words ask joysticks for their device; it must outlive the input.
std::unique_ptr<Input> loadKeyConfiguration(const std::string& fileName, JoystickMgr& joysticks,
                                            std::ostream* log = nullptr);

// The bindings of the "save/key.conf" the game ships, key by key.
ConfMap shippedKeyConfiguration();

// One source from its word: "KEY_" + key name, "JOY_"/"JOY1_" (joystick 0) or
// "JOY2_" (joystick 1) + a button digit or UP, RIGHT, DOWN, LEFT. Null when
// the word names a joystick that joysticks does not have; throws MSDL::Error
// for a malformed word.
std::unique_ptr<ButtonInput> generateButtonInputFromString(const std::string& word, JoystickMgr& joysticks);

}  // namespace MSDL
