#pragma once
// What a menu screen may ask of the game, and nothing more: the layout and
// the images, the pattern the next game plays, a replay to keep or to play
// back, and the waits for buttons between screens. The game implements it;
// the menus hold it as a reference and never see the game's state, so
// everything a screen can change in the game is named here. It is the menus'
// own header, so that they build without a header of the shell above them.

#include <optional>
#include <string>

#include "util/confmap.h"

class Clock;
class PatternCatalogue;
struct PlaySettings;
class Surface;
struct BulletDescription;

// What the buttons say between screens: cancel (or a closed window) quits,
// confirm or back go on.
enum class ButtonAnswer { Nothing, GoOn, Quit };

class GameControl {
public:
    // The large layout (the field in a frame among the side panels) or the
    // small one (the field alone); the screen's video mode changes.
    virtual void setLayout(bool large) = 0;
    virtual bool hasPlayfieldView() const = 0;
    // The field: its view in the large layout, else the whole screen.
    virtual Surface& drawingSurface() = 0;
    // The bullet images (and the menus' logo) again, for Conf's skin.
    virtual void loadImages() = 0;
    // Why the images of a skin ("bmp/" + skin: the bullets and the logo)
    // cannot be loaded: the first file that fails and why; none when every
    // one loads. Asked before the skin replaces the images in use.
    virtual std::optional<std::string> skinProblem(const std::string& skin) const = 0;
    virtual PatternCatalogue* getCatalogue() const = 0;  // the game's; none before it is made
    // The entry the next game plays and counts for (not owned: the
    // catalogue's), or none when the bosses draw their patterns in turn.
    virtual void choosePattern(BulletDescription* entry) = 0;
    // The settings the next game is made with: the game keeps its own copy,
    // so nothing a screen changes later reaches it.
    virtual void startGame(const PlaySettings& settings) = 0;

    // The last game's replay under "replay/" + name with its settings file;
    // false when it could not be saved.
    virtual bool saveReplay(const std::string& name, const ConfMap& settings) = 0;
    // The recording that the next game plays back (path without suffix).
    virtual void loadReplay(const std::string& prefix) = 0;

    // Reads the window's events: a closed window asks the program to end.
    virtual void handleEvents() = 0;
    virtual bool quitRequested() const = 0;
    // The window was closed where the menus read the events themselves: the
    // game ends, and the program after it.
    virtual void endProgram() = 0;
    // Until no button is held.
    virtual void waitForRelease() = 0;
    // What the buttons say now.
    virtual ButtonAnswer pollButtons() = 0;
    // Until they say something: GoOn or Quit.
    virtual ButtonAnswer waitForButton() = 0;
    // The game's time, which the menus wait on too, so that a test drives both.
    virtual Clock& getClock() = 0;

protected:
    ~GameControl() = default;  // the game is not deleted through its control
};
