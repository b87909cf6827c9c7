// The menus' state machine screen by screen, the layout each state asks
// for, and the pattern lists, on the real Select with scripted presses.
#include <gtest/gtest.h>

#include "catalogue/bulletinfo.h"
#include "fixture.h"
#include "game.h"
#include "media/screen.h"
#include "stores/conf.h"

using testing_support::MenuHarness;

namespace {

// 31 patterns (ids 0 to 30) listed so that id 30 is the 30th entry: id 1 is
// listed last. Group "empty" has no patterns.
std::vector<std::pair<std::string, std::string>> thirtyPatterns() {
    std::string records = "0\nbasic\nmain\nAll\nd\nc\n";
    std::vector<int> order;
    for (int id = 2; id <= 30; ++id)
        order.push_back(id);
    order.push_back(1);
    for (int id : order) {
        const std::string n = std::to_string(id);
        records += n + "\nbasic\np" + n + "\nPattern " + n + "\ndescription " + n + "\ncapture " + n + "\n";
    }
    return {{"data/bosses.dat", records}, {"data/groups.dat", "basic Basic\nempty Empty\n"}};
}

}  // namespace

TEST(SelectStates, EachScreenLeadsWhereItsChoiceSays) {
    struct Case {
        SelectState from;
        const char* presses;
        SelectState to;
        const char* mode;  // "mode" afterwards; null when not stored
    };
    const Case cases[] = {
        {Title, "z", ModeMenu, nullptr},
        {Title, "esc", Quit, nullptr},
        {ModeMenu, "z", StartGame, "0"},
        {ModeMenu, "d z", StartGame, "1"},
        {ModeMenu, "d d z", PatternMenu, "2"},
        {ModeMenu, "d d d z", GroupMenu, "3"},
        {ModeMenu, "d d d d z", ConfigMenu, "4"},
        {ModeMenu, "d d d d d d z", ReplayMenu, "6"},
        {ModeMenu, "x", Restart, nullptr},
        {ModeMenu, "esc", Restart, nullptr},
        {PatternMenu, "d z", PatternDetails, nullptr},
        {PatternMenu, "x", ModeMenu, nullptr},
        {PatternMenu, "esc", Restart, nullptr},
        {GroupMenu, "z", GroupPatternMenu, nullptr},
        {GroupMenu, "x", ModeMenu, nullptr},
        {GroupPatternMenu, "z", PatternDetails, nullptr},
        {GroupPatternMenu, "x", GroupMenu, nullptr},
        {ConfigMenu, "x", ModeMenu, nullptr},
        {ConfigMenu, "z", ModeMenu, nullptr},
        {ConfigMenu, "esc", Restart, nullptr},
        {PatternDetails, "z", StartGame, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from ") + std::to_string(c.from) + " with " + c.presses);
        MenuHarness h("states", {{"save/conf", "mode = 0\ngroup = aimed\nname = Tester\n"}});
        EXPECT_EQ(std::nullopt, h.screen(c.from, c.presses));
        EXPECT_EQ(c.to, h.select->state);
        const ConfMap saved = h.saved();
        if (c.mode != nullptr) {
            EXPECT_EQ(c.mode, saved.at("mode"));
        }
        if (c.to != c.from) {
            EXPECT_EQ(c.from, h.select->previousState);
        }
    }
}

TEST(SelectStates, DetailsCancelGoesBackToTheListItCameFrom) {
    for (SelectState list : {PatternMenu, GroupPatternMenu}) {
        MenuHarness h("details_back");
        h.select->previousState = list;
        EXPECT_EQ(std::nullopt, h.screen(PatternDetails, "x"));
        EXPECT_EQ(list, h.select->state);
    }
}

TEST(SelectStates, RunEndsWithTheResultTheGameActsOn) {
    struct Case {
        const char* presses;
        MenusEnd result;
    };
    const Case cases[] = {{"z x", MenusEnd::NewMenus}, {"esc", MenusEnd::EndProgram}, {"z z", MenusEnd::StartGame}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses);
        MenuHarness h("run");
        h.script->add(c.presses);
        EXPECT_EQ(c.result, h.select->run());
    }
}

// A normal game starts in the large layout with its panels and announces
// every pattern the bosses play.
TEST(SelectStates, NormalPlayStartsInTheLargeLayout) {
    MenuHarness h("normal_start");
    h.script->add("z z");
    ASSERT_EQ(MenusEnd::StartGame, h.select->run());
    const PlaySettings& conf = h.game.game->playSettings();
    EXPECT_EQ(GameMode::Normal, conf.mode);
    EXPECT_EQ("ノーマル()", conf.title);
    EXPECT_TRUE(conf.announcePatterns);
    EXPECT_TRUE(h.game.game->hasPlayfieldView());
    EXPECT_GT(h.count(Colors::white, messageBarRect.x, messageBarRect.y, messageBarRect.w, 1), 200);
}

TEST(SelectLayout, FollowsTheStateUnlessFixLargeIsOn) {
    struct Case {
        SelectState state;
        bool large;  // with "fix_large" off
    };
    const Case cases[] = {
        {ModeMenu, false},   {ConfigMenu, false},      {Restart, false},
        {PatternMenu, true}, {GroupMenu, true},        {GroupPatternMenu, true},
    };
    for (bool fixLarge : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.state) + (fixLarge ? " fixed large" : ""));
            MenuHarness h("layout", {{"save/conf", fixLarge ? "fix_large = on\n" : "fix_large = off\n"}});
            h.select->loadSettings();
            h.select->state = c.state;
            h.select->applySettings();
            EXPECT_EQ(fixLarge || c.large, h.game.game->hasPlayfieldView());
        }
}

// Title, details and the other states keep whatever layout was on.
TEST(SelectLayout, OtherStatesKeepTheLayout) {
    for (bool large : {false, true}) {
        MenuHarness h("keep");
        h.game.game->setLayout(large);
        for (SelectState s : {Title, PatternDetails, ReplayMenu, StartGame}) {
            h.select->state = s;
            h.select->settings["mode"] = "2";
            h.select->applySettings();
            EXPECT_EQ(large, h.game.game->hasPlayfieldView()) << s;
        }
    }
}

// With "fix_large" the panels are drawn when the layout is switched on and
// left alone by later applies: the list screens redraw what they need.
TEST(SelectLayout, FixLargeDrawsThePanelsOnlyWhenTheLayoutChanges) {
    MenuHarness h("fixed", {{"save/conf", "fix_large = on\nstring_dimmed = off\n"}});
    h.select->loadSettings();
    h.select->state = ModeMenu;
    h.select->applySettings();
    ASSERT_TRUE(h.game.game->hasPlayfieldView());
    const Uint32 frame = h.pixel(upperPanelRect.x, upperPanelRect.y + 20);
    EXPECT_EQ(h.colour(Colors::white), frame);
    h.game.game->getScreen()->fillRect(Colors::black);
    h.select->applySettings();
    EXPECT_EQ(h.colour(Colors::black), h.pixel(upperPanelRect.x, upperPanelRect.y + 20));
}

TEST(SelectLayout, StartUpFollowsOnlyFixLarge) {
    for (bool fixLarge : {false, true}) {
        MenuHarness h("startup_layout", {{"save/conf", fixLarge ? "fix_large = on\n" : ""}});
        auto startup = Select::forStartup(*h.game.game->getScreen(), *h.game.conf, *h.game.game);
        startup->loadSettings();
        startup->state = PatternMenu;  // the state plays no part at start-up
        h.game.game->setLayout(!fixLarge);
        startup->applySettings();
        EXPECT_EQ(fixLarge, h.game.game->hasPlayfieldView());
    }
}

// Entry 30 is the 30th listed, so with 24 rows the list starts at row 6
// (the 7th entry, id 7) and the cursor is on the last visible row. A row
// shows exactly a title when drawing that title over it in black leaves no
// white.
TEST(PatternMenu, StartsOnTheSavedPatternWithItsRowVisible) {
    MenuHarness h("pattern_start", thirtyPatterns());
    h.game.conf->stringDimmed = false;
    h.select->settings["bullet"] = "30";
    EXPECT_EQ(std::nullopt, h.screen(PatternMenu, "x"));
    const int listX = playfieldRect.x + 12, listY = playfieldRect.y + 12;
    auto showsOnly = [&](const std::string& title, int row) {
        const int y = listY + row * 16;
        if (h.count(Colors::white, listX, y, 200, 12) == 0)
            return false;
        h.game.game->getScreen()->drawText(title, Vector2(listX, y), Colors::black);
        return h.count(Colors::white, listX, y, 200, 12) == 0;
    };
    EXPECT_TRUE(showsOnly("Pattern 7", 0));
    EXPECT_TRUE(showsOnly("Pattern 30", 23));
    EXPECT_EQ("30", h.saved().at("bullet"));
}

// Moving through the list shows each pattern in the panels: the message
// bar holds the title of the row under the cursor.
TEST(PatternMenu, MovingShowsTheNextPatternAndConfirmStoresIt) {
    auto messageBarAfter = [](const char* folder, const char* presses) {
        MenuHarness h(folder, thirtyPatterns());
        h.select->settings["bullet"] = "2";
        h.select->state = PatternMenu;
        h.script->add(presses);
        h.select->runScreen();
        std::vector<Uint32> bar;
        for (int y = messageBarRect.y + 3; y < messageBarRect.y + 20; ++y)
            for (int x = messageBarRect.x + 3; x < messageBarRect.x + 200; ++x)
                bar.push_back(h.pixel(x, y));
        return std::make_pair(bar, h.saved().at("bullet"));
    };
    const auto stayed = messageBarAfter("pattern_stay", "x");
    const auto moved = messageBarAfter("pattern_move", "d d x");
    const auto movedBack = messageBarAfter("pattern_back", "d d u u x");
    EXPECT_NE(stayed.first, moved.first);
    EXPECT_EQ(stayed.first, movedBack.first);
    EXPECT_EQ("2", stayed.second);
    EXPECT_EQ("4", messageBarAfter("pattern_pick", "d d z").second);
}

TEST(GroupMenus, AnEmptyGroupGoesStraightBackToTheGroups) {
    MenuHarness h("empty_group", thirtyPatterns());
    h.select->settings["group"] = "empty";
    EXPECT_EQ(std::nullopt, h.screen(GroupPatternMenu, ""));
    EXPECT_EQ(GroupMenu, h.select->state);
}

TEST(GroupMenus, ConfirmStoresTheGroupKeyAndItsPattern) {
    MenuHarness h("group_pick", thirtyPatterns());
    EXPECT_EQ(std::nullopt, h.screen(GroupMenu, "d z"));
    EXPECT_EQ("empty", h.saved().at("group"));
    MenuHarness g("group_pattern", thirtyPatterns());
    g.select->settings["group"] = "basic";
    g.select->settings["bullet"] = "5";
    EXPECT_EQ(std::nullopt, g.screen(GroupPatternMenu, "d z"));
    EXPECT_EQ("6", g.saved().at("bullet"));
}

TEST(PlayerName, OnlyANameThatStaysInsideItsFolderCounts) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Tester", true},
        {"プレイヤー", true},
        {"ソフト", true},            // "ソ" ends in byte 0x5C, which is no separator there
        {"", false},
        {"a/b", false},
        {"a\\b", false},
        {"..", false},
        {"x..y", false},
        {"tab\there", false},
        {std::string(32, 'n'), true},
        {std::string(33, 'n'), false},
        {std::string("\x83"), false},  // cut off inside a character
    };
    for (const auto& [name, usable] : cases)
        EXPECT_EQ(usable, isUsablePlayerName(name)) << name;

    MenuHarness h("bad_name");
    h.select->settings["name"] = "../../etc";
    EXPECT_EQ("", h.select->playerName());
    h.select->settings["name"] = "Tester";
    EXPECT_EQ("Tester", h.select->playerName());
}

// The details page and the game after it show the chosen pattern in the
// panels, although every screen starts on a cleared frame buffer.
TEST(PatternDetails, ShowsTheChosenPatternInThePanels) {
    MenuHarness h("details_panels", thirtyPatterns());
    h.game.conf->stringDimmed = false;
    h.select->settings["bullet"] = "5";
    h.game.game->setLayout(true);
    EXPECT_EQ(std::nullopt, h.screen(PatternDetails, "z"));
    EXPECT_EQ(StartGame, h.select->state);
    EXPECT_EQ(h.colour(Colors::white), h.pixel(upperPanelRect.x, upperPanelRect.y + 20));
    Screen& screen = *h.game.game->getScreen();
    const int x = messageBarRect.x + 7, y = messageBarRect.y + 5;
    EXPECT_GT(h.count(Colors::white, x, y, 200, 12), 0);
    screen.drawText("Pattern 5", Vector2(x, y), Colors::black);
    EXPECT_EQ(0, h.count(Colors::white, x, y, 200, 12)) << "the message bar holds the chosen title";
}

// A pattern given on the command line plays in select mode with the saved
// settings read but not applied.
TEST(SelectStates, CommandLinePlayReadsTheSettingsWithoutApplyingThem) {
    MenuHarness h("command_line", {{"save/conf", "mode = 3\nbullet = 2\nlevel = 70\n"}});
    h.select->prepareCommandLinePlay();
    EXPECT_EQ(GameMode::Select, h.select->nextGame().mode);
    EXPECT_EQ("70", h.select->settings.at("level"));
    EXPECT_EQ(50, h.select->nextGame().level);
    EXPECT_EQ(nullptr, h.game.game->getCurrentPattern());
}
