#include "world/actionsource.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/bulletinfo.h"
#include "world/enemy.h"
#include "harness.h"
#include "world/player.h"
#include "world/replay.h"
#include "util/error.h"

using testing_support::GameHarness;

namespace {

// A pattern that fires once and ends at once: each boss start shows up as
// one " is next" line and one "start" line.
std::string onePuff(const std::string& speed) {
    return "<?xml version=\"1.0\" ?>\n<bulletml>\n<action label=\"top\">\n"
           "<fire><direction type=\"absolute\">180</direction><speed>" + speed + "</speed><bullet/></fire>\n"
           "</action>\n</bulletml>\n";
}

std::vector<std::string> linesEndingWith(const std::string& text, const std::string& suffix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0)
            lines.push_back(line);
    return lines;
}

TEST(ActionSource, ListOrderIsSharedAndRewoundByEveryNewBoss) {
    GameHarness h("list_order", {"three.act"},
                  {{"three.act", "Commands List # order\n\n# three patterns\np1.xml\np2.xml  trailing words\np3.xml\n"},
                   {"p1.xml", onePuff("1")}, {"p2.xml", onePuff("2")}, {"p3.xml", onePuff("3")}});
    h.newGame();
    testing::internal::CaptureStdout();
    h.turns(61 * 4);  // a pattern that ends at once, then 60 turns of rest: one start per 61 turns
    std::vector<std::string> first = linesEndingWith(testing::internal::GetCapturedStdout(), " is next");
    EXPECT_EQ((std::vector<std::string>{"p1.xml is next", "p2.xml is next", "p3.xml is next", "p1.xml is next"}),
              first);

    // A second boss made now rewinds the cursor the first one is using.
    testing::internal::CaptureStdout();
    h.game->addEnemy(std::make_unique<BossEnemy>(h.game->world(), Vector2(100, 100), &h.game->ballImage(1), &h.game->drawingSurface(),
                                                 h.game->actionSourceForTesting()));
    h.turns(61);
    std::vector<std::string> after = linesEndingWith(testing::internal::GetCapturedStdout(), " is next");
    ASSERT_EQ(2u, after.size());
    EXPECT_EQ("p1.xml is next", after[0]);
    EXPECT_EQ("p2.xml is next", after[1]);
}

// An action file may list Lua scripts beside documents, so every built-in
// pattern can be in normal play; the list order takes both kinds in turn.
TEST(ActionSource, ListsLuaScriptsBesideDocuments) {
    GameHarness h("lua_listed", {"mixed.act"},
                  {{"mixed.act", "Commands List\np1.xml\nspin.lua\n"},
                   {"p1.xml", onePuff("1")},
                   {"spin.lua", "function top()\n  fire(0, 1)\n  quit()\nend\n"}});
    h.newGame();
    EXPECT_EQ((std::vector<std::string>{"p1.xml", "spin.lua"}), h.game->actionSourceForTesting()->patternFiles());
    testing::internal::CaptureStdout();
    h.turns(61 * 3);
    EXPECT_EQ((std::vector<std::string>{"p1.xml is next", "spin.lua is next", "p1.xml is next"}),
              linesEndingWith(testing::internal::GetCapturedStdout(), " is next"));
}

// Normal play draws pattern i of the built-in action file for catalogue
// entry i + 1, and a replay draws from the catalogue size it recorded: the
// shipped action file must list exactly the built-in records, in id order.
TEST(ShippedPatterns, BuiltInActionFileMatchesTheCatalogue) {
    GameHarness h("builtin_agrees", {});
    const std::string copy = std::string("cp '") + TORVEX_GAME_DIR + "'/bosses.d/* bosses.d/";
    ASSERT_EQ(0, std::system(copy.c_str()));
    h.newGame();
    const ActionSource& source = *h.game->actionSourceForTesting();
    const auto& byId = h.game->getCatalogue()->entriesById();
    ASSERT_EQ(static_cast<std::size_t>(h.game->builtInCount()), source.patternCount());
    ASSERT_GE(source.patternCount(), 11u);
    for (std::size_t i = 0; i < source.patternCount(); ++i) {
        EXPECT_EQ(byId[i + 1]->patternPath(), source.patternFiles()[i]);
        // A key inside another key's path would credit the wrong pattern.
        EXPECT_EQ(std::optional<int>(static_cast<int>(i + 1)), source.patternEntries()[i]) << source.patternFiles()[i];
    }
    EXPECT_EQ(PatternOrder::Random, source.order);
}

TEST(ActionSource, SinglePatternInRandomOrderDrawsEveryTime) {
    GameHarness h("single_random", {"p.xml"}, {{"p.xml", onePuff("1")}});
    h.newGame();
    testing::internal::CaptureStdout();
    h.turns(61 * 3);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(3u, linesEndingWith(out, "p.xml is next").size());
    EXPECT_EQ(3u, h.game->getRecorder().recordedRandoms().size());
}

TEST(ActionSource, CommentsOnlyGiveARestingBoss) {
    GameHarness h("comments_only", {}, {{"bosses.d/main.act", "# nothing\n   # still nothing\n#\n"}});
    h.newGame();
    testing::internal::CaptureStdout();
    h.turns(300);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(h.game->enemies().at(0)->hasCommand());
}

TEST(ActionSource, PackedPatternLayoutsPlay) {
    const std::string header = "stream\r\n弾幕\r\n説明\r\nキャプチャ\r\n" + onePuff("1");
    const std::string xml = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<barrage>\n<barrageInfo/>\n"
                            "<bulletml><action label=\"top\"><fire><bullet/></fire></action></bulletml>\n</barrage>\n";
    for (const auto& file : {std::make_pair("user/h.bml", header), std::make_pair("user/x.bml", xml)}) {
        GameHarness h(std::string("layout_") + file.first[5], {file.first}, {{file.first, file.second}});
        h.newGame();
        testing::internal::CaptureStdout();
        h.turns(61);
        EXPECT_EQ(1u, linesEndingWith(testing::internal::GetCapturedStdout(), " is next").size()) << file.first;
        EXPECT_EQ(2u, h.game->objectCount()) << file.first;  // ship and boss: the puff flew down and left
    }
}

// A boss must stay: its vanish, in BulletML or Lua, ends the pattern, and the
// boss rests and plays again. Its bullets still vanish for good.
TEST(ActionSource, ABossVanishEndsItsPatternOnly) {
    const std::string bulletml =
        "<?xml version=\"1.0\" ?>\n<bulletml><action label=\"top\">"
        "<fire><direction type=\"absolute\">90</direction><speed>0.1</speed>"
        "<bullet><action><wait>3</wait><vanish/></action></bullet></fire>"
        "<wait>5</wait><vanish/><wait>1000</wait></action></bulletml>\n";
    const std::string lua =
        "function top() if getTurn() == 0 then fire(0.1, 0, 'shortLived') end\n"
        "  if getTurn() == 5 then vanish() end end\n"
        "function shortLived() if getTurn() == 3 then vanish() end end\n";
    for (const auto& file : {std::make_pair("v.xml", bulletml), std::make_pair("v.lua", lua)}) {
        SCOPED_TRACE(file.first);
        GameHarness h(std::string("boss_vanish_") + file.first[2], {file.first}, {{file.first, file.second}});
        h.newGame();
        testing::internal::CaptureStdout();
        h.turns(61 + 2);
        ASSERT_EQ(2u, h.game->enemies().size()) << "the boss and its bullet";
        h.turns(10);
        const Enemy& boss = *h.game->enemies().at(0);
        EXPECT_EQ(1u, h.game->enemies().size()) << "the bullet vanished";
        EXPECT_TRUE(boss.alive);
        EXPECT_FALSE(boss.hasCommand());
        h.turns(56);  // the rest of 60 turns, then the next start
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(1u, linesEndingWith(out, " end").size()) << out;
        EXPECT_EQ(2u, linesEndingWith(out, " start").size()) << "the boss plays again";
        EXPECT_EQ(&boss, h.game->enemies().at(0));
    }
}

TEST(ActionSource, FailuresNameWhatWentWrong) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;  // after "enemy:<line>: " for runtime errors
        enum { Runtime, User, BulletML } kind;
        // Played from where it lies: a file in user/ is read by the
        // pattern catalogue first, which reports its own errors at start.
        bool outsideUserFolder = false;
    } cases[] = {
        {"no_main", {}, {}, "bosses.d/main.act: action File not Found!\n\n", Case::Runtime},
        {"no_act", {"gone.act"}, {}, "gone.actaction File not Found!\n\n", Case::Runtime},
        {"bad_order", {"a.act"}, {{"a.act", "Commands Sometimes\n"}}, "Unknown \"Commands\" argumentSometimes\n",
         Case::Runtime},
        {"order_comment", {"a.act"}, {{"a.act", "Commands Random#later\n"}},
         "Unknown \"Commands\" argumentRandom#later\n", Case::Runtime},
        {"no_order", {"a.act"}, {{"a.act", "Commands\n"}}, "Unknown \"Commands\" argument\n", Case::Runtime},
        {"no_bml", {"user/gone.bml"}, {}, "user/gone.bml: bml File not Found!\n\n", Case::Runtime},
        {"empty_xml", {"e.bml"}, {{"e.bml", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n"}},
         "e.bml: <barrage> not found\n", Case::Runtime, true},
        {"no_pattern", {"user/n.bml"}, {{"user/n.bml", "<?xml version=\"1.0\"?>\n<barrage><barrageInfo/></barrage>\n"}},
         "user/n.bml: <bulletml> or <lua> not found\n", Case::Runtime},
        {"short_header", {"s.bml"}, {{"s.bml", "group\ntitle\ndescription\ncapture"}}, "s.bml: too short bml file",
         Case::User, true},
        {"bad_pattern", {"a.act"}, {{"a.act", "missing.xml\n"}}, "missing.xml: Failed to open file", Case::BulletML},
        {"no_script", {"a.act"}, {{"a.act", "Commands List\ngone.lua\n"}}, "gone.lua: lua File not Found!\n\n",
         Case::Runtime},
        // A stranger's action file never has a file elsewhere read, nor its
        // text quoted in a message.
        {"absolute", {"a.act"}, {{"a.act", "/etc/passwd\n"}},
         "a.act: /etc/passwd lies outside the game folder; an action file lists patterns of the game folder only",
         Case::User},
        {"above", {"a.act"}, {{"a.act", "Commands List\n../above-secret.lua\n"}, {"../above-secret.lua", "SECRET"}},
         "a.act: ../above-secret.lua lies outside the game folder; an action file lists patterns of the game folder "
         "only",
         Case::User},
    };
    for (const auto& c : cases) {
        GameHarness h(std::string("fail_") + c.name, c.outsideUserFolder ? std::vector<std::string>{} : c.args, c.files,
                      {}, {}, [&c](Conf& conf) {
                          if (c.outsideUserFolder) {
                              conf.commandLineKind = ActionKind::SinglePattern;
                              conf.commandLinePattern = c.args[0];
                              conf.fromCommandLine = true;
                          }
                      });
        try {
            h.newGame();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const BulletMLError& e) {
            EXPECT_EQ(Case::BulletML, c.kind) << c.name;
            EXPECT_EQ(c.message, e.what()) << c.name;
        } catch (const UserError& e) {
            EXPECT_EQ(Case::User, c.kind) << c.name;
            EXPECT_EQ(c.message, e.what()) << c.name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(Case::Runtime, c.kind) << c.name;
            std::string text = e.what();
            EXPECT_EQ(0u, text.find("enemy:")) << c.name << ": " << text;
            ASSERT_NE(std::string::npos, text.find(": ", 6)) << text;
            EXPECT_EQ(c.message, text.substr(text.find(": ", 6) + 2)) << c.name;
        }
    }
}

// Every shipped pattern plays for a while at three ranks without an error;
// the ship cannot be hit, so each pattern runs to its end and starts again.
TEST(ShippedPatterns, EveryPatternPlays) {
    const std::filesystem::path tree = std::filesystem::path(TORVEX_SOURCE_DIR) / "gamedata/tree/bosses.d";
    int played = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tree)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".xml")
            continue;
        for (int level : {0, 50, 100}) {
            std::string file = entry.path().filename().string();
            GameHarness h("shipped_" + file + std::to_string(level), {"bosses.d/" + file},
                          {{"bosses.d/" + file, testing_support::readFile(entry.path().string())}}, [&](PlaySettings& conf) {
                              conf.level = level;
                              conf.playerSize = 0;
                          });
            h.newGame();
            testing::internal::CaptureStdout();
            EXPECT_NO_THROW(h.turns(2000)) << file;
            std::string out = testing::internal::GetCapturedStdout();
            EXPECT_GE(linesEndingWith(out, " end").size(), 1u) << file << " never ended at level " << level;
            EXPECT_LT(h.game->objectCount(), 1500u) << file;
        }
        ++played;
    }
    EXPECT_GE(played, 5);
}

}  // namespace
