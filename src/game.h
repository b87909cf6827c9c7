#pragma once
// The one game object: owns everything that lives for the whole run (SDL,
// screen, the player's input, font, bullet images) and everything that lives
// for one game. The main function calls init() once, then loops over
// selectGame(), playGame() and newGame().

#include <array>
#include <memory>

#include "clock.h"
#include "util/singleton.h"
#include "util/vector2.h"

class Screen;
class Surface;
struct BitmapFont;
namespace MSDL {
class InputBase;
class JoystickMgr;
}  // namespace MSDL

class Game : public Singleton<Game> {
public:
    Game();
    ~Game() override;

    void init();
    bool selectGame();
    bool playGame();
    void newGame();

    void loadImages();
    void setLayout(bool large);
    Surface& drawingSurface();
    bool hasPlayfieldView() const { return playfieldView != nullptr; }

    void handleEvents();
    void waitForRelease();
    int pollButtons();     // -1 quit, 1 continue, 0 nothing
    int waitForButton();   // -1 quit, 0 continue

    Screen* getScreen() const { return screen.get(); }
    MSDL::InputBase* getInput() const { return input.get(); }
    const BitmapFont* getFont() const { return font.get(); }
    Surface& ballImage(int index) { return *ballImages.at(index); }

    // Tests hand in a clock they drive; the game keeps using it (not owned).
    void setClock(Clock* c) { clock = c; }
    Clock& getClock() { return *clock; }

    bool gameOver = false;
    bool quitProgram = false;

private:
    void wait(Uint32 ms);

    std::unique_ptr<MSDL::JoystickMgr> joystickManager;
    std::unique_ptr<MSDL::InputBase> input;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Surface> playfieldView;  // views into screen's frame buffer
    std::unique_ptr<BitmapFont> font;
    std::array<std::unique_ptr<Surface>, 6> ballImages;

    SdlClock sdlClock;
    Clock* clock = &sdlClock;  // not owned
};
