#pragma once
// The run configuration: defaults, then the command line, then (before every
// game) the saved settings. Created once by main and kept until exit.

#include <string>

#include "util/singleton.h"
#include "util/vector2.h"

class Conf : public Singleton<Conf> {
public:
    Conf(int argc, char** argv);

    std::string actionFile = "bosses.act";
    int actionKind = 0;            // 0 built-in list, 1 action file, 2 single pattern
    bool fromCommandLine = false;
    // The file this run was started with (its copy, for a ".bml"), kept
    // while a replay's manifest changes actionFile; empty for none.
    std::string commandLineFile;
    int enemyCount = 1;
    int level = 50;
    double speed = 1.0;            // factor, used only while speedChanged
    bool speedChanged = false;
    int bulletDensity = 100;       // percent of requested bullets really made
    double playerSize = 2.0;       // hit radius, pixels
    double playerSpeed = 165.0;    // pixels per second
    double playerSpeedSlow = 82.5; // pixels per second, button 0 held
    bool computerPlays = false;
    bool special = false;
    int mode = 0;                  // last confirmed mode menu item
    bool announcePatterns = false;
    bool replayPlayback = false;
    std::string title;
    int fps = 60;
    Vector2 smallDisplaySize{300, 400};
    Vector2 largeDisplaySize{600, 450};
    bool fullScreen = false;
    bool stringDimmed = true;
    bool english = false;
    bool preloadShots = false;
    int cpuInfluence = 100;
    std::string skin = "default";
    // Why the file named on the command line cannot be played (a ".bml"
    // that could not be copied, a name of no known kind); empty when it can. The driver raises it once the error screen can show it.
    std::string commandLineError;
};

// What the first argument asks for; "--help" and "--version" never get here.
enum class CommandLineFile { ActionFile, PatternFile, PackedPattern, Unknown };

// The extension runs from the last "." to the end and is compared exactly;
// a name with no "." is Unknown.
CommandLineFile classifyArgument(const std::string& argument);

// What the error screen says of an Unknown argument: the name and the
// extensions the game knows.
std::string unknownFileText(const std::string& argument);

// Copies a ".bml" argument into "user/" (made when missing) and returns the
// copy's path. Throws UserError naming the argument and the reason when it
// cannot be read, and leaves "user/" and the folder as they were.
std::string copyIntoUserFolder(const std::string& argument);

// The text written by "--help", line by line.
extern const char* const kUsageText;
