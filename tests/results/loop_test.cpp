// The loop a player lives in, on the real menus and the real game: a game
// chosen through the menus, saved under a digit on the after-game screen,
// picked from the replay list and played back. Every turn's input byte and
// every object's position must come out the same, in every mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "world/actionsource.h"
#include "catalogue/bulletinfo.h"
#include "stores/conf.h"
#include "game.h"
#include "world/replay.h"
#include "results/patterns.h"
#include "select/fixture.h"

using testing_support::field;
using testing_support::GameHarness;
using testing_support::MenuScript;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Between games the menus read a script of presses; during a game the ship
// follows one move per turn, and button 2 ends the game after the last.
class LoopInput : public MSDL::InputBase {
public:
    explicit LoopInput(const Game& steered) : game(steered) {}
    MSDL::Axis getAxis() override { return inGame() ? (turn < moves.size() ? moves[turn] : 0) : menus.getAxis(); }
    bool isPressed(int button) override {
        if (!inGame())
            return menus.isPressed(button);
        if (button == 2)
            return !moves.empty() && turn >= moves.size();
        return button == 0 && turn % 13 < 5;  // the slow button now and then
    }
    MSDL::ButtonMap getButtons() override {
        MSDL::ButtonMap all;
        for (int b = 0; b < 5; ++b)
            all[b] = isPressed(b);
        return all;
    }
    bool inGame() const { return game.isPlaying(); }

    const Game& game;  // not owned: the game that owns this input
    MenuScript menus;
    std::vector<MSDL::Axis> moves;  // empty while a replay plays
    std::size_t turn = 0;
};

// A game waits once per turn, in its frame step: there it counts the turn
// and takes the field. Every other wait moves the menu script on.
class LoopClock : public Clock {
public:
    Uint32 ticks() override { return now; }
    void delay(Uint32 ms) override {
        now += ms;
        if (input->inGame()) {
            ++input->turn;
            fields.push_back(field(input->game));
        } else {
            input->menus.waited(ms);
        }
    }
    Uint32 now = 1000;
    LoopInput* input = nullptr;  // not owned
    std::vector<std::vector<Vector2>> fields;
};

class Loop {
public:
    explicit Loop(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files = {},
                  const std::vector<std::string>& args = {})
        : h(folder, args, testing_support::MenuHarness::withItemFiles(files)) {
        const std::string copy = std::string("cp '") + TORVEX_GAME_DIR + "'/bosses.d/* bosses.d/";
        if (std::system(copy.c_str()) != 0)
            ADD_FAILURE() << "cannot copy the shipped patterns";
        auto owned = std::make_unique<LoopInput>(*h.game);
        input = owned.get();
        h.game->setInputForTesting(std::move(owned));
        clock.input = input;
        h.game->setClock(&clock);
        h.play.playerSize = 0;  // for the games a test starts itself; the menus hand their own
    }

    int idOf(const std::string& key) const {
        for (const BulletDescription* e : h.game->getCatalogue()->entriesById())
            if (e->fileKey == key)
                return e->id;
        ADD_FAILURE() << "no entry " << key;
        return 0;
    }

    // One round as the main loop runs it: the menus, then a game. The main
    // loop's newGame after it comes with the next round.
    void round(const std::string& presses) {
        clock.fields.clear();
        input->turn = 0;
        input->menus.add(presses);
        ASSERT_FALSE(h.game->selectGame());
        ASSERT_FALSE(h.game->playGame());
    }

    void plan(int turns) {
        const MSDL::Axis pattern[] = {MSDL::LEFT, MSDL::UP, MSDL::UPRIGHT, MSDL::DOWN, MSDL::NONE, MSDL::DOWNLEFT};
        for (int i = 0; i < turns; ++i)
            input->moves.push_back(pattern[(i / 11) % 6]);
    }

    // Records a game chosen with the presses, saves it as replay 3 and plays
    // it back from the replay list.
    void recordAndReplay(const std::string& presses, int turns) {
        plan(turns);
        // After the game: a button, the key 3, a button to leave.
        round(presses + " z key:3 z");
        const auto recorded = clock.fields;
        const auto inputs = h.game->getRecorder().recordedInputs();
        ASSERT_FALSE(recorded.empty());
        ASSERT_EQ(recorded.size(), inputs.size());
        EXPECT_NE(std::string::npos, readFile("replay/3-name.dat").find('\n'));
        EXPECT_TRUE(testing_support::fileExists("replay/3-conf.dat"));

        // Watching it changes no ranking and no pattern record.
        const auto records = savedRecords();
        input->moves.clear();
        h.game->newGame();
        // Title, REPLAY (the last item), the one saved slot; after the
        // playback a button and a button to leave.
        round("z pgdn z z z z");
        const auto played = clock.fields;
        const auto replayed = h.game->getRecorder().recordedInputs();
        // A game ended by button 2 plays back one turn longer (the last input
        // once more); one ended by a hit ends on the same turn.
        const bool endedByButton = recorded.size() == static_cast<std::size_t>(turns);
        ASSERT_EQ(recorded.size() + (endedByButton ? 1 : 0), played.size());
        for (std::size_t i = 0; i < recorded.size(); ++i)
            ASSERT_EQ(recorded[i], played[i]) << "turn " << i;
        ASSERT_EQ(played.size(), replayed.size());
        EXPECT_TRUE(std::equal(inputs.begin(), inputs.end(), replayed.begin()));
        EXPECT_EQ(records, savedRecords());
    }

    // The rankings and every statistics file, by name.
    static std::map<std::string, std::string> savedRecords() {
        std::map<std::string, std::string> files;
        for (const auto& file : std::filesystem::recursive_directory_iterator("save"))
            if (file.is_regular_file() && file.path().filename() != "conf")
                files[file.path().string()] = readFile(file.path().string());
        return files;
    }

    GameHarness h;
    LoopClock clock;
    LoopInput* input = nullptr;  // owned by the game

};

std::string settings(const std::string& extra) {
    return "name = TST\nfps = 60\nlevel = 50\nenemy_num = 2\nspeed = 100\nbullet_density = 100\n"
           "player_size = 0.5\nplayer_input = human\nstring_dimmed = on\n" + extra;
}

std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

TEST(ReplayLoop, NormalAndSimple) {
    for (const char* mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        Loop loop(testName() + mode);
        writeFile("save/conf", settings(std::string("mode = ") + mode + "\n"));
        loop.recordAndReplay("z z", 500);
        // The result went into the rankings under the player's name, and
        // the patterns the bosses started went into the player's statistics
        // (the game's only: its playback counts for nobody).
        EXPECT_EQ(0u, readFile("save/score.dat").find("TST\t"));
        int started = 0;
        for (const auto& file : std::filesystem::directory_iterator("save"))
            if (file.path().filename().string().rfind("TST", 0) == 0)
                started += std::atoi(readFile(file.path().string()).c_str());
        EXPECT_GE(started, 1);
    }
}

TEST(ReplayLoop, SelectAndGroup) {
    Loop loop(testName());
    const BulletDescription& entry = *loop.h.game->getCatalogue()->entriesById()[3];
    writeFile("save/conf", settings("mode = 2\nbullet = 3\n"));
    loop.recordAndReplay("z z z z", 400);  // title, SELECT, the saved pattern, its details
    writeFile("save/conf", settings("mode = 3\nbullet = 3\ngroup = " + entry.group + "\n"));
    loop.recordAndReplay("z z z z z", 400);  // title, GROUP, the group, the pattern, details
    // No ranking page follows these games, so no ranking took their results.
    EXPECT_EQ(std::string::npos, readFile("save/score.dat").find("TST"));
}

TEST(ReplayLoop, Special) {
    Loop loop(testName());
    writeFile("save/conf", settings("mode = 2\nbullet = 0\nsp = on\n"));
    loop.recordAndReplay("z z z z", 600);
    EXPECT_NE(std::string::npos, readFile("replay/3-name.dat").find("Rank"));
}

TEST(ReplayLoop, LuaPatternUsingMathRandom) {
    Loop loop(testName(), {{"user/dice.lua", testing_support::kDiceScript}});
    writeFile("save/conf", settings("mode = 2\nbullet = " + std::to_string(loop.idOf("user/dice.lua")) + "\n"));
    loop.recordAndReplay("z z z z", 400);
}

// The computer's game and a pattern's model replay are nobody's: the
// rankings and the statistics stay byte for byte as they were.
TEST(ReplayLoop, TheComputersGameAndAModelReplayCountForNobody) {
    Loop loop(testName());
    const BulletDescription& entry = *loop.h.game->getCatalogue()->entriesById()[3];
    writeFile("save/score.dat", "ABC\t12\n");
    const auto before = Loop::savedRecords();
    writeFile("save/conf", settings("mode = 2\nbullet = 3\nplayer_input = cpu\n"));
    loop.plan(300);
    loop.round("z z z z z z");  // title, SELECT, the pattern, its details; after the game two buttons
    EXPECT_GT(loop.clock.fields.size(), 30u);
    EXPECT_EQ(before, Loop::savedRecords());

    for (const char* suffix : {"-input.dat", "-rnd.dat", "-rndmax.dat", "-bullets.dat", "-name.dat", "-conf.dat"}) {
        const std::string model = std::string(TORVEX_GAME_DIR) + "/model/" + entry.fileKey + suffix;
        ASSERT_TRUE(testing_support::fileExists(model)) << model;
        std::filesystem::create_directories("model");
        writeFile("model/" + entry.fileKey + suffix, readFile(model));
    }
    writeFile("save/conf", settings("mode = 2\nbullet = 3\nplayer_input = model\n"));
    loop.input->moves.clear();
    loop.h.game->newGame();
    loop.round("z z z z z z");
    EXPECT_GT(loop.clock.fields.size(), 30u);
    EXPECT_TRUE(loop.h.game->playSettings().replayPlayback);
    EXPECT_EQ(before, Loop::savedRecords());
}

// A person's SELECT game of a user pattern moves that pattern's record.
TEST(ReplayLoop, ASelectGameOfAUserPatternMovesItsRecord) {
    Loop loop(testName(), {{"user/dice.lua", testing_support::kDiceScript}});
    writeFile("save/conf", settings("mode = 2\nbullet = " + std::to_string(loop.idOf("user/dice.lua")) + "\n"));
    loop.plan(200);
    loop.round("z z z z z z");
    EXPECT_EQ("1\n1\n0\n", readFile("save/TSTuser/dice.lua.dat"));
}

// A replay saved by the builds before the manifest (the same six files and
// nothing else) still plays as it did.
TEST(ReplayLoop, AReplayWithoutAManifestStillPlays) {
    Loop loop(testName());
    writeFile("save/conf", settings("mode = 0\n"));
    loop.plan(300);
    loop.round("z z z key:3 z");
    const auto recorded = loop.clock.fields;
    ASSERT_TRUE(std::filesystem::remove("replay/3-manifest.dat"));
    loop.input->moves.clear();
    loop.h.game->newGame();
    loop.round("z pgdn z z z z");
    ASSERT_EQ(recorded.size() + 1, loop.clock.fields.size());
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), loop.clock.fields.begin()));
}

// A NORMAL game's replay names the pattern files its bosses drew from: once
// one of them is changed, the replay is refused instead of playing another
// game.
TEST(ReplayLoop, AReplayWhosePatternsChangedIsRefused) {
    Loop loop(testName());
    writeFile("save/conf", settings("mode = 0\n"));
    loop.plan(200);
    loop.round("z z z key:3 z");
    ASSERT_TRUE(static_cast<Select*>(loop.h.game->getSelect())->startReplay("replay/3"));
    const std::string changed = loop.h.game->actionSourceForTesting()->patternFiles().back();
    writeFile(changed, readFile(changed) + "<!-- changed -->\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(static_cast<Select*>(loop.h.game->getSelect())->startReplay("replay/3"));
    EXPECT_EQ("warn: " + changed + " has changed since the recording; the replay is not played\n",
              testing::internal::GetCapturedStderr());
    EXPECT_FALSE(loop.h.game->playSettings().replayPlayback);
}

const char* const kWaveBml =
    "user\nWave title\nA wave\nStay low\n"
    "<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\">\n"
    "<repeat><times>100000</times><action>\n"
    "<fire><direction type=\"absolute\">$rand*360</direction><speed>0.5+$rand</speed><bullet/></fire>\n"
    "<wait>2</wait>\n</action></repeat>\n</action>\n</bulletml>\n";

// Nothing but the text drawn in black over the line is left there: the
// line reads exactly that.
bool noteReads(testing_support::MenuHarness& h, const std::string& text) {
    const int shown = 290 * 26 - h.count(Colors::black, 5, 365, 290, 26);
    h.select->drawGlowText(text, Vector2(10, 370), Colors::black);
    return shown > 0 && h.count(Colors::black, 5, 365, 290, 26) == 290 * 26;
}

// A pattern given on the command line is played with none of the menus'
// choices; its replay plays that file again with the settings it was
// played with, and is refused once the file is gone or changed.
TEST(ReplayLoop, ACommandLinePatternPlaysAgainFromItsReplay) {
    std::vector<std::pair<std::string, std::string>> kept;
    std::vector<std::vector<Vector2>> recorded;
    std::vector<std::uint8_t> inputs;
    std::vector<std::int32_t> randoms;
    {
        Loop loop(testName() + "_record", {{"wave.bml", kWaveBml}}, {"wave.bml"});
        // A ship a player can have: a replay plays with no size its settings
        // could not hold, so an untouchable one would be hit in the playback.
        loop.h.play.playerSize = 2;
        // Leftovers of the menus that the command-line game does not use.
        writeFile("save/conf", settings("mode = 2\nbullet = 2\nlevel = 90\nenemy_num = 3\n"));
        loop.plan(400);
        loop.round("z key:3 z");
        recorded = loop.clock.fields;
        inputs = loop.h.game->getRecorder().recordedInputs();
        randoms = loop.h.game->getRecorder().recordedRandoms();
        ASSERT_FALSE(randoms.empty());
        EXPECT_EQ(0u, readFile("replay/3-name.dat").find("Wave title\n"));
        EXPECT_EQ("1\n1\n0\n", readFile("save/TSTuser/wave.bml.dat"));
        for (const auto& file : std::filesystem::directory_iterator("replay"))
            kept.emplace_back("replay/" + file.path().filename().string(), readFile(file.path().string()));
        kept.emplace_back("user/wave.bml", readFile("user/wave.bml"));
    }
    {
        Loop loop(testName() + "_play", kept);
        writeFile("save/conf", settings("mode = 0\nlevel = 10\n"));
        loop.round("z pgdn z z z z");
        const auto& played = loop.clock.fields;
        // Ended by button 2, the playback has the last input once more; ended
        // by a hit, it ends on the same turn.
        ASSERT_EQ(recorded.size() + (recorded.size() == 400 ? 1 : 0), played.size());
        for (std::size_t i = 0; i < recorded.size(); ++i)
            ASSERT_EQ(recorded[i], played[i]) << "turn " << i;
        const auto& replayed = loop.h.game->getRecorder().recordedInputs();
        EXPECT_TRUE(std::equal(inputs.begin(), inputs.end(), replayed.begin()));
        const auto& redrawn = loop.h.game->getRecorder().recordedRandoms();
        ASSERT_GE(redrawn.size(), randoms.size());
        EXPECT_TRUE(std::equal(randoms.begin(), randoms.end(), redrawn.begin()));
    }
    struct Case {
        const char* folder;
        const char* pattern;  // null: gone
        const char* note;
    } cases[] = {
        {"_gone", nullptr, "user/wave.bmlがありません (gone)"},
        {"_changed", "user\nWave title\nA wave\nStay low\n<bulletml/>\n", "user/wave.bmlが変わりました (changed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        auto files = kept;
        files.pop_back();
        if (c.pattern != nullptr)
            files.emplace_back("user/wave.bml", c.pattern);
        testing_support::MenuHarness h(testName() + c.folder, files);
        h.game.conf->english = true;
        h.game.conf->stringDimmed = false;
        EXPECT_EQ(std::nullopt, h.screen(ReplayMenu, "z x"));
        EXPECT_EQ(ModeMenu, h.select->state);
        EXPECT_TRUE(noteReads(h, c.note));
        EXPECT_FALSE(h.select->nextGame().replayPlayback);
    }
}

}  // namespace
