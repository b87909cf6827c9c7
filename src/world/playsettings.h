#pragma once
// What a game is made with: everything that decides how its turns go, and
// nothing of the window around it. A world takes its own copy when it is
// made, so nothing a menu or a later game changes can reach a game already
// playing, and a game starts from exactly what the menus handed it.

#include <string>

// The kinds of game the mode menu starts; each has its own settings. They
// are numbered as the menu's rows, which is how the settings file and a
// replay's manifest write them; the later rows (4 to 6) start no game, and a
// game read with one of them is none of these kinds.
enum class GameMode { Normal = 0, Simple = 1, Select = 2, Group = 3 };

// The mode menu's row as a mode, and back: the files keep the number.
inline GameMode gameModeOfRow(unsigned row) { return static_cast<GameMode>(row); }
inline int rowOfGameMode(GameMode mode) { return static_cast<int>(mode); }

// SELECT and GROUP play the pattern the player picked in their lists.
inline bool picksPattern(GameMode mode) { return mode == GameMode::Select || mode == GameMode::Group; }

// The ship's speed in pixels per second for each step of the "player_speed"
// and "player_speed2" settings.
constexpr double kPlayerSpeedPerStep = 1.5;

// Where a game's patterns come from.
// A replay's manifest writes the number.
enum class ActionKind {
    BuiltIns = 0,       // the catalogue's patterns, drawn in turn
    ActionFile = 1,     // a list of pattern files
    SinglePattern = 2,  // one pattern file
};

struct PlaySettings {
    GameMode mode = GameMode::Normal;
    ActionKind actionKind = ActionKind::BuiltIns;
    std::string actionFile = "bosses.act";
    std::string title;             // what the status line and a replay call the game
    int enemyCount = 1;
    int level = 50;
    double speed = 1.0;            // factor, used only while speedChanged
    bool speedChanged = false;
    int bulletDensity = 100;       // percent of requested bullets really made
    double playerSize = 2.0;       // hit radius, pixels
    double playerSpeed = 165.0;    // pixels per second
    double playerSpeedSlow = 82.5; // pixels per second, button 0 held
    bool computerPlays = false;
    int cpuInfluence = 100;        // the person's vote among the committee's
    bool special = false;
    bool announcePatterns = false;
    bool replayPlayback = false;   // the turns replay a recording
    int fps = 60;                  // turns per second
};
