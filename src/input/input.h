#pragma once
// What steers the ship and the menus: a direction and numbered buttons, read
// at this moment. Human input, snapshots and the computer players all derive
// from InputBase, so their users never ask SDL directly. Input is polled: each
// read asks the devices again, as of the latest SDL event pump.

#include "input/axis.h"

#include <map>
#include <memory>
#include <vector>

namespace MSDL {

class Joystick;

// Button number -> pressed, in ascending button order.
using ButtonMap = std::map<int, bool>;

class InputBase {
public:
    virtual ~InputBase();
    virtual Axis getAxis() = 0;
    // A number nobody bound reads as not pressed.
    virtual bool isPressed(int button) = 0;
    // A fresh map owned by the caller; by default isPressed(n) for every
    // number of buttonNumbers.
    virtual ButtonMap getButtons();
    // A direction held, or else any button.
    virtual bool isAnyPressed();
    virtual bool isAnyButtonPressed();

protected:
    std::vector<int> buttonNumbers;  // what the default getButtons reports
};

// Hands off: no direction and no button, ever. What steers a ship nobody
// plays (the lab's still ship, a benchmark's field).
class NoInput : public InputBase {
public:
    Axis getAxis() override { return 0; }
    bool isPressed(int) override { return false; }
};

// One on/off signal: a key, a joystick button, a joystick axis pushed aside.
class ButtonInput {
public:
    virtual ~ButtonInput();
    virtual bool isPressed() = 0;
};

class KeyButtonInput : public ButtonInput {
public:
    explicit KeyButtonInput(int key) : key(key) {}
    bool isPressed() override;

private:
    int key;  // SDL 1.2 key code
};

class JoystickButtonInput : public ButtonInput {
public:
    JoystickButtonInput(Joystick* joystick, int button) : joystick(joystick), button(button) {}
    bool isPressed() override;

private:
    Joystick* joystick;  // not owned: JoystickMgr keeps it open
    int button;
};

// Counts as pressed when the stick is pushed beyond a quarter of its range
// (8192) towards the source's direction; axis 0 is horizontal, 1 vertical.
class JoystickAxisButtonInput : public ButtonInput {
public:
    static constexpr int threshold = 8192;

    JoystickAxisButtonInput(Joystick* joystick, Axis direction)
        : joystick(joystick), direction(direction) {}
    bool isPressed() override;

private:
    Joystick* joystick;  // not owned: JoystickMgr keeps it open
    Axis direction;
};

// A direction pad. getAxis is declared before the destructor on purpose:
// that is this class's slot order.
class AxisInput {
public:
    virtual Axis getAxis() = 0;
    virtual ~AxisInput();
};

// A pad made of button sources, any number per direction.
class ButtonAxisInput : public AxisInput {
public:
    // direction is one of UP, RIGHT, DOWN, LEFT.
    void addButtonInput(Axis direction, std::unique_ptr<ButtonInput> source);
    // Opposite directions held together give their "UNKNOWN" combination.
    Axis getAxis() override;
    ~ButtonAxisInput() override;

private:
    // Indexed up, right, down, left.
    std::vector<std::unique_ptr<ButtonInput>> sources[4];
};

// The player's input built from the key configuration. Several sources may
// share one button number; the number is pressed while any of them is.
class Input : public InputBase {
public:
    void addAxisInput(std::unique_ptr<AxisInput> pad);
    void addButtonInput(int button, std::unique_ptr<ButtonInput> source);

    Axis getAxis() override;
    bool isPressed(int button) override;
    // One entry per bound number.
    ButtonMap getButtons() override;

private:
    std::vector<std::unique_ptr<AxisInput>> pads;
    std::multimap<int, std::unique_ptr<ButtonInput>> buttons;
};

// A frozen copy of another input: the menus compare one moment with the next
// without the devices changing underneath.
class InputState : public InputBase {
public:
    explicit InputState(InputBase& source);

    Axis getAxis() override;
    bool isPressed(int button) override;
    ButtonMap getButtons() override;

private:
    Axis axis;
    ButtonMap pressed;
};

}  // namespace MSDL
