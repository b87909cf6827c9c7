#pragma once
// Stand-in for the input library until its branch lands: the operations the
// game needs of the player's input.
#include "util/singleton.h"
namespace MSDL {
class InputBase {
public:
    virtual ~InputBase() = default;
    virtual int getAxis() = 0;
    virtual bool isPressed(int button) = 0;
    virtual bool isAnyButtonPressed() = 0;
};
class JoystickMgr : public Singleton<JoystickMgr> {};
}  // namespace MSDL
