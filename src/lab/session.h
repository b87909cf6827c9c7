#pragma once
// One lab session: the real Game on SDL's dummy driver (or a window, for
// --watch), in a scratch folder that links the game folder's data, on a
// clock that only moves when the frame timer waits. Each pattern plays as a
// fresh game from a fixed random seed, so the figures are the same on every
// machine and every run. The session owns the game and the scratch folder.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "clock.h"

class Conf;
class Game;
class Surface;
namespace MSDL {
class InputBase;
}

struct LabOptions {
    int turns = 3600;
    double rank = 0.5;
    std::string shotFile;    // BMP of the field at peak density, half size
    std::string trailsFile;  // BMP of every object's path over the run
    bool untouchable = false;  // nothing hits the ship: the pattern plays to the end
};

// The five figures a pattern is rated by, as the inspecting computer player
// measures them.
struct LabFigures {
    int difficulty = 0;
    int density = 0;
    int speed = 0;
    int aim = 0;
    int tricky = 0;
};

struct LabResult {
    std::string file;
    std::string error;        // the load or script error that ended the run, if any
    int survived = 0;         // turns played before the ship was hit (all of them when it was not)
    std::size_t peakObjects = 0;
    int peakTurn = 0;
    double meanMs = 0;
    double worstMs = 0;
    int turns = 0;            // asked for
    bool inspected = false;   // figures were measured
    LabFigures figures;
};

class LabSession {
public:
    // gameFolder holds the program's data (fonts/, bmp/, data/, bosses.d/).
    // windowed opens a real window in the small layout instead of the dummy driver.
    explicit LabSession(const std::string& gameFolder, bool windowed = false);
    ~LabSession();
    LabSession(const LabSession&) = delete;
    LabSession& operator=(const LabSession&) = delete;

    // Plays one pattern file for up to options.turns turns with the ship
    // steered by the session's input (standing still unless one is set).
    LabResult play(const std::string& pattern, const LabOptions& options);

    // Starts a game of the pattern; throws what loading the pattern throws.
    void start(const std::string& pattern, double rank, bool untouchable = false);
    // One turn of the game started last; false once the game is over.
    bool turn();

    // Who steers the ship from the next start on (none: it stands still).
    void setInput(std::unique_ptr<MSDL::InputBase> input);
    Game& game() { return *game_; }
    const std::string& scratchFolder() const { return scratch; }

private:
    std::string scratch;   // removed with the session
    std::string previousFolder;
    ManualClock manualClock;
    double defaultPlayerSize = 0;  // the ship's hit radius, pixels
    std::unique_ptr<Conf> conf;
    std::unique_ptr<Game> game_;
};

// A path the lab was given, made absolute against the folder it started in.
std::string absolutePath(const std::string& path);
