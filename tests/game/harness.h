#pragma once
// Whole games in a test: the real Game on SDL's dummy video driver, in a
// scratch folder that links the built game's data, with a clock the test
// owns (every wait just moves it on) and an input the test steers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "world/charactor.h"
#include "stores/conf.h"
#include "world/enemy.h"
#include "game.h"
#include "input/input.h"
#include "world/player.h"
#include "media/screen.h"
#include "world/shot.h"
#include "support.h"

namespace testing_support {

class ScriptedInput : public MSDL::InputBase {
public:
    explicit ScriptedInput(const Game& steered) : game(steered) {}
    MSDL::Axis getAxis() override { return axis; }
    // Once a game is over everything is released at once and the after-game
    // wait sees afterGameButton pressed.
    bool isPressed(int button) override {
        if (!game.isPlaying())
            return button == afterGameButton;
        return held.count(button) != 0;
    }
    bool isAnyButtonPressed() override { return game.isPlaying() && !held.empty(); }

    const Game& game;  // not owned: the game that owns this input
    MSDL::Axis axis = 0;
    std::set<int> held;
    int afterGameButton = 1;  // continue
};

// Where every test game's random numbers start.
constexpr unsigned kTestSeed = 20070;

class GameHarness {
public:
    // Files are written into the scratch folder before the game starts;
    // prepare, when given, runs after them, before the command line is read.
    // tweak changes the settings newGame hands the game, tweakShell the
    // shell's before the game starts.
    GameHarness(const std::string& folderName, std::vector<std::string> args,
                const std::vector<std::pair<std::string, std::string>>& files = {},
                const std::function<void(PlaySettings&)>& tweak = {}, const std::function<void()>& prepare = {},
                const std::function<void(Conf&)>& tweakShell = {})
        : folder(folderName) {
        std::string gameDir = TORVEX_GAME_DIR;
        for (const char* data : {"fonts", "bmp"})
            if (symlink((gameDir + "/" + data).c_str(), data) != 0)
                ADD_FAILURE() << "cannot link " << data;
        // Copies, not links: games save statistics into save/, and a test's
        // own catalogue files replace the shipped ones.
        const std::string copy = "cp -r '" + gameDir + "/save' save && mkdir -p bosses.d user replay data && cp '" +
                                 gameDir + "/data/groups.dat' '" + gameDir + "/data/bosses.dat' data/";
        if (system(copy.c_str()) != 0)
            ADD_FAILURE() << "cannot copy the game's save/ and data/";
        for (const auto& file : files)
            writeFile(file.first, file.second);
        if (prepare)
            prepare();
        args.insert(args.begin(), "torvex");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        conf = std::make_unique<Conf>(static_cast<int>(argv.size()), argv.data());
        if (tweakShell)
            tweakShell(*conf);
        game = std::make_unique<Game>(*conf);
        game->setClock(&clock);
        testing::internal::CaptureStdout();
        game->init();
        initOutput = testing::internal::GetCapturedStdout();
        // The game seeds its first world from the time of day; a test's
        // games draw the same numbers on every run.
        game->setSeed(kTestSeed);
        // The file the command line names is what the games play (under the
        // name the catalogue may have given it).
        if (conf->fromCommandLine) {
            play.actionKind = conf->commandLineKind;
            play.actionFile = conf->commandLinePattern;
        }
        if (tweak)
            tweak(play);
        auto scripted = std::make_unique<ScriptedInput>(*game);
        input = scripted.get();
        game->setInputForTesting(std::move(scripted));
    }
    ~GameHarness() {
        game.reset();
    }

    // A new game made with play, whose turns the test runs itself, as
    // playGame would.
    void newGame() {
        game->startGame(play);
        game->newGame();
        game->setPlaying(true);
    }

    void turns(int n) {
        for (int i = 0; i < n; ++i)
            game->turn();
    }

    ScratchFolder folder;
    ManualClock clock;
    std::unique_ptr<Conf> conf;  // the shell's settings
    PlaySettings play;           // what newGame hands the game
    std::unique_ptr<Game> game;
    ScriptedInput* input = nullptr;  // owned by the game
    std::string initOutput;
};

// Every object's position after a turn, the ship first.
inline std::vector<Vector2> field(const Game& game) {
    std::vector<Vector2> positions{game.getPlayer()->position};
    for (const Enemy* e : game.enemies())
        positions.push_back(e->position);
    for (const Shot* s : game.shots())
        positions.push_back(s->position);
    return positions;
}

// Plays the replay saved under prefix to its end; the field after every turn.
inline std::vector<std::vector<Vector2>> playBack(GameHarness& h, const std::string& prefix) {
    h.play.replayPlayback = true;
    h.game->loadReplay(prefix);
    h.newGame();
    h.input->axis = MSDL::RIGHT;  // ignored while playing back
    std::vector<std::vector<Vector2>> fields;
    while (!h.game->isGameOver() && fields.size() < 100000) {
        h.game->turn();
        fields.push_back(field(*h.game));
    }
    return fields;
}

}  // namespace testing_support
