// The lab on fixture patterns whose figures can be worked out by hand, the
// pictures it writes, and the shipped skins it draws them with.

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bulletml/interpreter.h"
#include "bulletml/workmeter.h"
#include "world/enemycommandlua.h"
#include "game.h"
#include "lab/picture.h"
#include "lab/session.h"
#include "world/replay.h"
#include "support.h"
#include "media/surface.h"

namespace {

namespace fs = std::filesystem;

std::string pattern(const std::string& body) {
    return "<?xml version=\"1.0\" ?>\n<bulletml>\n" + body + "\n</bulletml>\n";
}

// The ship stands at (150, 350) under the boss at (150, 100); the boss
// starts its pattern 60 turns into the game.
class LabFixture : public testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<testing_support::ScratchFolder>(
            testing::UnitTest::GetInstance()->current_test_info()->name());
        // The shipped committee, whatever the game folder's list has become.
        session = std::make_unique<LabSession>(TORVEX_GAME_DIR, false, &std::cerr,
                                               TORVEX_SOURCE_DIR "/gamedata/tree/save/cpuconf");
    }
    void TearDown() override {
        session.reset();
        folder.reset();
    }
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder->path + "/" + name;
        testing_support::writeFile(path, text);
        return path;
    }

    std::unique_ptr<testing_support::ScratchFolder> folder;
    std::unique_ptr<LabSession> session;
};

TEST_F(LabFixture, AnEmptyPatternIsSurvivedWithTheShipAndTheBossAlone) {
    LabOptions options;
    options.turns = 300;
    const LabResult r = session->play(write("empty.xml", pattern("<action label=\"top\"><wait>1</wait></action>")),
                                      options);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.survived, 300);
    EXPECT_EQ(r.peakObjects, 2u);
    EXPECT_GE(r.worstMs, r.meanMs);
    // Nothing made: no density, aim, speed or trickiness, and the fourth
    // root of a product of zero, less 50.
    ASSERT_TRUE(r.inspected);
    EXPECT_EQ(r.figures.density, 0);
    EXPECT_EQ(r.figures.aim, 0);
    EXPECT_EQ(r.figures.speed, 0);
    EXPECT_EQ(r.figures.tricky, 0);
    EXPECT_EQ(r.figures.difficulty, -50);
}

// One shot a turn straight at the still ship at 200 pixels a second once
// the boss starts, 60 turns in: 540 shots in 601 turns of 16 ms (9.616 s),
// 56 a second. Every one is aimed within a degree, and 540 is a multiple
// of five, so the fifth that each shot within 30 degrees adds comes out
// whole: aim 120. Half the speed less 50 is 50; nothing is scripted.
// Difficulty: the fourth root of 56 x 220 x 150 x 100 = 184,800,000 is
// 116.6, less 50.
TEST_F(LabFixture, OneAimedShotATurnIsRatedAsWorkedOutByHand) {
    LabOptions options;
    options.turns = 601;
    options.untouchable = true;
    options.still = true;  // 250 pixels away, the aim stays within a degree
    const LabResult r = session->play(
        write("aimed.xml", pattern("<action label=\"top\"><repeat><times>100000</times><action>"
                                   "<fire><direction type=\"aim\">0</direction><speed>2</speed><bullet/></fire>"
                                   "<wait>1</wait></action></repeat></action>")),
        options);
    EXPECT_EQ(r.error, "");
    ASSERT_TRUE(r.inspected);
    EXPECT_EQ(r.figures.density, 56);
    EXPECT_EQ(r.figures.aim, 120);
    EXPECT_EQ(r.figures.speed, 50);
    EXPECT_EQ(r.figures.tricky, 0);
    EXPECT_EQ(r.figures.difficulty, 66);
}

// One shot a turn to the right at 200 pixels a second (3 1/3 a turn) from
// x = 150: each lives until its centre passes x = 300, 45 turns, so 45
// shots fly at once beside the ship and the boss, and none comes near the ship.
TEST_F(LabFixture, OneShotATurnKeepsAsManyInTheFieldAsATurnsItLives) {
    LabOptions options;
    options.turns = 400;
    const LabResult r = session->play(
        write("stream.xml", pattern("<action label=\"top\"><repeat><times>1000</times><action>"
                                    "<fire><direction type=\"absolute\">90</direction><speed>2</speed><bullet/></fire>"
                                    "<wait>1</wait></action></repeat></action>")),
        options);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.survived, 400);
    EXPECT_EQ(r.peakObjects, 47u);
}

// One shot straight down at 60 pixels a second, one pixel a turn, fired
// when the pattern starts: its centre leaves the boss's centre 250 pixels
// above the ship's and is within 2 pixels of it (the ship's hit radius)
// after 249 turns of flight.
TEST_F(LabFixture, AShotAtTheStillShipHitsItAtTheTurnItArrives) {
    LabOptions options;
    options.turns = 1000;
    options.still = true;
    const LabResult r = session->play(
        write("drop.xml", pattern("<action label=\"top\"><fire><direction type=\"absolute\">180</direction>"
                                  "<speed>0.6</speed><bullet/></fire><wait>999</wait></action>")),
        options);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.survived, 60 + 249);
    EXPECT_EQ(r.peakObjects, 3u);
}

// Fair means the committee lives through every shipped pattern at rank 0
// for at least 30 seconds.
TEST_F(LabFixture, TheCommitteeLivesThroughEveryShippedPatternAtRankZero) {
    LabOptions options;
    options.turns = 1800;
    options.rank = 0;
    const std::vector<CatalogueEntry> patterns = session->builtInPatterns();
    ASSERT_GE(patterns.size(), 44u);
    for (const CatalogueEntry& p : patterns) {
        const LabResult r = session->play(p.path, options);
        EXPECT_EQ(r.error, "") << p.key;
        EXPECT_EQ(r.survived, 1800) << p.key;
        EXPECT_GT(r.peakObjects, 5u) << p.key << " is all but empty";
    }
}

// The bounds on a hostile pattern's work must never touch an honest one:
// every shipped pattern, played by the committee through the lab's whole
// run at the default rank with nothing ending it early, stays below a tenth
// of each per-turn bound.
TEST_F(LabFixture, NoShippedPatternComesNearTheWorkBounds) {
    LabOptions options;
    options.untouchable = true;
    const std::vector<CatalogueEntry> patterns = session->builtInPatterns();
    ASSERT_GE(patterns.size(), 44u);
    std::size_t mostDraws = 0;
    for (const CatalogueEntry& p : patterns) {
        const LabResult r = session->play(p.path, options);
        EXPECT_EQ(r.error, "") << p.key;
        EXPECT_EQ(r.survived, options.turns) << p.key;
        mostDraws = std::max(mostDraws, session->game().getRecorder().mostDrawsInATurn());
    }
    // The session's game runs every pattern's scripts in one room, and
    // charges their BulletML runners to one meter.
    const ScriptMeasures& lua = session->game().world().scripts().measured();
    const FieldWork& fieldWork = session->game().world().fieldMeter().work;
    const FieldStacks& fieldStacks = session->game().world().fieldMeter().stacks;
    std::cout << "most in one turn: " << fieldWork.mostCommandsInATurn << " commands, " << fieldWork.mostNodesInATurn
              << " nodes, " << lua.peakTurnSteps << " Lua instructions, " << mostDraws
              << " draws; most in one Lua entry: " << lua.peakSteps << " instructions, " << lua.peakBytes
              << " bytes; deepest stacks: " << fieldStacks.deepestReferences << " references, "
              << fieldStacks.deepestRepeats << " repeats, " << fieldStacks.mostHeldBytes << " bytes beyond their objects\n";
    EXPECT_LT(fieldWork.mostCommandsInATurn, kFieldCommandsPerTurn / 10);
    EXPECT_LT(fieldStacks.deepestReferences, kMaxReferenceDepth / 10);
    EXPECT_LT(fieldStacks.deepestRepeats, kMaxRepeatDepth / 10);
    EXPECT_LT(fieldStacks.mostHeldBytes, kMaxFieldStackBytes / 10);
    EXPECT_LT(fieldWork.mostNodesInATurn, kFieldNodesPerTurn / 10);
    EXPECT_LT(lua.peakTurnSteps, ScriptBounds::kTurnInstructionBudget / 10);
    EXPECT_LT(mostDraws, ReplayRecord::kMaxDrawsPerTurn / 10);
}

TEST_F(LabFixture, ALoadErrorEndsOnlyThatPattern) {
    LabOptions options;
    options.turns = 100;
    const LabResult broken = session->play(write("broken.xml", "<bulletml><oops/></bulletml>"), options);
    EXPECT_NE(broken.error.find("unknown tag oops"), std::string::npos) << broken.error;
    const LabResult fine =
        session->play(write("fine.xml", pattern("<action label=\"top\"><wait>1</wait></action>")), options);
    EXPECT_EQ(fine.error, "");
    EXPECT_EQ(fine.survived, 100);
}

// A ring fired at once peaks on its firing turn, every bullet still under
// the boss; the picture shows it spread out instead, at a turn within a
// tenth of the peak.
TEST_F(LabFixture, ThePictureShowsTheBulletsSpreadOut) {
    LabOptions options;
    options.turns = 200;
    options.keepPicture = true;
    options.untouchable = true;
    const LabResult r = session->play(
        write("burst.xml", pattern("<action label=\"top\"><repeat><times>40</times><action><fire>"
                                   "<direction type=\"sequence\">9</direction><speed>0.6</speed><bullet/></fire>"
                                   "</action></repeat><wait>1000</wait></action>")),
        options);
    ASSERT_NE(r.picture, nullptr);
    SDL_Surface* half = r.picture->sdl();
    int left = half->w, right = -1;
    SDL_LockSurface(half);
    for (int y = 0; y < half->h; ++y)
        for (int x = 0; x < half->w; ++x)
            if (reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(half->pixels) + y * half->pitch)[x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    SDL_UnlockSurface(half);
    // Under the boss the ring is a few pixels wide; spread, most of the field.
    EXPECT_GT(right - left, 80) << left << " to " << right;
}

TEST_F(LabFixture, ThePicturesHaveTheSizesTheyAreShownAt) {
    LabOptions options;
    options.turns = 200;
    options.shotFile = folder->path + "/shot.bmp";
    options.trailsFile = folder->path + "/trails.bmp";
    session->play(write("ring.xml",
                        pattern("<action label=\"top\"><repeat><times>20</times><action><fire>"
                                "<direction type=\"sequence\">18</direction><speed>1</speed><bullet/></fire>"
                                "</action></repeat><wait>100</wait></action>")),
                  options);
    SDL_Surface* shot = SDL_LoadBMP(options.shotFile.c_str());
    SDL_Surface* trails = SDL_LoadBMP(options.trailsFile.c_str());
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(trails, nullptr);
    EXPECT_EQ(shot->w, 150);
    EXPECT_EQ(shot->h, 200);
    EXPECT_EQ(trails->w, 300);
    EXPECT_EQ(trails->h, 400);
    // The ring's first bullet flies straight down from the boss: its path
    // crosses the row 20 pixels below the boss within a pixel or two of x 150.
    int lit = 0;
    SDL_LockSurface(trails);
    for (int x = 146; x <= 154; ++x) {
        const Uint8* p = static_cast<const Uint8*>(trails->pixels) + 120 * trails->pitch + x * 3;
        lit += p[0] + p[1] + p[2];
    }
    SDL_UnlockSurface(trails);
    EXPECT_GT(lit, 0);
    SDL_FreeSurface(shot);
    SDL_FreeSurface(trails);
}

// Hue in degrees and perceived brightness of an image's mean colour.
struct Look {
    double hue;
    double saturation;
    double brightness;
};

Look lookOf(const Rgb& c) {
    const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    double hue = 0;
    if (mx > mn) {
        if (mx == c.r)
            hue = 60 * std::fmod((c.g - c.b) / (mx - mn) + 6, 6.0);
        else if (mx == c.g)
            hue = 60 * ((c.b - c.r) / (mx - mn) + 2);
        else
            hue = 60 * ((c.r - c.g) / (mx - mn) + 4);
    }
    return {hue, mx > 0 ? (mx - mn) / mx : 0, 0.299 * c.r + 0.587 * c.g + 0.114 * c.b};
}

// The ship must stand out among bullets of any kind: in every shipped skin
// its image differs from each bullet image in brightness, and in hue
// wherever both have a hue to speak of.
TEST(Skins, TheShipDiffersFromEveryBulletInHueAndBrightness) {
    testing_support::ScratchFolder folder("skins");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    int skins = 0;
    for (const auto& skin : fs::directory_iterator(fs::path(TORVEX_SOURCE_DIR) / "gamedata/tree/bmp")) {
        SCOPED_TRACE(skin.path().string());
        const Look ship = lookOf(imageColour(Surface((skin.path() / "ball_r.bmp").string())));
        for (const char* bullet : {"ball_w.bmp", "ball_wb.bmp", "ball_wg.bmp", "ball_wr.bmp"}) {
            SCOPED_TRACE(bullet);
            const Look b = lookOf(imageColour(Surface((skin.path() / bullet).string())));
            EXPECT_GE(std::fabs(ship.brightness - b.brightness), 0.08);
            if (ship.saturation > 0.2 && b.saturation > 0.2) {
                const double d = std::fabs(ship.hue - b.hue);
                EXPECT_GE(std::min(d, 360 - d), 30.0);
            }
        }
        ++skins;
    }
    EXPECT_GE(skins, 2);
    SDL_Quit();
}

}  // namespace

namespace {

// The build rates, photographs and records every built-in pattern with the
// lab, so the game starts without a "not found" warning for any record and
// every pattern has its figures and its model replay.
std::vector<std::string> builtInKeys() {
    std::ifstream records(std::string(TORVEX_GAME_DIR) + "/data/bosses.dat");
    std::vector<std::string> lines, keys;
    for (std::string line; std::getline(records, line);)
        lines.push_back(line);
    for (std::size_t i = 0; i + 5 < lines.size(); i += 6)
        if (lines[i + 2] != "main")
            keys.push_back(lines[i + 2]);
    return keys;
}

TEST(BuiltFiles, EveryRecordOfTheCatalogueHasItsScreenshotFiguresAndModel) {
    const std::string game = TORVEX_GAME_DIR;
    const std::vector<std::string> keys = builtInKeys();
    ASSERT_GE(keys.size(), 44u);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    int lowest = 1000, highest = -1000;
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        SDL_Surface* shot = SDL_LoadBMP((game + "/shots/" + key + ".bmp").c_str());
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(shot->w, 150);
        EXPECT_EQ(shot->h, 200);
        SDL_FreeSurface(shot);
        std::ifstream inspection(game + "/inspection/" + key + ".dat");
        std::string word;
        int difficulty = 0, value = 0;
        ASSERT_TRUE(inspection >> word >> difficulty);
        EXPECT_EQ(word, "difficulty:");
        for (const char* label : {"density:", "speed:", "aim:", "tricky:"}) {
            ASSERT_TRUE(inspection >> word >> value);
            EXPECT_EQ(word, label);
        }
        lowest = std::min(lowest, difficulty);
        highest = std::max(highest, difficulty);
        for (const char* part : {"-input.dat", "-rnd.dat", "-rndmax.dat", "-bullets.dat", "-name.dat", "-conf.dat"})
            EXPECT_TRUE(testing_support::fileExists(game + "/model/" + key + part)) << part;
    }
    SDL_Quit();
    // From the bottom fifth of the 0 to 100 the figure spans to its top fifth.
    EXPECT_LT(lowest, 20);
    EXPECT_GE(highest, 80);
}


}  // namespace

#include "game/harness.h"

namespace {

// A model replay the build made plays back in the game: with its settings
// the recorded inputs steer the ship through the whole recorded game
// (3,600 turns, which the committee lived through), and the playback ends
// one turn after the last, when the record is used up, not at a hit.
TEST(BuiltFiles, AModelReplayPlaysTheCommitteesGameBack) {
    const std::string key = "needle-stream";
    const std::string model = std::string(TORVEX_GAME_DIR) + "/model/" + key;
    const std::size_t inputs = testing_support::readFile(model + "-input.dat").size();
    ASSERT_EQ(inputs, 3600u);
    testing_support::GameHarness h(
        "model_playback", {},
        {{"bosses.d/" + key + ".xml",
          testing_support::readFile(std::string(TORVEX_SOURCE_DIR) + "/gamedata/tree/bosses.d/" + key + ".xml")}},
        [&](PlaySettings& conf) {
            conf.actionKind = ActionKind::SinglePattern;
            conf.actionFile = "bosses.d/" + key + ".xml";
            conf.level = 50;
            conf.replayPlayback = true;
        },
        {}, [&](Conf& conf) {
            conf.fromCommandLine = true;
            conf.commandLinePattern = "bosses.d/" + key + ".xml";
        });
    h.game->loadReplay(model);
    h.newGame();
    testing::internal::CaptureStdout();
    std::size_t turns = 0;
    while (!h.game->isGameOver() && turns < inputs + 10) {
        h.game->turn();
        ++turns;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(turns, inputs + 1);
}

}  // namespace
