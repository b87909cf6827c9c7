#pragma once
// What the game asks of the menus: a round of them between games, and what
// a game shows of them (the status line, the panels of the pattern that
// begins, the line saying what to press, the rankings and the after-game
// screen). The menus implement it; the game owns one at a time and knows it
// only as this, so it cannot reach into a screen.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Conf;
class GameControl;
class Screen;
struct BulletDescription;
namespace MSDL {
class InputBase;
}

// Saves that failed and are yet to be said on a screen, each as its
// Japanese and English word.
using UnsaidFailures = std::vector<std::pair<std::string, std::string>>;

// What one wait for input in a list remembers for the next: the poll count of
// the last wait (a repeat skips the guard pause), and what was held at its
// last poll and since when, so a tap is told from a hold.
struct KeyRepeat {
    int polls = 2;
    unsigned held = 0;             // direction bits, then buttons 0 to 4 from bit 4
    std::uint32_t heldSince = 0;   // clock tick of the poll that first saw the press
    std::uint32_t lastPoll = 0;    // clock tick of the last poll
};

// What one round of menus hands the next, as the game keeps it between them:
// the saves not yet said, the lists' key repeat (a key still held as one round
// ends is no fresh press in the next) and the first visible row of the long
// lists drawn with 99 visible rows.
struct MenusMemory {
    UnsaidFailures unsaid;
    KeyRepeat listRepeat;
    unsigned scrollRow = 0;
};

// How a round of menus ends: with a game to start (handed to the game by then,
// through GameControl::startGame), with new menus to build, or with the
// program's end.
enum class MenusEnd { StartGame, NewMenus, EndProgram };

// How the after-game screen ends.
enum class AfterGameEnd { BackToMenus, EndProgram };

class Menus {
public:
    virtual ~Menus();

    // Between games.
    virtual MenusEnd run() = 0;
    // For a pattern given on the command line, instead of run: the saved
    // settings are read (not applied) and the game is handed over, to play
    // in select mode.
    virtual void prepareCommandLinePlay() = 0;
    // What this round leaves to the next (see MenusMemory).
    virtual MenusMemory takeMemory() = 0;

    // During a game, in the large layout: the message bar, and the side
    // panels of the pattern that begins (the lower left one its screenshot).
    virtual void showMessage(const std::string& text) = 0;
    virtual void showPatternInfo(const BulletDescription& entry) = 0;
    virtual void drawPreview(int index) = 0;
    // The images were loaded for a new skin: so is the logo.
    virtual void skinChanged() = 0;

    // After a game. shipY (field pixels) keeps the line off the ship.
    virtual void showWhatNext(double shipY) = 0;
    virtual void statisticsNotSaved(const std::vector<std::string>& files) = 0;
    virtual void recordScore(std::int32_t score, bool special) = 0;
    virtual void showRanking() = 0;
    virtual AfterGameEnd afterGame() = 0;
};

// A round of menus on the game's screen, shell settings and input (none
// owned), going on from what the last round left: saying first what it left
// unsaid.
std::unique_ptr<Menus> makeMenus(Screen& screen, Conf& conf, GameControl& game, MSDL::InputBase* input,
                                 MenusMemory memory);

// At start-up, before anything is drawn: the saved settings reach the shell's
// settings and choose the layout.
void applySavedSettings(Screen& screen, Conf& conf, GameControl& game);
