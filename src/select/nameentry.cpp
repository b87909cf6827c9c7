// Asking for the player's name.
#include "input/buttons.h"
#include "input/input.h"
#include "media/screen.h"
#include "select/gamecontrol.h"
#include "select/select.h"
#include "stores/playernames.h"

// One input event per round, waited for like the lists wait, with a poll
// count of its own. The letters are drawn with plain text so that a cell can
// be cleared by its 8 x 12 pixels.
void Select::nameEntry() {
    drawGlowText("名前を入力してください enter your name", Vector2(10, 250), Colors::white);
    drawGlowText("上下左右で入力して、Aボタンで決定です", Vector2(30, 350), Colors::white);
    drawGlowText("you can use arrow key and z key or joystick", Vector2(30, 370), Colors::white);
    NameCells cells;
    // Worked out anew at each call, so the same expression means the old cell before a move and
    // the new one after it: cell 3 lies at x = 224.
    auto cellAt = [&cells] { return Vector2(200 + 8 * cells.cell, 300); };
    auto letter = [&cells] { return std::string(1, kNameAlphabet[cells.letter]); };
    screen.drawText("_", Vector2(200, 304), Colors::red);
    // Starts with nothing held, so a key still down from the screen before counts as a fresh press
    // here, after one guard pause.
    KeyRepeat repeat;
    for (;;) {
        screen.flip();
        const std::unique_ptr<MSDL::InputState> seen = waitForInput(repeat);
        if (seen == nullptr) {
            state = Quit;
            return;
        }
        const MSDL::Axis axis = seen->getAxis();
        // Up and down win over left and right: a diagonal changes the letter and stays in its
        // cell.
        if ((axis & (MSDL::DOWN | MSDL::UP)) != 0) {
            if ((axis & MSDL::DOWN) != 0)
                cells.nextLetter();
            else
                cells.previousLetter();
            screen.fillRect(Rect(cellAt(), Vector2(8, 12), true), Colors::black);
            screen.drawText(letter(), cellAt(), Colors::red);
        } else if ((axis & (MSDL::RIGHT | MSDL::LEFT)) != 0) {
            // Twenty pixels high, not twelve, to take away the underscore at y = 304 too. This
            // must come before the move, while cellAt still gives the cell being left, whose
            // letter goes back in white.
            screen.fillRect(Rect(cellAt(), Vector2(8, 20), true), Colors::black);
            screen.drawText(letter(), cellAt(), Colors::white);
            if ((axis & MSDL::RIGHT) != 0)
                cells.moveRight();
            else
                cells.moveLeft();
            screen.drawText(letter(), cellAt(), Colors::red);
            screen.drawText("_", Vector2(200 + 8 * cells.cell, 304), Colors::red);
        }
        // Not an else branch: a direction pressed together with confirm is applied first and so
        // counts in the name.
        if (seen->isPressed(MSDL::CONFIRM)) {
            const std::string name = cells.storable();
            // With nothing to store, confirm is ignored and the entry goes on.
            if (!name.empty()) {
                // Set before the save, so the chosen name holds even if the names file cannot be
                // written.
                settings["name"] = name;
                if (!addPlayerName(name))
                    saveFailed("save/names", "名前", "names");
                return;
            }
        }
        // Leaves the name setting as it was.
        if (seen->isPressed(MSDL::BACK) || seen->isPressed(MSDL::CANCEL))
            return;
    }
}
