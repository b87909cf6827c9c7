#pragma once
// The one game object: owns everything that lives for the whole run (SDL,
// screen, the player's input, font, bullet images) and everything that lives
// for one game (the moving objects, the action source, the frame timer, the
// replay record). The round loop (runRounds) calls init() once, then loops
// over selectGame(), playGame() and newGame(). The menus reach it only
// through GameControl, and it reaches them only through Menus.

// The menus are built with TORVEX_MENUS defined (src/CMakeLists.txt), so a
// screen that reached past GameControl into the game does not build.
#ifdef TORVEX_MENUS
#error "the menus reach the game through gamecontrol.h, not game.h"
#endif

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "gamecontrol.h"
#include "util/confmap.h"
#include "util/singleton.h"
#include "util/vector2.h"

class ActionSource;
class BulletMLState;
class PatternCatalogue;
struct BulletDescription;
class Charactor;
class ChairmanCpu;
class CpuInfo;
class Enemy;
class Player;
class Menus;
class ReplayRecord;
class Screen;
class Shot;
class Surface;
struct BitmapFont;
class ScriptName;
namespace MSDL {
class InputBase;
class JoystickMgr;
}  // namespace MSDL

// Frame pacing in milliseconds of the clock. count and skipped run over the
// whole program and are never reset.
struct FrameTimer {
    std::int64_t start = 0;
    int fps = 60;
    int interval = 16;
    std::int64_t next = 0;
    bool skip = false;     // the next frame is not drawn
    long count = 0;        // frames stepped
    long skipped = 0;      // frames not drawn
    std::int64_t lastDraw = 0;

    void restart(std::int64_t now) { start = next = now; }
    // Schedules the next frame and waits for it; a late frame is not waited
    // for but only thinned from drawing, at least one drawn per 100 ms.
    void step(Clock& clock);
};

class Game final : public Singleton<Game>, public GameControl {
public:
    Game();
    ~Game() override;

    void init();
    bool selectGame();
    bool playGame();
    void newGame();

    // What the menus may ask (GameControl).
    void loadImages() override;
    std::optional<std::string> skinProblem(const std::string& skin) const override;
    void setLayout(bool large) override;
    Surface& drawingSurface() override;
    bool hasPlayfieldView() const override { return playfieldView != nullptr; }
    PatternCatalogue* getCatalogue() const override { return catalogue.get(); }  // none before init()
    void choosePattern(BulletDescription* entry) override { currentPattern = entry; }
    void handleEvents() override;
    bool quitRequested() const override { return quitProgram; }
    void endProgram() override;
    void waitForRelease() override;
    int pollButtons() override;     // -1 quit, 1 continue, 0 nothing
    int waitForButton() override;   // -1 quit, 0 continue
    Clock& getClock() override { return *clock; }

    // One turn of play, in its fixed order.
    void turn();
    int currentTurn() const;
    // A boss has begun the catalogue entry at index: it becomes the current
    // pattern, is shown in the panels when the game announces its patterns,
    // and counts as begun (patternBegan).
    void setCurrentPattern(int index, bool announce = true);
    // A boss has begun its pattern: the person's record of the current
    // pattern counts one more start (several bosses beginning it in the same
    // turn count once).
    void patternBegan();
    // A person steers the ship: neither a replay nor the computer plays.
    // Only such a game enters a ranking or a pattern's record.
    bool personPlays() const;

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

    // Puts a made object into the field (the game owns it from here on).
    Shot& addShot(std::unique_ptr<Shot> shot);
    Enemy& addEnemy(std::unique_ptr<Enemy> enemy);

    // The replay of the last game under "replay/" + name, with settings as
    // its settings file, making the folders the name holds below "replay/";
    // false when it could not be saved (the one saved before under the name
    // is then still whole) or the name would lead outside the folder.
    bool saveReplay(const std::string& name, const ConfMap& settings = {}) override;
    void loadReplay(const std::string& prefix) override;

    // The state of the game being played.
    bool isPlaying() const { return playing; }
    // Whoever runs the turns themselves instead of playGame (the lab, tests,
    // benchmarks) says when a game's turns begin and end, as it does.
    void setPlaying(bool on) { playing = on; }
    bool isGameOver() const { return gameOver; }
    // The ship was hit: this turn is the game's last.
    void endGame() { gameOver = true; }
    double getTimeStep() const { return timeStep; }  // seconds per turn
    double getRank() const { return rank; }           // what scripts read as $rank
    // The lab measures a pattern at a rank of its choosing.
    void setRank(double r) { rank = r; }
    int getBossCount() const { return bossCount; }
    // Elapsed milliseconds until which the status line keeps the pattern's
    // name; 0 when it is free.
    int getMessageUntil() const { return messageUntil; }
    int getScore() const { return score; }  // as last shown; after a game, its result
    void setScoreForTesting(int s) { score = s; }
    // The entry being played; not owned (the catalogue's).
    BulletDescription* getCurrentPattern() const { return currentPattern; }
    // The committee's voters ("save/cpuconf"); tools may name another list.
    void setCpuConfPath(const std::string& path) { cpuConfPath = path; }

    Screen* getScreen() const { return screen.get(); }
    MSDL::InputBase* getInput() const { return input.get(); }
    const BitmapFont* getFont() const { return font.get(); }
    Surface& ballImage(int index) { return *ballImages.at(static_cast<std::size_t>(index)); }
    ReplayRecord& getRecorder() { return *recorder; }
    Player* getPlayer() const { return player; }
    const std::vector<Enemy*>& enemies() const { return enemyList; }
    const std::vector<Shot*>& shots() const { return shotList; }
    std::size_t objectCount() const { return objectList.size(); }
    const FrameTimer& getTimer() const { return timer; }
    int builtInCount() const;
    // The committee flying the current game; none while a person plays.
    ChairmanCpu* getCpuInput() const { return cpuInput.get(); }
    Menus* getSelect() const { return selectScreen.get(); }  // the current menus; none before selectGame()
    ActionSource* actionSourceForTesting() const { return actionSource.get(); }

    // Tests hand in a clock and an input they drive (neither owned).
    void setClock(Clock* c) { clock = c; }
    // Benchmarks measure fields beyond the cap that play keeps.
    void setMaxObjects(std::size_t n) { maxObjects = n; }
    void setInputForTesting(std::unique_ptr<MSDL::InputBase> replacement);
    // Benchmarks give play the menus' status bar and panels without running
    // the menus.
    void setSelectForTesting(std::unique_ptr<Menus> menus);

private:
    void wait(Uint32 ms);
    void finishGame();
    void renewSelect();
    bool showsRanking() const;  // the game's result has a ranking page after it
    Charactor& adopt(std::unique_ptr<Charactor> object);
    void addBoss(const Vector2& centre);
    bool roomForBullet();

    // The phases of one turn.
    void readPlayerInput();
    void runScripts();
    // Moves, keeps in the field, tests against the ship, draws and presents,
    // drops the dead; notes each box drawn.
    void walkField(bool draw);
    void eraseDrawn();  // the boxes walkField drew
    void presentFrame();
    void frameStep();
    void statusLine();
    void specialModeStep();
    void checkReplayEnd();
    // After the last turn: the field as it stopped, the ship marked when it
    // was hit, and what to press next.
    void showStop();
    void startComputerPlayers();

    std::unique_ptr<MSDL::JoystickMgr> joystickManager;
    std::unique_ptr<MSDL::InputBase> input;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Surface> playfieldView;  // views into screen's frame buffer
    std::unique_ptr<BitmapFont> font;
    std::array<std::unique_ptr<Surface>, 6> ballImages;
    std::unique_ptr<ActionSource> actionSource;
    std::unique_ptr<ReplayRecord> recorder;
    std::unique_ptr<PatternCatalogue> catalogue;
    std::unique_ptr<CpuInfo> cpuView;         // what cpuInfo points to once the computer has played
    std::unique_ptr<ChairmanCpu> cpuInput;    // holds views of input and screen: goes before them
    std::unique_ptr<Menus> selectScreen;   // a new one each time play returns to the menus

    std::vector<std::unique_ptr<Charactor>> objectList;  // owns every object, the ship first
    std::vector<Enemy*> enemyList;                       // not owned
    // Beside each of enemyList, its Enemy::quietUntilTurn after its last
    // step, so that the enemies that only wait are passed by without a
    // look; good while Enemy::commandsSet is commandsSetSeen.
    std::vector<long long> enemyQuietUntil;
    unsigned long long commandsSetSeen = 0;
    std::vector<Shot*> shotList;                         // not owned
    Player* player = nullptr;                            // not owned: in objectList

    // What walkField drew, for eraseDrawn; kept between turns so that a
    // turn in steady state allocates nothing. Every object the game makes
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

    bool playing = false;
    bool gameOver = false;
    bool quitProgram = false;    // the window was closed: the program ends after this game
    double timeStep = 1.0 / 60;  // seconds per turn
    double rank = 0.0;
    int bossCount = 1;
    int messageUntil = 0;
    int score = 0;
    BulletDescription* currentPattern = nullptr;  // not owned (the catalogue's)
    std::string cpuConfPath = "save/cpuconf";

    FrameTimer timer;
    int lastScriptTurn = -1;
    int lastCountedStart = -1;                            // turn of the last start patternBegan counted
    const BulletDescription* lastCountedPattern = nullptr;  // and its pattern; not owned
    bool warnedFieldFull = false;
    std::size_t maxObjects = kMaxObjects;
    // Something beside the field was drawn (the message bar, the panels)
    // that the display does not show yet.
    bool wholeFrameDue = true;

    SdlClock sdlClock;
    Clock* clock = &sdlClock;  // not owned
};
