#pragma once
// What the five buttons do. "save/key.conf" binds BUTTON_1 to BUTTON_5 to
// them in this order; the replays store whether the first was held, so the
// numbers are fixed.

namespace MSDL {

enum Button : int {
    CONFIRM = 0,    // z: confirm in the menus; held in play, the ship moves slowly
    BACK = 1,       // x: back in the menus
    CANCEL = 2,     // Escape: ends a game, leaves a list, quits after a game
    PAGE_UP = 3,    // a page up in long lists
    PAGE_DOWN = 4,  // a page down in long lists
};

// The ship's slow button is the menus' confirm button.
constexpr Button SLOW = CONFIRM;

}  // namespace MSDL
