#pragma once
// The shell's own settings: the window, the skin, the language and what the
// command line named. Made once by the driver, before the game, and handed by
// reference to what reads it (the game, the menus, the catalogue); it
// outlives the game, which reads it while it is torn down. How a game's turns
// go is no part of it: that is the PlaySettings the menus hand with the start
// of each game.

#include <string>

#include "util/vector2.h"
#include "world/playsettings.h"

struct CatalogueStart;

class Conf {
public:
    Conf(int argc, char** argv);

    bool fromCommandLine = false;
    // The file this run was started with (its copy, for a ".bml"), as given:
    // a replay may name it though it lies outside the game folder. Empty for
    // none.
    std::string commandLineFile;
    // What the command line's game plays: that file, under the name its
    // declared name gives it once the catalogue has read it, and its kind.
    std::string commandLinePattern;
    ActionKind commandLineKind = ActionKind::BuiltIns;
    Vector2 smallDisplaySize{300, 400};
    Vector2 largeDisplaySize{600, 450};
    bool fullScreen = false;
    bool stringDimmed = true;
    bool english = false;
    bool preloadShots = false;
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

// What the catalogue is built for in this run: the preloading of screenshots
// and the pattern the command line opened, which follows its file's rename.
CatalogueStart catalogueStart(Conf& conf);
