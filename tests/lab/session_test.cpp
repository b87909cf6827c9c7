// The lab on fixture patterns whose figures can be worked out by hand, the
// pictures it writes, and the shipped skins it draws them with.

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "lab/picture.h"
#include "lab/session.h"
#include "support.h"
#include "surface.h"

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
        session = std::make_unique<LabSession>(TORVEX_GAME_DIR);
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
    const LabResult r = session->play(
        write("drop.xml", pattern("<action label=\"top\"><fire><direction type=\"absolute\">180</direction>"
                                  "<speed>0.6</speed><bullet/></fire><wait>999</wait></action>")),
        options);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.survived, 60 + 249);
    EXPECT_EQ(r.peakObjects, 3u);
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

// The build takes a screenshot of every built-in pattern with the lab, so
// the game starts without a "not found" warning for any record.
TEST(BuiltFiles, EveryRecordOfTheCatalogueHasItsScreenshot) {
    std::ifstream records(std::string(TORVEX_GAME_DIR) + "/data/bosses.dat");
    std::vector<std::string> lines;
    for (std::string line; std::getline(records, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 6u * 41);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    int checked = 0;
    for (std::size_t i = 0; i + 5 < lines.size(); i += 6) {
        const std::string& key = lines[i + 2];
        if (key == "main")
            continue;
        SDL_Surface* shot = SDL_LoadBMP((std::string(TORVEX_GAME_DIR) + "/shots/" + key + ".bmp").c_str());
        EXPECT_NE(shot, nullptr) << key;
        if (shot != nullptr) {
            EXPECT_EQ(shot->w, 150) << key;
            EXPECT_EQ(shot->h, 200) << key;
            SDL_FreeSurface(shot);
        }
        ++checked;
    }
    EXPECT_GE(checked, 44);
    SDL_Quit();
}

}  // namespace
