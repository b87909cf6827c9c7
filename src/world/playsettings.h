#pragma once
// What a game is made with: everything that decides how its turns go, and
// nothing of the window around it. A world takes its own copy when it is
// made, so nothing a menu or a later game changes can reach a game already
// playing, and a game starts from exactly what the menus handed it.

#include <string>

// The kinds of game the mode menu starts; each has its own settings.
enum class GameMode { Normal, Simple, Select, Group };

// Where a game's patterns come from.
enum class ActionKind {
    BuiltIns,       // the catalogue's patterns, drawn in turn
    ActionFile,     // a list of pattern files
    SinglePattern,  // one pattern file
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
