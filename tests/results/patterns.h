#pragma once
// Patterns the replay tests share.

namespace testing_support {

// A Lua pattern that draws from math.random in all three forms, for its
// own bullets too.
inline const char* const kDiceScript =
    "function top()\n"
    "  if math.random(3) == 1 then\n"
    "    local d = math.random() * 6.283\n"
    "    fire(math.sin(d), math.cos(d), 'wobble', math.random(2, 5))\n"
    "  end\n"
    "end\n"
    "function wobble(n)\n"
    "  if getTurn() % n == 0 then setSpeed(getSpeedX() + math.random(-1, 1) * 0.1, getSpeedY()) end\n"
    "end\n";

}  // namespace testing_support
