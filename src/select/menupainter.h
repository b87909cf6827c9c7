#pragma once
// The drawing every menu screen shares: glow text (with its English gloss
// hidden unless wanted), glow frames, lists of lines, the word-wrapping text
// box of the side panels, the logo, and the list widget that moves a red
// cursor over a list and reports one input event per call. The base of
// Select; screens written later draw with the same operations.

#include <SDL/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/surface.h"
#include "select/menus.h"
#include "util/vector2.h"

class Conf;
class GameControl;
class Screen;
namespace MSDL {
class InputBase;
class InputState;
}

// The screens of the menus; every value is used.
enum SelectState : std::int32_t {
    Title = 0,
    ModeMenu = 1,
    PatternMenu = 2,
    PatternDetails = 3,
    GroupMenu = 4,
    GroupPatternMenu = 5,
    ConfigMenu = 6,
    ReplayMenu = 7,
    PlayReplay = 8,
    StartGame = 9,
    Restart = 10,
    Quit = 11,
};

// What one call of listMenu saw.
enum ListResult : std::int32_t { Up = 0, Down = 1, Right = 2, Left = 3, Confirm = 4, Cancel = 5, Abort = 6 };

// How long a key must stay down before it repeats, in milliseconds. A
// person's tap lasts up to about a quarter of a second; anything shorter
// than this moves once.
constexpr Uint32 kRepeatDelay = 350;
// The pause after a fresh press before the next poll, in milliseconds.
constexpr Uint32 kGuardPause = 100;

// The text as drawn with the English glosses off: cut at its first "(".
// Shift-JIS second bytes never take that value, so the cut cannot split a
// character.
std::string withoutGloss(const std::string& text);

// The text as drawn: without its gloss when English is off; with it on,
// whole but for empty glosses ("ノーマル()"), which say nothing in either
// language.
std::string shownText(const std::string& text, bool english);

// The text box's lines: pieces of at most bytesPerLine bytes, a piece that
// would end inside a double-byte character giving its last byte to the next.
// Characters begin where the font says they do.
std::vector<std::string> splitTextBoxLines(const std::string& text, std::size_t bytesPerLine);

// One copy of a shape in the dim halo: its offset and its ring (1 innermost).
struct HaloCopy {
    int dx;
    int dy;
    int ring;
};

// The halo's copies in drawing order, outer rings first so the inner ones
// overwrite them: a diamond of radius three around the shape, without its two
// points straight above and below.
constexpr std::size_t kHaloCopyCount = 22;
const std::array<HaloCopy, kHaloCopyCount>& haloCopies();

// Ring i's colour: each channel times (6 - i) tenths, truncated.
SDL_Color haloColour(const SDL_Color& colour, int ring);

class MenuPainter {
public:
    // screen, conf and game are the game's and the driver's (not owned);
    // input may be null for a painter that never runs a list (the start-up
    // settings apply).
    MenuPainter(Screen& screen, Conf& conf, GameControl& game, MSDL::InputBase* input);
    virtual ~MenuPainter();
    MenuPainter(const MenuPainter&) = delete;
    MenuPainter& operator=(const MenuPainter&) = delete;

    // "bmp/" + skin + "/logo.bmp"; raises its path + " not found".
    void loadLogo();
    void drawLogo();

    int linesHeight(int spacing, int n) const;
    int linesWidth(const std::vector<std::string>& texts) const;

    void drawGlowFrame(int x, int y, int width, int height, const SDL_Color& colour);
    // target null means the screen.
    void drawGlowText(const std::string& text, const Vector2& position, const SDL_Color& colour,
                      Surface* target = nullptr);
    // Lines first .. first + min(count, size) - 1 in white, spacing apart.
    void drawLines(const std::vector<std::string>& texts, const Vector2& position, int spacing, std::size_t count,
                   std::size_t first);
    void drawPanels();
    void drawTextBox(const Rect& rect, const std::string& text, std::size_t bytesPerLine);

    // Waits for one input event on a non-empty list and acts on it. cursor
    // and top (first visible row) are updated in place.
    // dimmed, when given, marks the rows drawn grey instead of white.
    ListResult listMenu(const std::vector<std::string>& items, const Vector2& position, int spacing, int& cursor,
                        unsigned& top, int visible, const std::vector<bool>* dimmed = nullptr);

    // Every drawing of the menus goes to the whole frame buffer.
    void clearScreen();

protected:
    // Waits for one input event as the lists do: a 100 ms guard pause unless
    // the last event was found by the first poll of its wait, then a poll
    // every 50 ms. A fresh press is an event at once; a key still held is one
    // again only once it has been down kRepeatDelay, and then at every poll.
    // None when the window was closed.
    std::unique_ptr<MSDL::InputState> waitForInput(KeyRepeat& repeat);

    // Where the list widget sends the menus on button 2 (Restart) or a
    // closed window (Quit).
    virtual void abortTo(SelectState state) = 0;

    Screen& screen;                 // not owned
    Conf& conf;                     // not owned: the driver's shell settings
    GameControl& game;              // not owned: the game, as the menus may use it
    MSDL::InputBase* input;         // not owned; the game's
    std::unique_ptr<Surface> logo;
    // Shared by every list of these menus, and handed on to the next round
    // with MenusMemory: the lists' key repeat, and the first visible row of
    // the long lists drawn with 99 visible rows.
    KeyRepeat listRepeat;
    unsigned menuScrollRow = 0;

private:
    void scrollListArea(int x0, int y0, int width, int spacing, int visible, bool up);
};
