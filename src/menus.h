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
// Japanese and English word; they go on from one round of menus to the next.
using UnsaidFailures = std::vector<std::pair<std::string, std::string>>;

class Menus {
public:
    virtual ~Menus();

    // Between games: 0 start a game (handed to the game by then, through
    // GameControl::startGame), 1 build new menus, -1 end the program.
    virtual int run() = 0;
    // For a pattern given on the command line, instead of run: the saved
    // settings are read (not applied) and the game is handed over, to play
    // in select mode.
    virtual void prepareCommandLinePlay() = 0;
    // The failures not yet said, handed to the next round.
    virtual UnsaidFailures takeUnsaid() = 0;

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
    // 0 back to the menus, -1 end the program.
    virtual std::int32_t afterGame() = 0;
};

// A round of menus on the game's screen, shell settings and input (none
// owned), saying first what the last round left unsaid.
std::unique_ptr<Menus> makeMenus(Screen& screen, Conf& conf, GameControl& game, MSDL::InputBase* input,
                                 UnsaidFailures unsaid);

// At start-up, before anything is drawn: the saved settings reach the shell's
// settings and choose the layout.
void applySavedSettings(Screen& screen, Conf& conf, GameControl& game);
