#pragma once
// One lab session: the real Game on SDL's dummy driver (or a window, for
// --watch), in a scratch folder that links the game folder's data, on a
// clock that only moves when the frame timer waits. Each pattern plays as a
// fresh game from a fixed random seed, so the figures are the same on every
// machine and every run. The session owns the game and the scratch folder.

#include <cstddef>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/clock.h"
#include "lab/sheet.h"
#include "world/playsettings.h"

class Conf;
class Game;
class Surface;
namespace MSDL {
class InputBase;
}

// Every pattern starts from the same random numbers unless told otherwise,
// so that two runs of the lab, and the build on any machine, measure the
// same game.
constexpr unsigned kLabSeed = 20061;

struct LabOptions {
    int turns = 3600;
    double rank = 0.5;
    unsigned seed = kLabSeed;  // of the recorded random stream
    std::string shotFile;    // BMP of the field at peak density, half size
    std::string trailsFile;  // BMP of every object's path over the run
    bool untouchable = false;  // nothing hits the ship: the pattern plays to the end
    bool keepPicture = false;  // keep the half-size peak picture in the result
    bool still = false;        // the ship stands still instead of the committee flying it
    std::string modelPrefix;   // the game as a replay (prefix + "-input.dat", ...) and its "-conf.dat"
    std::string inspectionFile;  // the five lines of the inspection record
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
    std::shared_ptr<Surface> picture;  // the half-size peak field, when asked to keep it
    bool inspected = false;   // figures were measured
    LabFigures figures;
};

// What one game of the survival table tells.
struct LabSurvival {
    int survived = 0;    // turns played before the ship was hit (all of them when it was not)
    std::string error;   // the load or script error that ended the game, if any
};

// The game writes progress lines ("init done.", " is next", the bosses'
// start and end); the lab's standard output carries results only. Swaps
// the process's std::cout and std::cerr, so with games on threads it is
// made once around all of them, before they start and after they end.
class QuietStreams {
public:
    QuietStreams();
    ~QuietStreams();
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;
    // Where std::cerr wrote before, for what the lab itself has to say.
    std::streambuf* loudErrors() const { return savedErr; }

private:
    // Keeps nothing and holds no buffer: every thread may write to it at once.
    struct Sink : std::streambuf {
        int overflow(int c) override { return c; }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } sink;
    std::streambuf* savedOut;  // not owned
    std::streambuf* savedErr;  // not owned
};

class LabLane;

class LabSession {
public:
    // gameFolder holds the program's data (fonts/, bmp/, data/, bosses.d/).
    // windowed opens a real window in the small layout instead of the dummy driver.
    // notes receives what the session says about the game folder's voter
    // list (a word that names no voter, a list that names none); null keeps
    // it quiet.
    // voterList names the committee's list; empty means the game folder's
    // "save/cpuconf".
    explicit LabSession(const std::string& gameFolder, bool windowed = false, std::ostream* notes = &std::cerr,
                        const std::string& voterList = "");
    ~LabSession();
    LabSession(const LabSession&) = delete;
    LabSession& operator=(const LabSession&) = delete;

    // Plays one pattern file for up to options.turns turns with the ship
    // flown by the game's committee of computer players (their list in the
    // game folder's "save/cpuconf", without a person's voter) while the
    // inspecting computer player measures the pattern.
    LabResult play(const std::string& pattern, const LabOptions& options);

    // Starts a game of the pattern; throws what loading the pattern throws.
    // Who flies the ship.
    enum class Pilot { Committee, Still, Person };
    void start(const std::string& pattern, double rank, bool untouchable, Pilot pilot, unsigned seed = kLabSeed);
    // One turn of the game started last; false once the game is over.
    bool turn();

    // The built-in patterns of the game folder's catalogue, in record order.
    std::vector<CatalogueEntry> builtInPatterns() const;

    Game& game() { return *game_; }
    const std::string& scratchFolder() const { return scratch; }

private:
    friend class LabLane;
    // What a game of the pattern is made with: the session's settings with
    // the pattern, pilot and rank of this start.
    PlaySettings settingsFor(const std::string& pattern, double rank, bool untouchable, Pilot pilot) const;
    const std::string& voterListOf(Pilot pilot) const { return pilot == Pilot::Still ? stillList : committeeList; }
    void writeVoterLists(const std::filesystem::path& gameList, std::ostream* notes);
    void writeModel(const std::string& prefix, double rank);

    std::string dataFolder;
    std::string scratch;   // removed with the session
    std::string previousFolder;
    ManualClock manualClock;
    // What the lab's games are made with: a new game's settings, whatever
    // the game folder's say, with the pattern, pilot and rank of each start.
    PlaySettings gameSettings;
    std::string committeeList;     // the voters' word lists the lab writes: flying and still
    std::string stillList;
    std::unique_ptr<Conf> conf;  // the shell's settings of the session's game
    std::unique_ptr<Game> game_;
};

// A lane beside the session's game where the lab plays games of its own,
// each in a world made for it alone: its own drawing surface, clock, still
// input, script room, work meter and record. It shares with the session
// only what the session's game holds and never changes (the images, the
// catalogue) and the voter lists, so lanes play side by side on threads.
// Made on the session's thread, which alone touches SDL; played on one
// thread at a time; the session outlives it.
class LabLane {
public:
    explicit LabLane(const LabSession& session);
    ~LabLane();
    LabLane(const LabLane&) = delete;
    LabLane& operator=(const LabLane&) = delete;

    // The pattern for up to options.turns turns, still or flown by the
    // committee (options.still), from options.seed at options.rank: as
    // LabSession::play counts it, and in the same game. The streams should
    // be quiet (QuietStreams) around it.
    LabSurvival survive(const std::string& pattern, const LabOptions& options);

private:
    const LabSession& session;  // not owned
    std::unique_ptr<Surface> field;
    std::unique_ptr<MSDL::InputBase> input;
};

// A path the lab was given, made absolute against the folder it started in
// (remembered by the first call of either, which must come before any
// session moves into its scratch folder).
void rememberStartFolder();
std::string absolutePath(const std::string& path);
