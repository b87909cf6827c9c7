#pragma once
// The services of the system the game starts on: where its folder is, the
// ".bml" association on Windows, the program's arguments and, on Windows,
// the files its standard streams go to. Everything specific to one system
// is in platform.cpp; file names pass through util/filename.h.

#include <optional>
#include <string>
#include <vector>

#include "util/filename.h"

// The command registered for ".bml" files by setup, or nothing when there is
// no association (always nothing outside Windows). The game finds its
// folder from its own program file; the association only tells it where
// double-clicked files go, which it warns about when that is elsewhere.
std::optional<std::string> readAssociationCommand();

// The folder of the program named by a registered command: one leading quote
// is skipped and the text is cut before its last backslash (a text without a
// backslash is used whole).
std::string folderOfCommand(const std::string& command);

// The folder of the running program file itself; nothing when it cannot be
// told. A second copy of the game, or a newer one unpacked elsewhere, thus
// runs on its own files, however it was started.
std::optional<std::string> programFolder();

// The shipped data of a game installed for the whole system: the folder
// "share/games/torvex" beside the programs' "games" folder, when the
// program's own folder holds no data of its own. Nothing for a portable
// game folder, which keeps everything beside the program.
std::optional<std::string> installedDataFolder(const std::string& programFolder);

// The folders a file from a stranger (a replay's manifest, a link in "user/")
// may lead into: the game folder, the current one, and in an installed game
// the shipped data that its links lead to. Nothing else.
std::vector<std::string> gameFolders();

// Where an installed game keeps a player's files: "$XDG_DATA_HOME/torvex",
// or "~/.local/share/torvex" when that is not set (or not absolute).
std::optional<std::string> playerDataFolder();

// Makes the player's folder of an installed game ready to run in: the
// player's folders ("save/", "replay/", "user/", "model/") get a shipped file
// only where none is yet, and every other entry of the data folder is linked
// from it, so that the game reads the shipped data where it was installed and
// an upgrade brings new data at once. Nothing the player made is replaced.
// False, with the reason, when the folder cannot be made.
bool preparePlayerFolder(const std::string& data, const std::string& player, std::string& why);

// The program's arguments as names the game holds (on Windows taken from the
// wide command line, which the narrow one loses characters of).
std::vector<std::string> programArguments(int argc, char** argv);

// Moves into the game's folder: the program's own folder, or for an
// installed game the player's folder (prepared first). A failed change is
// ignored and the game runs where it was started.
void enterGameFolder();

// On Windows a program without a console sends its standard output and error
// to "stdout.txt" and "stderr.txt" beside the program (an empty one is
// removed at exit); elsewhere the streams stay the console's.
void redirectStandardStreams();
