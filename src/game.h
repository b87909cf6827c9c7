#pragma once
// The shell of a run: owns what lives for the whole run (SDL, the screen,
// the player's input, the font, the bullet images, the catalogue, the
// menus, the frame timer) and the world of the game being played, made
// afresh with its PlaySettings for every game. The round loop (runRounds)
// calls init() once, then loops over selectGame(), playGame() and
// newGame(). The menus reach it only through GameControl, and it reaches
// them only through Menus.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/clock.h"
#include "select/gamecontrol.h"
#include "util/confmap.h"
#include "util/vector2.h"
#include "world/world.h"

class ActionSource;
class PatternCatalogue;
struct BulletDescription;
class ChairmanCpu;
class Conf;
class Enemy;
class Player;
class Menus;
class ReplayRecord;
class Screen;
class Shot;
class Surface;
struct BitmapFont;
class ScriptRoom;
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

class Game final : public GameControl, private WorldShell {
public:
    // conf is the driver's (not owned), and outlives the game.
    explicit Game(Conf& conf);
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
    void choosePattern(BulletDescription* entry) override;
    void startGame(const PlaySettings& settings) override;
    void handleEvents() override;
    bool quitRequested() const override { return quitProgram; }
    void endProgram() override;
    void waitForRelease() override;
    ButtonAnswer pollButtons() override;
    ButtonAnswer waitForButton() override;
    Clock& getClock() override { return *clock; }

    // One turn of play, in its fixed order.
    void turn();
    // The world of the game being played (or last played); none before the
    // first game.
    World& world() const { return *field; }
    bool hasWorld() const { return field != nullptr; }
    // What every game's BulletML runners have spent and still hold.
    const FieldMeter& fieldMeter() const { return *meter; }

    // What the field answers, for the shell's own readers and the tools
    // that steer a game: each reads the current world.
    int currentTurn() const;
    void setCurrentPattern(int index, bool announce = true);
    void patternBegan();
    // The shell's settings, and those the current game is made with.
    const Conf& shellSettings() const { return conf; }
    const PlaySettings& playSettings() const { return play; }
    // A person steers the ship: neither a replay nor the computer plays.
    // Only such a game enters a ranking or a pattern's record.
    bool personPlays() const;
    void spawnShot(const Vector2& point, const Vector2& velocity, const Enemy& parent);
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
    bool isGameOver() const;
    // The ship was hit: this turn is the game's last.
    void endGame();
    double getTimeStep() const;  // seconds per turn
    double getRank() const;      // what scripts read as $rank
    // The lab measures a pattern at a rank of its choosing.
    void setRank(double r);
    int getBossCount() const;
    // Elapsed milliseconds until which the status line keeps the pattern's
    // name; 0 when it is free.
    int getMessageUntil() const { return messageUntil; }
    int getScore() const { return score; }  // as last shown; after a game, its result
    void setScoreForTesting(int s) { score = s; }
    // The entry being played; not owned (the catalogue's).
    BulletDescription* getCurrentPattern() const;
    // Where the next game's random numbers start: the time at start-up,
    // and for each later game the first number the seed before gives, so
    // that no two games of a run draw alike. Those who play a game again
    // from its start (the lab, tests, benchmarks) set it before newGame.
    void setSeed(unsigned s) { nextSeed = s; }
    // The committee's voters ("save/cpuconf"); tools may name another list.
    void setCpuConfPath(const std::string& path) { cpuConfPath = path; }

    Screen* getScreen() const { return screen.get(); }
    MSDL::InputBase* getInput() const { return input.get(); }
    const BitmapFont* getFont() const { return font.get(); }
    Surface& ballImage(int index) { return *ballImages.at(static_cast<std::size_t>(index)); }
    ReplayRecord& getRecorder();
    Player* getPlayer() const;
    const std::vector<Enemy*>& enemies() const;
    const std::vector<Shot*>& shots() const;
    std::size_t objectCount() const;
    const FrameTimer& getTimer() const { return timer; }
    int builtInCount() const;
    // The committee flying the current game; none while a person plays.
    ChairmanCpu* getCpuInput() const;
    Menus* getSelect() const { return selectScreen.get(); }  // the current menus; none before selectGame()
    ActionSource* actionSourceForTesting() const;

    // Tests hand in a clock and an input they drive (neither owned).
    void setClock(Clock* c) { clock = c; }
    // Benchmarks measure fields beyond the cap that play keeps.
    void setMaxObjects(std::size_t n);
    void setInputForTesting(std::unique_ptr<MSDL::InputBase> replacement);
    // Benchmarks give play the menus' status bar and panels without running
    // the menus.
    void setSelectForTesting(std::unique_ptr<Menus> menus);

private:
    void wait(Uint32 ms);
    void finishGame();
    void renewSelect();
    bool showsRanking() const;  // the game's result has a ranking page after it
    void patternAnnounced(const BulletDescription* pattern, int index) override;

    // The shell's parts of a turn.
    void presentFrame();
    void frameStep();
    void statusLine();
    // After the last turn: the field as it stopped, the ship marked when it
    // was hit, and what to press next.
    void showStop();
    void startComputerPlayers();

    Conf& conf;         // not owned: the driver's
    PlaySettings play;  // what the current game is made with (startGame)

    std::unique_ptr<MSDL::JoystickMgr> joystickManager;
    std::unique_ptr<MSDL::InputBase> input;
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Surface> playfieldView;  // views into screen's frame buffer
    std::unique_ptr<BitmapFont> font;
    std::array<std::unique_ptr<Surface>, 6> ballImages;
    std::unique_ptr<ReplayRecord> loadedRecord;  // a playback's, until its game starts
    std::unique_ptr<PatternCatalogue> catalogue;
    std::unique_ptr<Menus> selectScreen;   // a new one each time play returns to the menus
    // Where every game's scripts run: what one game's states found past their
    // bounds as they closed is raised in the next game's first turn. Goes
    // after the worlds, whose states it keeps.
    std::unique_ptr<ScriptRoom> scripts;
    std::unique_ptr<FieldMeter> meter;  // every game's BulletML runners', for the same reasons
    // The game being played: its committee holds views of input and screen,
    // so it goes before them.
    std::unique_ptr<World> field;

    bool playing = false;
    bool quitProgram = false;    // the window was closed: the program ends after this game
    int messageUntil = 0;
    int score = 0;
    // The menus' choice of pattern before the first game; not owned (the
    // catalogue's). Once there is a world, its current pattern is the one.
    BulletDescription* chosenPattern = nullptr;
    std::string cpuConfPath = "save/cpuconf";
    unsigned nextSeed = 1;  // the next world's, handed over in newGame

    FrameTimer timer;
    std::size_t maxObjects = 0;  // 0: the world's own cap
    // Something beside the field was drawn (the message bar, the panels)
    // that the display does not show yet.
    bool wholeFrameDue = true;

    SdlClock sdlClock;
    Clock* clock = &sdlClock;  // not owned
};
