// The screens around a game on the real menus: name entry, the ranking page,
// the after-game screen, the replay list, model replays, the status line and
// the pattern panels.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/bulletinfo.h"
#include "stores/conf.h"
#include "game.h"
#include "world/replay.h"
#include "stores/replayslot.h"
#include "media/screen.h"
#include "select/fixture.h"

using testing_support::fileExists;
using testing_support::MenuHarness;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

std::vector<Uint32> pixels(const MenuHarness& h, const Rect& r) {
    std::vector<Uint32> out;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            out.push_back(h.pixel(x, y));
    return out;
}

// What the rectangle holds when it is cleared and only draw() draws into it;
// the screen keeps that afterwards.
template <class Draw>
std::vector<Uint32> drawnAlone(MenuHarness& h, const Rect& r, Draw draw) {
    h.game.game->getScreen()->fillRect(r, Colors::black);
    draw();
    return pixels(h, r);
}

TEST(NameEntryScreen, StoresTheChosenNameOnce) {
    struct Case {
        const char* presses;
        const char* name;
    } cases[] = {
        {"d d z", "B"},
        {"u z", "."},
        {"d r r d d d z l d z", "AAC"},  // "A C" is refused; the blank then becomes an A
        {"x d d z", "B"},                // a cancelled entry comes back until a name is given
        {"z d r d d z", "AB"},           // three blanks are never stored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presses);
        MenuHarness h(testName(), {{"save/conf", "name = \n"}, {"save/names", "B\n"}});
        EXPECT_EQ(std::nullopt, h.screen(Title, std::string(c.presses) + " z"));
        EXPECT_EQ(ModeMenu, h.select->state);  // the title screen ran after the entry
        EXPECT_EQ(c.name, h.saved().at("name"));
        EXPECT_EQ(std::string(c.name) == "B" ? "B\n" : std::string("B\n") + c.name + "\n", readFile("save/names"));
    }
}

TEST(NameEntryScreen, DrawsTheCellsAndTheMarker) {
    MenuHarness h(testName(), {{"save/conf", "name = \n"}});
    h.select->state = Title;
    h.script->add("d d r");
    // The entry is stopped after the last press, to look at it mid-way.
    struct Peek : public Clock {
        Uint32 ticks() override { return now; }
        void delay(Uint32 ms) override {
            now += ms;
            if (script->finished())
                throw std::runtime_error("stop");
            script->waited(ms);
        }
        Uint32 now = 1000;
        testing_support::MenuScript* script = nullptr;
    } peek;
    peek.script = h.script;
    h.game.game->setClock(&peek);
    EXPECT_THROW(h.select->nameEntry(), std::runtime_error);
    h.game.game->setClock(&h.clock);
    // "B" in white in the left cell, the red marker under the middle one.
    EXPECT_GT(h.count(Colors::white, 200, 300, 8, 12), 5);
    EXPECT_EQ(0, h.count(Colors::red, 200, 300, 8, 20));
    EXPECT_GT(h.count(Colors::red, 208, 304, 8, 12), 0);
}

TEST(RankingPage, RedRowAndOutLine) {
    MenuHarness h(testName(), {{"save/conf", "name = ABC\n"}});
    h.select->loadSettings();
    Rankings& r = h.select->rankings;
    for (int i = 0; i < 10; ++i)
        r.normalRanking[i] = {"N" + std::to_string(i), 100 - 10 * i};
    struct Case {
        std::int32_t score;
        bool special;
        int redRowY;  // -1: none
        int outX;     // -1: no OUT line
    } cases[] = {
        {85, false, 140, -1},   // between 90 and 80: place 2
        {0, false, -1, 10},     // below all ten
        {500, true, 100, -1},   // first special place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        h.game.game->getScreen()->fillRect(Colors::black);
        h.select->recordScore(c.score, c.special);
        h.select->showRanking();
        for (int row = 0; row < 10; ++row) {
            const int y = 100 + 20 * row;
            const int x = c.special ? 160 : 10;
            EXPECT_EQ(y == c.redRowY, h.count(Colors::red, x, y, 140, 12) > 0) << "row " << row;
        }
        EXPECT_EQ(c.outX >= 0, h.count(Colors::red, 0, 300, 300, 12) > 0);
        if (c.outX >= 0) {
            const Rect out(0, 300, 300, 12, true);
            const auto shown = pixels(h, out);
            EXPECT_EQ(shown, drawnAlone(h, out, [&] {
                          h.select->drawGlowText(" OUT  ABC", Vector2(c.outX, 300), Colors::red);
                          h.select->drawGlowText(std::to_string(c.score), Vector2(c.outX + 70, 300), Colors::red);
                      }));
        }
        const std::string written = readFile("save/score.dat");
        EXPECT_EQ(20, std::count(written.begin(), written.end(), '\n'));
    }
    // From the mode menu (RANKING, then any button): nothing is red.
    EXPECT_EQ(std::nullopt, h.screen(ModeMenu, "d d d d d z z x"));
    EXPECT_EQ(-1, h.select->rankings.lastRankIndex);
    h.game.game->getScreen()->fillRect(Colors::black);
    h.select->showRanking();
    EXPECT_EQ(0, h.count(Colors::red, 0, 0, 300, 400));
}

const std::pair<std::string, std::string> kSpray{
    "bosses.d/main.act", "Commands Random\nbosses.d/spray.xml\n"};
const std::pair<std::string, std::string> kSprayPattern{
    "bosses.d/spray.xml",
    "<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\">\n"
    "<repeat><times>100000</times><action>\n"
    "<fire><direction type=\"absolute\">$rand*360</direction><speed>0.5+$rand</speed><bullet/></fire>\n"
    "<wait>3</wait>\n</action></repeat>\n</action>\n</bulletml>\n"};

// The catalogue knows the spray as entry 1.
const std::pair<std::string, std::string> kSprayRecords{
    "data/bosses.dat", "0\nall\nmain\nAll\nd\nc\n1\nall\nspray\nSpray title\nd\nc\n"};

// A short game just played, for the after-game screen to save; the script
// then starts afresh, so that its first step is one that begins.
void playAGame(MenuHarness& h) {
    h.game.newGame();
    h.game.turns(120);
    h.game.game->setPlaying(false);
    h.game.game->setScoreForTesting(2);
    h.script->pause(1);
}

const Rect kSavedLine(5, 365, 291, 26, true);

TEST(AfterGameScreen, DigitsSaveTheReplayAndItsSettings) {
    MenuHarness h(testName(), {kSpray, kSprayPattern, {"save/conf", "mode = 0\nname = ABC\nlevel = 50\n"}});
    h.select->loadSettings();
    playAGame(h);
    h.script->add("key:a key:3 z");
    EXPECT_EQ(AfterGameEnd::BackToMenus, h.select->afterGame());
    for (const char* suffix : {"-input.dat", "-rnd.dat", "-rndmax.dat", "-bullets.dat", "-name.dat", "-conf.dat"})
        EXPECT_TRUE(fileExists(std::string("replay/3") + suffix)) << suffix;
    EXPECT_FALSE(fileExists("replay/a-input.dat"));
    ConfMap stored;
    generateConfMap(nullptr, "replay/3-conf.dat", stored);
    EXPECT_EQ(h.select->settings, stored);
    EXPECT_EQ(120u, readFile("replay/3-input.dat").size());
    const auto shown = pixels(h, kSavedLine);
    EXPECT_EQ(shown, drawnAlone(h, kSavedLine, [&] {
                  h.select->drawGlowText("3に保存しました", Vector2(10, 370), Colors::white);
              }));

    // Button 2 and a closed window end the program.
    h.script->add("esc");
    EXPECT_EQ(AfterGameEnd::EndProgram, h.select->afterGame());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    h.script->pause(1);
    EXPECT_EQ(AfterGameEnd::EndProgram, h.select->afterGame());
    EXPECT_TRUE(h.game.game->quitRequested());
}

// x saves under the file key of the chosen pattern: a user pattern's key
// holds its folder, which is made below "replay/".
TEST(AfterGameScreen, XSavesUnderThePatternsFileKey) {
    MenuHarness h(testName(), {kSpray, kSprayPattern, {"user/dice.xml", kSprayPattern.second}});
    const auto& byId = h.game.game->getCatalogue()->entriesById();
    ASSERT_EQ("user/dice.xml", byId.back()->fileKey);
    h.select->loadSettings();
    h.select->settings["mode"] = "2";
    h.select->settings["bullet"] = std::to_string(byId.size() - 1);
    playAGame(h);
    h.script->add("key:x z");
    EXPECT_EQ(AfterGameEnd::BackToMenus, h.select->afterGame());
    EXPECT_TRUE(fileExists("replay/user/dice.xml-input.dat"));
    EXPECT_TRUE(fileExists("replay/user/dice.xml-conf.dat"));
    // What the REPLAY mechanism loads back is the game just played.
    const auto recorded = h.game.game->getRecorder().recordedInputs();
    h.select->startReplay("replay/user/dice.xml");
    EXPECT_TRUE(h.select->nextGame().replayPlayback);
    EXPECT_EQ(StartGame, h.select->state);
    for (std::uint8_t byte : recorded)
        ASSERT_EQ(byte, h.game.game->getRecorder().nextInput());
}

TEST(AfterGameScreen, AReplayFolderThatCannotBeWrittenSaysSo) {
    MenuHarness h(testName(), {kSpray, kSprayPattern});
    playAGame(h);
    std::filesystem::remove_all("replay");
    writeFile("replay", "a file where the folder should be");
    h.script->add("key:3 z");
    EXPECT_EQ(AfterGameEnd::BackToMenus, h.select->afterGame());
    const auto shown = pixels(h, kSavedLine);
    EXPECT_EQ(shown, drawnAlone(h, kSavedLine, [&] {
                  h.select->drawGlowText("3を保存できませんでした (could not save)", Vector2(10, 370), Colors::white);
              }));
    EXPECT_NE(shown, drawnAlone(h, kSavedLine, [&] {
                  h.select->drawGlowText("3に保存しました", Vector2(10, 370), Colors::white);
              }));
}

// A whole replay of one turn under prefix, with this name file.
void writeSmallReplay(const std::string& prefix, const std::string& nameLine) {
    std::filesystem::create_directories(std::filesystem::path(prefix).parent_path());
    ASSERT_TRUE(writeReplaySlot(prefix, {"\x01", "", "32767", "3", nameLine, "mode = 0\n"}, ReplayPlayedWith{}));
}

// Every row shows the slot, the whole title and the result; with the glosses
// off a title's gloss goes but the result stays. A damaged slot says so, and
// choosing it gives a message instead of a game.
TEST(ReplayList, ShowsEachSlotsTitleAndResult) {
    for (bool english : {false, true}) {
        SCOPED_TRACE(english);
        MenuHarness h(testName(), {{"save/conf", english ? "english = on\n" : "english = off\n"}});
        writeSmallReplay("replay/1", "ノーマル()\n12Sec");
        writeSmallReplay("replay/4", "散弾 (SCATTER)\n57Rank");
        writeFile("replay/7-name.dat", "");  // a name file alone
        writeFile("replay/12-name.dat", "not a slot\n1Sec");
        EXPECT_EQ(std::nullopt, h.screen(ReplayMenu, "d d z x"));
        EXPECT_EQ(ModeMenu, h.select->state);
        EXPECT_EQ(0u, h.saved().count("replay_num"));
        const Rect rows(10, 100, 290, 12 + 25 * 2, true);
        const auto shown = pixels(h, rows);
        const std::vector<std::string> expected =
            english ? std::vector<std::string>{"1 ノーマル() 12Sec", "4 散弾 (SCATTER) 57Rank", "7 壊れています (damaged)"}
                    : std::vector<std::string>{"1 ノーマル 12Sec", "4 散弾 57Rank", "7 壊れています"};
        EXPECT_EQ(shown, drawnAlone(h, rows, [&] { h.select->drawLines(expected, Vector2(10, 100), 25, 99, 0); }));
        const auto note = pixels(h, kSavedLine);
        EXPECT_EQ(note, drawnAlone(h, kSavedLine, [&] {
                      h.select->drawGlowText("7は再生できません (cannot play)", Vector2(10, 370), Colors::white);
                  }));

        EXPECT_EQ(std::nullopt, h.screen(ReplayMenu, "d z"));
        EXPECT_EQ(PlayReplay, h.select->state);
        EXPECT_EQ("4", h.saved().at("replay_num"));
    }
    MenuHarness h(testName());
    std::filesystem::remove_all("replay");
    EXPECT_EQ(std::nullopt, h.screen(ReplayMenu, ""));
    EXPECT_EQ(ModeMenu, h.select->state);
}

// A model replay of a pattern is played when "player_input" is "model";
// without its settings file the details page comes instead of a game.
TEST(ModelReplay, WithoutItsSettingsTheDetailsPageComes) {
    MenuHarness h(testName(), {kSpray, kSprayPattern, kSprayRecords,
                               {"save/conf", "mode = 2\nbullet = 1\nplayer_input = model\nname = ABC\n"}});
    const std::string key = h.game.game->getCatalogue()->entriesById()[1]->fileKey;
    h.select->loadSettings();
    h.select->state = StartGame;
    h.select->applySettings();
    EXPECT_EQ(PatternDetails, h.select->state);
    EXPECT_FALSE(h.select->nextGame().replayPlayback);

    // With the files beside it, the model plays; its settings may ask for
    // the model again without starting it twice.
    playAGame(h);
    ASSERT_TRUE(h.game.game->saveReplay("m"));
    const std::string model = "model/" + key;
    std::filesystem::create_directories(std::filesystem::path(model).parent_path());
    for (const char* suffix : {"-input.dat", "-rnd.dat", "-rndmax.dat", "-bullets.dat"})
        std::filesystem::copy_file(std::string("replay/m") + suffix, model + suffix);
    writeFile(model + "-conf.dat", "mode = 2\nbullet = 1\nplayer_input = model\nlevel = 70\n");
    h.select->state = StartGame;
    h.select->applySettings();
    EXPECT_EQ(StartGame, h.select->state);
    EXPECT_TRUE(h.select->nextGame().replayPlayback);
    EXPECT_EQ(70, h.select->nextGame().level);
}

TEST(PatternPanel, EvasionRateAndInspectionLines) {
    struct Case {
        int started;
        int ended;
        bool inspected;
        std::vector<std::string> lines;
    } cases[] = {
        {10, 3, false, {"回避率  : 70", "最高Rank: 5"}},
        {3, 2, false, {"回避率  : 33", "最高Rank: 5"}},
        {0, 0, false, {"回避率  : 0", "最高Rank: 5"}},
        {1, 1, true, {"回避率  : 0", "最高Rank: 5", "", "難易度: 1", "弾幕密度: 2", "弾速: 3", "自機狙い: 4", "特殊度: 5"}},
    };
    for (const auto& c : cases) {
        BulletDescription entry;
        entry.timesStarted = c.started;
        entry.timesEnded = c.ended;
        entry.bestScore = 5;
        entry.inspected = c.inspected;
        entry.difficulty = 1;
        entry.density = 2;
        entry.speed = 3;
        entry.aim = 4;
        entry.tricky = 5;
        EXPECT_EQ(c.lines, patternRecordLines(entry));
    }
}

// A description far longer than its panel runs on below it, but never past
// the frame buffer (ASan watches the writes).
TEST(PatternPanel, TextBeyondTheScreenIsClipped) {
    MenuHarness h(testName());
    h.game.game->setLayout(true);
    BulletDescription entry;
    entry.description = std::string(40 * 99, 'W');
    entry.capture = std::string(40 * 99, 'W');
    entry.title = std::string(500, 'W');
    h.select->showPatternInfo(entry);
    const Vector2 size = h.game.game->getScreen()->getSize();
    EXPECT_GT(h.count(Colors::white, 330, static_cast<int>(size.y) - 12, 200, 12), 0);
}

// In the large layout the message bar counts the seconds, or the rank in
// special play; an announced pattern's name stays there for three seconds.
TEST(StatusLine, SecondsRankAndAnnouncedPatterns) {
    struct Case {
        const char* conf;
        const char* presses;  // from the title screen to the game
        int turns;
        std::string shown;
    } cases[] = {
        {"mode = 0\n", "z z", 63, "1sec. "},
        {"mode = 0\n", "z z", 130, "2sec. "},
        {"mode = 2\nbullet = 0\nsp = on\n", "z z z z", 30, "1rank. "},
        {"mode = 2\nbullet = 0\nsp = on\n", "z z z z", 30 * 7, "7rank. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        MenuHarness h(testName(), {{"bosses.d/main.act", "# the boss only rests\n"},
                                   {"save/conf", std::string(c.conf) + "name = ABC\nfps = 60\n"}});
        h.script->add(c.presses);
        ASSERT_FALSE(h.game.game->selectGame());
        ASSERT_TRUE(h.game.game->hasPlayfieldView());
        h.game.game->setPlaying(true);
        h.game.game->setClock(&h.game.clock);
        h.game.clock.now = h.clock.now;
        h.game.turns(c.turns);
        const Rect bar(messageBarRect.x + 2, messageBarRect.y + 2, messageBarRect.w - 4, messageBarRect.h - 4, true);
        const auto shown = pixels(h, bar);
        EXPECT_EQ(shown, drawnAlone(h, bar, [&] { h.game.game->getSelect()->showMessage(c.shown); }));
    }
}

// Turns present only the field while nothing beside it changes; on a
// stretched display the message bar still shows each new second, and the
// panels what the frame buffer holds, as SDL's stretch of it shows them.
TEST(StatusLine, AStretchedDisplayShowsTheBarAndTheField) {
    MenuHarness h(testName(), {{"bosses.d/main.act", "# the boss only rests\n"},
                               {"save/conf", "mode = 0\nname = ABC\nfps = 60\nnormal_display = 800x600\n"}});
    h.script->add("z z");
    ASSERT_FALSE(h.game.game->selectGame());
    Screen& screen = *h.game.game->getScreen();
    ASSERT_TRUE(screen.isStretched());
    h.game.game->setPlaying(true);
    h.game.game->setClock(&h.game.clock);
    h.game.clock.now = h.clock.now;
    SDL_Surface* display = screen.display();
    const SDL_PixelFormat& f = *display->format;
    SDL_Surface* expected = SDL_CreateRGBSurface(0, display->w, display->h, 16, f.Rmask, f.Gmask, f.Bmask, f.Amask);
    ASSERT_NE(nullptr, expected);
    auto showsFrameBuffer = [&](int top, int bottom) {
        SDL_SoftStretch(screen.sdl(), nullptr, expected, nullptr);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < display->w; ++x)
                if (reinterpret_cast<Uint16*>(static_cast<Uint8*>(expected->pixels) + y * expected->pitch)[x] !=
                    reinterpret_cast<Uint16*>(static_cast<Uint8*>(display->pixels) + y * display->pitch)[x])
                    return false;
        return true;
    };
    // Below the field: the message bar's rows of the display.
    const int barTop = (messageBarRect.y + 1) * display->h / 450;
    const int barBottom = (messageBarRect.y + messageBarRect.h - 1) * display->h / 450;
    for (int second = 1; second <= 2; ++second) {
        h.game.turns(63);  // the bar has just been redrawn, not yet presented
        h.game.turns(1);
        EXPECT_TRUE(showsFrameBuffer(barTop, barBottom)) << second << "sec.";
    }
    // Above the field, the tops of the panels as the menus drew them.
    EXPECT_TRUE(showsFrameBuffer(0, 10 * display->h / 450)) << "the panels' top";
    SDL_FreeSurface(expected);
}

TEST(StatusLine, AnAnnouncedPatternStaysThreeSeconds) {
    MenuHarness h(testName(), {kSpray, kSprayPattern, kSprayRecords, {"save/conf", "mode = 0\nname = ABC\nfps = 60\n"}});
    h.script->add("z z");
    ASSERT_FALSE(h.game.game->selectGame());
    h.game.game->setPlaying(true);
    h.game.game->setClock(&h.game.clock);
    h.game.clock.now = h.clock.now;
    const Rect bar(messageBarRect.x + 2, messageBarRect.y + 2, messageBarRect.w - 4, messageBarRect.h - 4, true);
    auto showing = [&](const std::string& text) {
        const auto shown = pixels(h, bar);
        return shown == drawnAlone(h, bar, [&] { h.game.game->getSelect()->showMessage(text); });
    };
    h.game.turns(90);  // the boss starts its pattern after resting 60 turns
    EXPECT_TRUE(showing("Spray title"));
    EXPECT_EQ(1, h.game.game->getCurrentPattern()->timesStarted);
    h.game.turns(150);  // 240 turns, 3.8 s: still the name
    EXPECT_TRUE(showing("Spray title"));
    h.game.turns(60);  // past 61 + 3 s
    EXPECT_TRUE(showing("4sec. "));
}

// A 24-bit BMP of one colour, as the lab writes screenshots.
std::string plainBmp(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    const int row = (w * 3 + 3) / 4 * 4;
    std::string bmp(54 + row * h, '\0');
    auto put = [&bmp](std::size_t at, std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            bmp[at + k] = static_cast<char>((v >> (8 * k)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, static_cast<std::uint32_t>(bmp.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(w), 4);
    put(22, static_cast<std::uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
            bmp[at] = static_cast<char>(b);
            bmp[at + 1] = static_cast<char>(g);
            bmp[at + 2] = static_cast<char>(r);
        }
    return bmp;
}

// In normal play the preview panel follows the pattern the boss starts; a
// pattern without a screenshot after one with clears the panel under the
// shorter logo.
TEST(PreviewPanel, FollowsThePlayingPatternAndIsClearedFirst) {
    MenuHarness h(testName(), {kSpray, kSprayPattern, kSprayRecords, {"save/conf", "mode = 0\nname = ABC\nfps = 60\n"}});
    // The scratch folder has no shots/ when the catalogue looks for it.
    std::filesystem::create_directory("shots");
    writeFile("shots/spray.bmp", plainBmp(150, 200, 0, 0, 255));
    h.game.game->getCatalogue()->entriesById().at(1)->hasShot = true;
    h.script->add("z z");
    ASSERT_FALSE(h.game.game->selectGame());
    h.game.game->setPlaying(true);
    h.game.game->setClock(&h.game.clock);
    h.game.clock.now = h.clock.now;
    const int x = lowerLeftPanelRect.x + 20;
    const int lowY = lowerLeftPanelRect.y + 180;  // below the logo, inside a screenshot
    EXPECT_NE(h.colour(Colors::blue), h.pixel(x, lowY));
    h.game.turns(90);  // the boss starts its pattern after resting 60 turns
    EXPECT_EQ(h.colour(Colors::blue), h.pixel(x, lowY)) << "the screenshot of the pattern playing";
    h.game.game->getSelect()->drawPreview(0);
    EXPECT_EQ(h.colour(Colors::black), h.pixel(x, lowY)) << "the old screenshot under the logo";
}

}  // namespace
