#pragma once
// The field of one game: the moving objects and their lists, the turn's
// phases that move, script and test them, what scripts add to the field,
// the record of the game, its rank and turn count, and the committee's view
// of it. A world is made with the settings of its game, as its own copy,
// and with what it draws on and reads its input from; the window around it
// (screen, menus, frame pacing) is the shell's. Every object and command is
// handed its world when it is made, so two worlds in one process share
// nothing that decides how their turns go.

#include <SDL/SDL.h>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bulletml/workmeter.h"
#include "util/vector2.h"
#include "world/charactor.h"
#include "world/playsettings.h"
#include "world/replay.h"

class ActionSource;
class BulletMLState;
class PatternCatalogue;
struct BulletDescription;
class ChairmanCpu;
class CpuInfo;
class Clock;
class Enemy;
class Player;
class Shot;
class Surface;
class ScriptName;
class ScriptRoom;
namespace MSDL {
class InputBase;
}  // namespace MSDL

// What a world tells the window it plays in; none when it plays alone.
class WorldShell {
public:
    virtual ~WorldShell() = default;
    // A boss began the catalogue entry at index (pattern: none when the
    // catalogue has no such entry) and the game announces it.
    virtual void patternAnnounced(const BulletDescription* pattern, int index) = 0;
};

// Everything a world draws with and reads from; none of it is owned.
struct WorldSetup {
    Surface* field = nullptr;                  // the drawing surface every object is made for
    std::array<Surface*, 6> images{};          // the bullet images, ship first
    PatternCatalogue* catalogue = nullptr;     // none: no built-in patterns
    MSDL::InputBase* input = nullptr;          // the person's
    Clock* clock = nullptr;                    // for the log lines and the committee's timing
    WorldShell* shell = nullptr;
    // The committee's voters, and the frame buffer its votes are drawn on
    // (none: the votes are not shown).
    std::string cpuConfPath = "save/cpuconf";
    Surface* voteScreen = nullptr;
    std::size_t maxObjects = 0;                // 0: kMaxObjects
    // A playback's record, loaded before the world is made; none: a new one.
    std::unique_ptr<ReplayRecord> record;
    // The room the world's scripts run in, when it is to outlive the world
    // (a game's, so that what one game's states found as they closed is
    // raised in the next, and the measures span its games); none: one of
    // the world's own.
    ScriptRoom* scripts = nullptr;
    // What the world's BulletML runners charge their work to, likewise.
    FieldMeter* meter = nullptr;
    // Where a new record's random numbers start. It is in no replay: the
    // numbers are, so a playback needs none.
    unsigned seed = 1;
};

class World {
public:
    World(PlaySettings settings, WorldSetup setup);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const PlaySettings& settings() const { return settings_; }

    // The turn's phases, in their fixed order: the shell shows the frame
    // between walkField and eraseDrawn, paces it, and reads its own events
    // before finishTurn.
    void startTurn();  // the record's turn, the ship's input, the scripts
    // Moves, keeps in the field, tests against the ship, draws, drops the
    // dead; notes each box drawn.
    void walkField(bool draw);
    void eraseDrawn();       // the boxes walkField drew
    void afterFrame();       // the turn's time has passed
    void finishTurn();       // special play's bosses, the end of a playback
    // All of a turn, for those who run a world without a window.
    void turn();

    int currentTurn() const;
    // A boss has begun the catalogue entry at index: it becomes the current
    // pattern, is announced to the shell when the game announces its
    // patterns, and counts as begun (patternBegan).
    void setCurrentPattern(int index, bool announce = true);
    // A boss has begun its pattern: the person's record of the current
    // pattern counts one more start (several bosses beginning it in the same
    // turn count once).
    void patternBegan();
    // A person steers the ship: neither a replay nor the computer plays.
    bool personPlays() const { return !settings_.replayPlayback && !settings_.computerPlays; }

    // What scripts add to the field; each new object is centred at `point`.
    void spawnShot(const Vector2& point, const Vector2& velocity, const Enemy& parent);
    void spawnEnemy(const Vector2& point, const Vector2& velocity, std::unique_ptr<BulletMLState> state,
                    const Enemy& parent);
    // A bullet of a Lua script: its own command calls functionName on the
    // script's state (the one the name belongs to) each turn, with argument
    // unless it is -1.
    void spawnLuaEnemy(const Vector2& point, const Vector2& velocity, ScriptName&& functionName,
                       const Enemy& parent, int argument);

    // The most objects the field holds: the busiest shipped pattern keeps a
    // few hundred, and a full field still turns inside a frame, every frame
    // drawn (the turn benchmark; the game in a window holds 60 turns a
    // second with the field full, in under 80 MB), while a pattern whose
    // bullets split without end meets it within a second instead of taking
    // the machine's memory. Past it new bullets are not made, and one
    // warning line per game says so.
    static constexpr std::size_t kMaxObjects = 50000;
    // How many enemies made during one pass of the scripts still take their
    // first step in that pass; the rest take it in the next turn, so that a
    // bullet that fires itself cannot keep a turn from ending.
    static constexpr std::size_t kFirstStepsPerPass = 10000;

    // An enemy of this world was given a command: what the world learnt of
    // the enemies' quiet turns before it is out of date.
    void commandGiven() { ++commandsSet; }

    // Puts a made object into the field (the world owns it from here on).
    Shot& addShot(std::unique_ptr<Shot> shot);
    Enemy& addEnemy(std::unique_ptr<Enemy> enemy);

    bool isGameOver() const { return gameOver; }
    // The ship was hit, or the game was left: this turn is the game's last.
    void endGame() { gameOver = true; }
    double getTimeStep() const { return timeStep; }  // seconds per turn
    int turnInterval() const { return interval; }     // milliseconds of the frame timer per turn
    int turnsPerSecond() const { return fps; }
    double getRank() const { return rank; }           // what scripts read as $rank
    // The lab measures a pattern at a rank of its choosing.
    void setRank(double r) { rank = r; }
    int getBossCount() const { return bossCount; }
    long framesStepped() const { return frames; }  // turns ended, as the committee counts them
    std::int64_t elapsedMilliseconds() const { return elapsed; }
    // The entry being played; not owned (the catalogue's).
    BulletDescription* getCurrentPattern() const { return currentPattern; }
    void setCurrentPatternEntry(BulletDescription* entry) { currentPattern = entry; }

    ReplayRecord& getRecorder() { return *recorder; }
    std::unique_ptr<ReplayRecord> takeRecorder() { return std::move(recorder); }
    Player* getPlayer() const { return player; }
    const std::vector<Enemy*>& enemies() const { return enemyList; }
    const std::vector<Shot*>& shots() const { return shotList; }
    const std::vector<std::unique_ptr<Charactor>>& objects() const { return objectList; }
    std::size_t objectCount() const { return objectList.size(); }
    // Benchmarks measure fields beyond the cap that play keeps.
    void setMaxObjects(std::size_t n) { maxObjects = n; }
    Surface& drawingSurface() const { return *field; }
    // The shell made its drawing surface anew (the layout changed) while
    // the world is kept: its objects draw on surface from here on.
    void drawOn(Surface& surface);
    Surface& ballImage(int index) const { return *images.at(static_cast<std::size_t>(index)); }
    PatternCatalogue* getCatalogue() const { return catalogue; }
    Clock& getClock() const { return *clock; }
    int builtInCount() const;
    ActionSource* getActionSource() const { return actionSource.get(); }
    // The committee flying the game; none while a person plays.
    ChairmanCpu* getCpuInput() const { return cpuInput.get(); }
    CpuInfo* cpuView() const { return view.get(); }
    // Where the world's Lua scripts run: their turn's work, their memory,
    // their failures, no other world's.
    ScriptRoom& scripts() const { return *scriptRoom; }
    // What the world's BulletML runners have spent and hold: each turn's
    // allowance is theirs alone.
    FieldMeter& fieldMeter() const { return *meter; }
    // The committee's vote display is a view of a frame buffer about to
    // go: it stops flying.
    void stopComputerPlayers();

private:
    Charactor& adopt(std::unique_ptr<Charactor> object);
    void addBoss(const Vector2& centre);
    bool roomForBullet();
    void startComputerPlayers(const std::string& confPath, Surface* voteScreen, MSDL::InputBase* human);
    void readPlayerInput();
    void runScripts();
    void specialModeStep();
    void checkReplayEnd();

    PlaySettings settings_;
    Surface* field;                   // not owned: the shell's drawing surface
    std::array<Surface*, 6> images;   // not owned: the shell's
    PatternCatalogue* catalogue;      // not owned
    Clock* clock;                     // not owned
    WorldShell* shell;                // not owned; may be none

    std::unique_ptr<ScriptRoom> ownScripts;  // when the setup hands none
    ScriptRoom* scriptRoom;                  // not owned unless ownScripts; outlives the objects
    std::unique_ptr<FieldMeter> ownMeter;    // when the setup hands none
    FieldMeter* meter;                       // not owned unless ownMeter; outlives the objects
    std::unique_ptr<ReplayRecord> recorder;
    std::unique_ptr<CpuInfo> view;           // what the committee reads of this world
    std::unique_ptr<ChairmanCpu> cpuInput;   // reads view: goes before it
    std::unique_ptr<ActionSource> actionSource;

    std::vector<std::unique_ptr<Charactor>> objectList;  // owns every object, the ship first
    std::vector<Enemy*> enemyList;                       // not owned
    // Beside each of enemyList, its Enemy::quietUntilTurn after its last
    // step, so that the enemies that only wait are passed by without a
    // look; good while commandsSet is commandsSetSeen.
    std::vector<long long> enemyQuietUntil;
    unsigned long long commandsSet = 0;  // commands given to this world's enemies, ever
    unsigned long long commandsSetSeen = 0;
    std::vector<Shot*> shotList;                         // not owned
    Player* player = nullptr;                            // not owned: in objectList

    // What walkField drew, for eraseDrawn; kept between turns so that a
    // turn in steady state allocates nothing. Every object the world makes
    // is drawn on its drawing surface, so a box there is half the size.
    struct FieldBox {
        const Surface* image;  // not owned
        Sint16 x, y;           // the corner, whole pixels
    };
    struct DrawnBox {
        Surface* target;  // not owned
        FieldBox box;
    };
    std::vector<FieldBox> fieldBoxes;  // the first drawnCount
    std::size_t drawnCount = 0;
    std::vector<DrawnBox> otherBoxes;
    // What the walk sets aside so that its loop calls nothing: the objects
    // near the ship, tested once all have moved, and those drawn on another
    // surface than the field. As many places as fieldBoxes; none owned.
    std::vector<Charactor*> nearObjects;
    std::vector<Charactor*> elsewhereObjects;

    bool gameOver = false;
    int fps = 60;
    int interval = 16;
    double timeStep = 1.0 / 60;  // seconds per turn
    std::int64_t elapsed = 0;    // milliseconds of game time, a turn's interval a turn
    long frames = 0;
    double rank = 0.0;
    int bossCount = 1;
    BulletDescription* currentPattern = nullptr;  // not owned (the catalogue's)
    int lastScriptTurn = -1;
    int lastCountedStart = -1;                            // turn of the last start patternBegan counted
    const BulletDescription* lastCountedPattern = nullptr;  // and its pattern; not owned
    bool warnedFieldFull = false;
    ClampLimits clampLimits;
    std::size_t maxObjects = kMaxObjects;
};
