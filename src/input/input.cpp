/*
 * Answers what is held by asking downwards on every read: Input asks its pads and button sources,
 * and these ask SDL's key table or a Joystick. Directions are joined bit by bit, while a button
 * needs just one held source. InputState breaks this chain: it reads its source once, when it is
 * built, and then answers from its own copy.
 */
#include "input/input.h"

#include "input/joystick.h"
#include "util/error.h"

#include <SDL.h>

#include <algorithm>

namespace MSDL {

InputBase::~InputBase() = default;

ButtonMap InputBase::getButtons() {
    ButtonMap result;
    for (int button : buttonNumbers)
        result[button] = isPressed(button);
    return result;
}

// Opposite directions held together still give a nonzero axis, so they count as pressed although
// they move nothing.
bool InputBase::isAnyPressed() {
    return getAxis() != NONE || isAnyButtonPressed();
}

bool InputBase::isAnyButtonPressed() {
    const ButtonMap all = getButtons();
    return std::any_of(all.begin(), all.end(), [](const auto& entry) { return entry.second; });
}

ButtonInput::~ButtonInput() = default;

// A code beyond SDL's table (a byte the key file made up) is simply never held.
bool KeyButtonInput::isPressed() {
    int count = 0;
    const Uint8* keys = SDL_GetKeyState(&count);
    return key >= 0 && key < count && keys[key] != 0;
}

bool JoystickButtonInput::isPressed() {
    return joystick->getButton(button) == 1;
}

// The first direction bit in the order RIGHT, LEFT, UP, DOWN decides which
// test is made, so a source carries one direction only.
bool JoystickAxisButtonInput::isPressed() {
    if ((direction & RIGHT) != 0)
        return joystick->getAxis(0) > threshold;
    if ((direction & LEFT) != 0)
        return joystick->getAxis(0) < -threshold;
    // The vertical axis grows downwards, so up is the negative side; the comparison is strict:
    // -8193 counts as pressed, -8192 does not.
    if ((direction & UP) != 0)
        return joystick->getAxis(1) < -threshold;
    if ((direction & DOWN) != 0)
        return joystick->getAxis(1) > threshold;
    return false;
}

AxisInput::~AxisInput() = default;

namespace {

// The order gives the index into ButtonAxisInput's sources, both when a source is added and when
// the pad is read.
constexpr Axis padDirections[4] = {UP, RIGHT, DOWN, LEFT};

bool anyPressed(const std::vector<std::unique_ptr<ButtonInput>>& sources) {
    return std::any_of(sources.begin(), sources.end(),
                       [](const auto& source) { return source->isPressed(); });
}

}  // namespace

void ButtonAxisInput::addButtonInput(Axis direction, std::unique_ptr<ButtonInput> source) {
    // Only a single direction is found here; a diagonal such as UPRIGHT throws, and a source for
    // it would have no slot.
    const auto* found = std::find(std::begin(padDirections), std::end(padDirections), direction);
    if (found == std::end(padDirections))
        throw Error("ButtonAxisInput: not a pad direction");
    sources[found - std::begin(padDirections)].push_back(std::move(source));
}

Axis ButtonAxisInput::getAxis() {
    Axis axis = NONE;
    for (std::size_t i = 0; i < 4; ++i)
        if (anyPressed(sources[i]))
            axis |= padDirections[i];
    return axis;
}

ButtonAxisInput::~ButtonAxisInput() = default;

void Input::addAxisInput(std::unique_ptr<AxisInput> pad) {
    pads.push_back(std::move(pad));
}

void Input::addButtonInput(int button, std::unique_ptr<ButtonInput> source) {
    buttons.emplace(button, std::move(source));
}

Axis Input::getAxis() {
    Axis axis = NONE;
    for (const auto& pad : pads)
        axis |= pad->getAxis();
    return axis;
}

bool Input::isPressed(int button) {
    // An unbound number gives an empty range, for which any_of returns false.
    const auto [first, last] = buttons.equal_range(button);
    return std::any_of(first, last, [](const auto& entry) { return entry.second->isPressed(); });
}

ButtonMap Input::getButtons() {
    ButtonMap result;
    // upper_bound jumps past the other sources of the same number: with two sources for button 0
    // and one for button 1, the loop runs twice, not three times.
    for (auto it = buttons.begin(); it != buttons.end(); it = buttons.upper_bound(it->first))
        result[it->first] = isPressed(it->first);
    return result;
}

InputState::InputState(InputBase& source) : axis(source.getAxis()), pressed(source.getButtons()) {}

Axis InputState::getAxis() {
    return axis;
}

// Uses find because operator[] would add an entry for an unbound number, which getButtons would
// then report.
bool InputState::isPressed(int button) {
    const auto found = pressed.find(button);
    return found != pressed.end() && found->second;
}

ButtonMap InputState::getButtons() {
    return pressed;
}

}  // namespace MSDL
