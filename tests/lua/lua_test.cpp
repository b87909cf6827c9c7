#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "world/enemy.h"
#include "world/enemycommandlua.h"
#include "game/harness.h"
#include "world/player.h"
#include "world/replay.h"
#include "world/shot.h"
#include "util/error.h"

using testing_support::GameHarness;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns: the boss only rests\n"};

std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// A game whose boss only rests, plus enemies the test gives Lua scripts.
class LuaGame {
public:
    explicit LuaGame(const std::string& folder = testName()) : h(folder, {}, {kRestingBoss}) { h.newGame(); }

    // The script goes into a file of the scratch folder first.
    Enemy& addScripted(const std::string& script, const std::string& file = "pattern.lua") {
        writeFile(file, script);
        auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &h.game->ballImage(3),
                                             &h.game->drawingSurface(), false);
        testing::internal::CaptureStdout();
        enemy->setCommand(h.game->world(), std::make_unique<EnemyCommandLua>(h.game->world(), file, *enemy));
        loadOutput = testing::internal::GetCapturedStdout();
        return h.game->addEnemy(std::move(enemy));
    }

    // How many commands hold the state, in the room of the game's scripts.
    int commandsUsing(lua_State* L) const { return h.game->world().scripts().commandsUsing(L); }

    static EnemyCommandLua& commandOf(const Enemy& enemy) {
        return dynamic_cast<EnemyCommandLua&>(*enemy.command);
    }

    // The enemies the scripts fired, in the order they came: all but the
    // resting boss and the scripted enemy.
    std::vector<Enemy*> bullets() const {
        const auto& all = h.game->enemies();
        return std::vector<Enemy*>(all.begin() + std::min<std::size_t>(2, all.size()), all.end());
    }

    GameHarness h;
    std::string loadOutput;
};

// A global of the script as text, "nil" when it has none.
std::string global(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string value = text != nullptr ? text : "nil";
    lua_pop(L, 1);
    return value;
}

bool defined(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    bool found = !lua_isnil(L, -1);
    lua_pop(L, 1);
    return found;
}

// The message the first failing turn throws, and what went to stderr.
struct Failure {
    std::string message;
    std::string log;
};

Failure failingTurns(LuaGame& g, int turns) {
    Failure f;
    testing::internal::CaptureStderr();
    try {
        g.h.turns(turns);
        f.message = "(no failure)";
    } catch (const UserError& e) {
        f.message = e.what();
    }
    f.log = testing::internal::GetCapturedStderr();
    return f;
}

TEST(LuaCommand, LoadsFileAndCallsTopEveryTurnAfresh) {
    LuaGame g;
    Enemy& boss = g.addScripted(
        "calls = 0\n"
        "function top() calls = calls + 1; local fresh = 0; fresh = fresh + 1; last = fresh end\n");
    EXPECT_EQ("pattern.lua is next\n", g.loadOutput);
    EnemyCommandLua& command = LuaGame::commandOf(boss);
    EXPECT_EQ("top", command.function());
    EXPECT_EQ(1, g.commandsUsing(command.luaState()));
    g.h.turns(3);
    EXPECT_EQ("3", global(command.luaState(), "calls"));
    EXPECT_EQ("1", global(command.luaState(), "last"));
    EXPECT_EQ(3, command.turns());
    // Only base (with coroutine) and math: nothing reaches files or the system.
    lua_State* L = command.luaState();
    for (const char* present : {"coroutine", "math", "print", "pcall", "newproxy"})
        EXPECT_TRUE(defined(L, present)) << present;
    for (const char* absent : {"io", "os", "string", "table", "require", "debug", "package", "loadlib", "dofile", "loadfile"})
        EXPECT_FALSE(defined(L, absent)) << absent;
}

TEST(LuaCommand, MissingTopFailsOnTheFirstTurn) {
    LuaGame g;
    g.addScripted("function other() end\n");
    Failure f = failingTurns(g, 1);
    EXPECT_EQ("pattern.lua: top: function not found", f.message);
    EXPECT_NE(std::string::npos, f.log.find("pattern.lua: top: function not found\n"));
}

TEST(LuaCommand, LoadFailuresNameTheChunkAndTheKind) {
    LuaGame g;
    Enemy& boss = g.addScripted("function top() end\n");
    struct Case {
        const char* chunk;
        const char* script;  // nullptr: load the chunk as a file that is not there
        const char* prefix;
    } cases[] = {
        {"broken.lua", "function top(\n", "broken.lua: syntax error: "},
        {"missing.lua", nullptr, "missing.lua: some error: "},
        {"user/p.bml", "top = = 1", "user/p.bml: syntax error: "},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string message;
        try {
            if (c.script == nullptr)
                EnemyCommandLua command(g.h.game->world(), c.chunk, boss);
            else
                EnemyCommandLua command(g.h.game->world(), c.chunk, c.script, boss);
        } catch (const UserError& e) {
            message = e.what();
        }
        std::string log = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, message.find(c.prefix)) << message;
        EXPECT_NE(std::string::npos, log.find(message)) << c.chunk;
    }
}

// A file saved with a UTF-8 byte order mark loads; line numbers in
// messages stay those of the file, with or without a "#" first line.
TEST(LuaCommand, ByteOrderMarkIsSkipped) {
    LuaGame g;
    Enemy& boss = g.addScripted("function top() end\n");
    struct Case { const char* file; std::string script, error; } cases[] = {
        {"bom.lua", "\xEF\xBB\xBF" "marked = 1\nfunction top() end\n", ""},
        {"bom_hash.lua", "\xEF\xBB\xBF" "#!/usr/bin/lua\nmarked = 1\n", ""},
        {"bom_broken.lua", "\xEF\xBB\xBF" "marked = 1\nx = = 2\n", "bom_broken.lua: syntax error: bom_broken.lua:2:"},
        {"bom_hash_broken.lua", "\xEF\xBB\xBF" "# a comment\n\nx = = 2\n",
         "bom_hash_broken.lua: syntax error: bom_hash_broken.lua:3:"},
        {"bom_only.lua", "\xEF\xBB\xBF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file, c.script);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string message;
        try {
            EnemyCommandLua command(g.h.game->world(), c.file, boss);
            if (c.script.size() > 3) {
                EXPECT_EQ("1", global(command.luaState(), "marked"));
            }
        } catch (const UserError& e) {
            message = e.what();
        }
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(0u, message.find(c.error)) << message;
        EXPECT_EQ(c.error.empty(), message.empty()) << message;
    }
}

// The checked unpack and collectgarbage behave as Lua's own wherever Lua's
// own is safe: the same values, the same counts, the same errors.
TEST(LuaCommand, UnpackAndCollectgarbageKeepLuasBehaviour) {
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"table.concat and string.rep are not offered: type(string)", "nil"},
        {"select('#', unpack({1, 2, 3}))", "3"},
        {"select(2, unpack({1, 2, 3}))", "2"},
        {"select('#', unpack({1, 2, 3}, 2))", "2"},
        {"select('#', unpack({1, 2, 3}, 3, 1))", "0"},
        {"select('#', unpack({}, -1, 1))", "3"},
        {"unpack({7, 8, 9}, 2.9, 3)", "8"},
        {"select('#', unpack({}, 1, 7997))", "7997"},  // Lua's stack bound, less the three arguments
        {"pcall(unpack, {}, 1, 8001)", "false"},
        {"select(2, pcall(unpack, {}, -2147483648, 2147483647))", "too many results to unpack"},
        {"select('#', unpack({}, 1, 0/0))", "0"},
        {"select(2, pcall(unpack, 5))", "bad argument #1 to '?' (table expected, got number)"},
        {"collectgarbage('count') > 0", "true"},
        {"collectgarbage('setpause', 150)", "200"},
        {"(collectgarbage('setstepmul', 0) or 0) > 0 and collectgarbage('setstepmul', 200)", "1"},
        {"collectgarbage()", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::string expression = std::string(c.expression).find(": ") != std::string::npos
                                           ? std::string(c.expression).substr(std::string(c.expression).find(": ") + 2)
                                           : c.expression;
        LuaGame g;
        Enemy& boss = g.addScripted("function top() end\nresult = tostring(" + expression + ")\n");
        EXPECT_EQ(c.value, global(LuaGame::commandOf(boss).luaState(), "result"));
    }
}

TEST(LuaCommand, TopLevelFailureKeepsWhatWasDefinedBefore) {
    LuaGame g;
    Enemy& boss = g.addScripted(
        "fire = 5\n"  // replaced when the game registers its own
        "function top() firedType = type(fire) end\n"
        "getTurn()\n"  // not registered yet: the chunk stops here
        "function later() end\n");
    lua_State* L = LuaGame::commandOf(boss).luaState();
    EXPECT_EQ("nil", global(L, "later"));
    g.h.turns(1);
    EXPECT_EQ("function", global(L, "firedType"));
}

TEST(LuaCommand, ArgumentCountsAndTypes) {
    struct Case {
        const char* call;
        const char* message;  // nullptr: succeeds
        const char* place = "pattern.lua:1: ";  // the line of the call; none when C code called
    } cases[] = {
        {"fire(1)", "fire must have 2 or 3 or 4 arguments"},
        {"fire(1, 2, 'child', 1, 5)", "fire must have 2 or 3 or 4 arguments"},
        {"fire('x', 1)", "incorrect argument"},
        {"fire(1, {})", "incorrect argument"},
        {"fire(1, 2, {})", "incorrect argument"},
        {"fire(1, 2, 'child', 'n')", "incorrect argument"},
        {"fire(1, 2, 'child', 1e300)", "incorrect argument"},
        {"setSpeed(1, 2, 3)", "setSpeed must have 2 arguments"},
        {"setSpeed(1)", "setSpeed must have 2 arguments"},
        {"setSpeed(nil, 2)", "incorrect argument"},
        {"setPos(1)", "setPos must have 2 arguments"},
        {"setPos(1, 'y')", "incorrect argument"},
        // Caught by the script, the failure still ends the game.
        {"pcall(fire, 1); ok = 1", "fire must have 2 or 3 or 4 arguments", "pattern.lua: "},
        {"setSpeed('1', 2)", nullptr},
        {"setPos(' 10 ', '0x10')", nullptr},
        {"fire(1, 2, 'child', '4')", nullptr},
        {"getX(1, 2, 3)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        LuaGame g(testName() + std::to_string(&c - cases));
        g.addScripted(std::string("function top() ") + c.call + " end\nfunction child() end\n");
        Failure f = failingTurns(g, 1);
        if (c.message == nullptr) {
            EXPECT_EQ("(no failure)", f.message);
            continue;
        }
        const std::string message = std::string(c.place) + c.message;
        EXPECT_EQ(message, f.message);
        EXPECT_EQ(message + "\n", f.log);
        EXPECT_TRUE(g.bullets().empty()) << "a failing fire made a bullet";
    }
}

TEST(LuaCommand, NumericTextIsANumberAndANumberIsAName) {
    LuaGame g;
    Enemy& e = g.addScripted("function top() setSpeed('1', 2); setPos(' 10 ', '0x10'); fire(0, 0, 5) end\n");
    // The child calls the global "5", which the script does not have; it
    // gets its first call in the pass that made it.
    Failure f = failingTurns(g, 1);
    EXPECT_EQ("pattern.lua: 5: function not found", f.message);
    EXPECT_EQ(Vector2(100, 200), e.velocity);
    EXPECT_EQ(Vector2(10, 16), e.center());
}

// A point a script places an enemy at is what the script reads back and
// where its bullets start, to the last bit, though the corner it gives does
// not return it exactly ((0.1 - 3) + 3 is not 0.1); once the enemy moves, its
// centre is its corner's again.
TEST(LuaCommand, APlacedCentreHoldsUntilTheNextMove) {
    LuaGame g;
    Enemy& e = g.addScripted(
        "function top() if getTurn() == 0 then setPos(0.1, 0.3); x = getX(); y = getY(); fire(2, 2, 'child') end end\n"
        "function child() end\n");
    g.h.game->turn();
    lua_State* L = LuaGame::commandOf(e).luaState();
    lua_getglobal(L, "x");
    lua_getglobal(L, "y");
    EXPECT_EQ(0.1, lua_tonumber(L, -2));
    EXPECT_EQ(0.3, lua_tonumber(L, -1));
    lua_pop(L, 2);
    ASSERT_EQ(1u, g.bullets().size());
    const Enemy& child = *g.bullets()[0];
    const double half = child.imageSize().x * 0.5;
    EXPECT_EQ(Vector2(0.1 - half, 0.3 - half) + child.velocity * g.h.game->getTimeStep(), child.position);
    // The walk of that turn moved the enemy (at rest): the centre follows the corner now.
    const double offset = std::floor(e.imageSize().x / 2);
    EXPECT_EQ(Vector2(e.position.x + offset, e.position.y + offset), e.center());
    EXPECT_NE(0.1, e.center().x);
}

TEST(LuaCommand, FireMakesShotsAndChildBullets) {
    LuaGame g;
    Enemy& boss = g.addScripted(
        "function top() if getTurn() == 0 then fire(1, -2); fire(0.5, 0, 'child') end end\n"
        "function child() end\n");
    g.h.game->turn();
    ASSERT_EQ(1u, g.h.game->shots().size());
    const Shot& shot = *g.h.game->shots()[0];
    EXPECT_EQ(Vector2(100, -200), shot.velocity);
    EXPECT_EQ(&g.h.game->ballImage(4), shot.image);  // the boss's generation is even
    ASSERT_EQ(1u, g.bullets().size());
    Enemy& child = *g.bullets()[0];
    EXPECT_EQ(Vector2(50, 0), child.velocity);
    EXPECT_EQ(&g.h.game->ballImage(2), child.image);
    EXPECT_TRUE(child.oddGeneration);
    EXPECT_TRUE(child.vanishAtBorder);
    EnemyCommandLua& childCommand = LuaGame::commandOf(child);
    EXPECT_EQ("child", childCommand.function());
    EXPECT_EQ(LuaGame::commandOf(boss).luaState(), childCommand.luaState());
    EXPECT_EQ(2, g.commandsUsing(childCommand.luaState()));
}

TEST(LuaCommand, FourthFireArgumentIsTruncatedAndMinusOneMeansNone) {
    struct Case {
        const char* argument;
        const char* seen;
    } cases[] = {{"-1", "nil"}, {"-1.5", "nil"}, {"2.7", "2"}, {"-2.5", "-2"}, {"'3'", "3"}, {"0", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        LuaGame g(testName() + std::to_string(&c - cases));
        Enemy& boss = g.addScripted(std::string("function top() if getTurn() == 0 then fire(0, 0, 'child', ") +
                                    c.argument + ") end end\nfunction child(n) seen = tostring(n); quit() end\n");
        g.h.turns(2);
        EXPECT_EQ(c.seen, global(LuaGame::commandOf(boss).luaState(), "seen"));
    }
}

TEST(LuaCommand, QuitEndsOnlyTheBulletsCommand) {
    LuaGame g;
    Enemy& boss = g.addScripted(
        "function top() if getTurn() == 0 then fire(0, 1, 'child') end end\n"
        "function child() quit(); afterQuit = getTurn() end\n");
    g.h.turns(3);
    ASSERT_EQ(1u, g.bullets().size());
    Enemy& child = *g.bullets()[0];
    EXPECT_FALSE(child.hasCommand());  // dropped after the call that quit
    EXPECT_TRUE(child.alive);          // and still flying
    EXPECT_EQ(3, LuaGame::commandOf(boss).turns());
    lua_State* L = LuaGame::commandOf(boss).luaState();
    EXPECT_EQ("0", global(L, "afterQuit"));  // the call went on to its end
    EXPECT_EQ(1, g.commandsUsing(L));
    double y = child.center().y;
    g.h.turns(1);
    EXPECT_GT(child.center().y, y);
}

TEST(LuaCommand, TurnCountsBelongToEachCommand) {
    LuaGame g;
    Enemy& boss = g.addScripted(
        "trace = ''\n"
        "function top() local t = getTurn(); trace = trace .. 'top' .. t .. ' '; "
        "if t == 2 then fire(0, 0, 'child') end; if t == 3 then quit() end end\n"
        "function child() trace = trace .. 'child' .. getTurn() .. ' ' end\n");
    lua_State* L = LuaGame::commandOf(boss).luaState();
    g.h.turns(6);
    // The child's first call comes in the same pass as the turn that fired it.
    EXPECT_EQ("top0 top1 top2 child0 top3 child1 child2 child3 ", global(L, "trace"));
    EXPECT_FALSE(boss.hasCommand());
}

TEST(LuaCommand, BulletsGoOnAfterTheBossCommandEnded) {
    LuaGame g;
    Enemy& boss = g.addScripted(
        "calls = 0\n"
        "function top() fire(0, 0, 'child'); quit() end\n"
        "function child() calls = calls + 1; if calls == 5 then vanish() end end\n");
    lua_State* L = LuaGame::commandOf(boss).luaState();
    g.h.turns(1);
    EXPECT_FALSE(boss.hasCommand());
    ASSERT_EQ(1, g.commandsUsing(L));  // the child holds the state
    g.h.turns(3);
    EXPECT_EQ("4", global(L, "calls"));
    ASSERT_EQ(1u, g.bullets().size());
    g.h.turns(1);
    EXPECT_TRUE(g.bullets().empty());  // vanished and removed in the same turn
    EXPECT_EQ(0, g.commandsUsing(L));
}

TEST(LuaCommand, StateClosesWithItsLastCommand) {
    LuaGame g;
    Enemy& boss = g.addScripted(
        // A finaliser that tells when the state closes.
        "keeper = newproxy(true)\n"
        "getmetatable(keeper).__gc = function() print('state closed') end\n"
        "function top() end\n"
        "function child(n) seen = n end\n");
    lua_State* L = LuaGame::commandOf(boss).luaState();
    std::unique_ptr<EnemyCommand> first = std::move(boss.command);
    Enemy& other = *g.h.game->enemies()[0];
    auto second = std::make_unique<EnemyCommandLua>(g.h.game->world(), ScriptName::of(L, "child"), other, 7);
    auto third = std::make_unique<EnemyCommandLua>(g.h.game->world(), ScriptName::of(L, "child"), other, -1);
    EXPECT_EQ(3, g.commandsUsing(L));
    testing::internal::CaptureStderr();
    first.reset();
    second->runTurn();
    EXPECT_EQ("7", global(L, "seen"));
    second.reset();
    EXPECT_EQ(1, g.commandsUsing(L));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    testing::internal::CaptureStderr();
    third.reset();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(": state closed\n", printed.substr(printed.find(':'))) << printed;
    EXPECT_EQ(0, g.commandsUsing(L));
}

TEST(LuaCommand, Getters) {
    LuaGame g;
    g.h.game->setRank(0.25);
    Enemy& e = g.addScripted(
        "function top() setSpeed(0.5, -0.25); setPos(getPlayerX() - 100, getPlayerY())\n"
        "  angle = getPlayerAngle(); x = getX(); y = getY(); sx = getSpeedX(); sy = getSpeedY()\n"
        "  rank = getRank(); w = getMaxX(); h = getMaxY(); px = getPlayerX(); py = getPlayerY()\n"
        "  psx = getPlayerSpeedX(); psy = getPlayerSpeedY(); turn = getTurn()\n"
        "end\n");
    g.h.input->axis = MSDL::RIGHT;
    g.h.game->turn();
    lua_State* L = LuaGame::commandOf(e).luaState();
    const Player& ship = *g.h.game->getPlayer();
    auto number = [L](const char* name) {
        lua_getglobal(L, name);
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    };
    // Straight to the right, in radians.
    EXPECT_DOUBLE_EQ(1.5707963, number("angle"));
    EXPECT_NEAR(ship.center().x - ship.velocity.x * g.h.game->getTimeStep() - 100, number("x"), 1e-9);
    EXPECT_NEAR(ship.center().y, number("py"), 1e-9);
    EXPECT_DOUBLE_EQ(0.5, number("sx"));
    EXPECT_DOUBLE_EQ(-0.25, number("sy"));
    EXPECT_DOUBLE_EQ(0.25, number("rank"));
    EXPECT_DOUBLE_EQ(300, number("w"));
    EXPECT_DOUBLE_EQ(400, number("h"));
    EXPECT_NEAR(1.65, number("psx"), 1e-12);  // this turn's input was read before the scripts ran
    EXPECT_DOUBLE_EQ(0, number("psy"));
    EXPECT_DOUBLE_EQ(0, number("turn"));
}

// With a top to play, a chunk that stops later only costs what it did not
// define: the game plays on, and its error is a warning on standard error.
TEST(LuaCommand, AChunkThatStopsAfterDefiningTopPlaysWithAWarning) {
    LuaGame g;
    testing::internal::CaptureStderr();
    Enemy& boss = g.addScripted("function top() calls = (calls or 0) + 1 end\nlocal t = nil\nt.x = 1\n");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ("warn: pattern.lua:3: attempt to index local 't' (a nil value)\n", log);
    EXPECT_EQ("(no failure)", failingTurns(g, 2).message);
    EXPECT_EQ("2", global(LuaGame::commandOf(boss).luaState(), "calls"));
}

TEST(LuaCommand, ScriptErrorsAndTheirMessages) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"function top() error('boom', 0) end", "pattern.lua: top: function errored: boom"},
        {"function top() local t = nil; t.x = 1 end", "pattern.lua:1: top: function errored: attempt to index"},
        {"function top() error({}) end", "pattern.lua: top: function errored: (error object is not a string)"},
        {"top = 3", "pattern.lua: top: function not found"},
        // A chunk that fails before it defines top: its own error, at its line.
        {"x = 1\nlocal t = nil; t.x = 1\nfunction top() end", "pattern.lua:2: attempt to index"},
        // A global backed by a failing metamethod is caught too.
        {"setmetatable(_G, {__index = function(t, k) error('no ' .. k, 0) end})", "errored no top"},
        {"function top() math.random(0) end", "pattern.lua:1: top: function errored: bad argument #1 to 'random' (interval is empty)"},
        {"function top() math.random(5, 2) end", "pattern.lua:1: top: function errored: bad argument #2 to 'random' (interval is empty)"},
        {"function top() math.random(1, 2, 3) end", "pattern.lua:1: top: function errored: wrong number of arguments"},
        {"function top() math.random('x') end", "pattern.lua:1: top: function errored: bad argument #1 to 'random' (number expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        LuaGame g(testName() + std::to_string(&c - cases));
        g.addScripted(c.script);
        Failure f = failingTurns(g, 1);
        EXPECT_EQ(0u, f.message.find(c.message)) << f.message;
    }
}

// The C library's generator is in no replay: math.random must take its
// numbers from the recorded stream, in all three forms, and seeding must not
// change them.
TEST(LuaCommand, MathRandomDrawsFromTheRecordedStream) {
    LuaGame g;
    Enemy& enemy = g.addScripted(
        "math.randomseed(42)\n"
        "function top() math.randomseed(7); a = math.random(); b = math.random(6); c = math.random(-3, -1) end\n");
    lua_State* L = LuaGame::commandOf(enemy).luaState();
    const ReplayRecord& recorder = g.h.game->getRecorder();
    for (int turn = 0; turn < 40; ++turn) {
        const std::size_t before = recorder.recordedRandoms().size();
        g.h.turns(1);
        const auto& drawn = recorder.recordedRandoms();
        ASSERT_EQ(before + 3, drawn.size());
        // A raw number equal to the maximum counts as 0, so every result
        // stays below 1 and inside its interval.
        auto fraction = [&](std::int32_t raw) {
            return raw == recorder.getRandomMax() ? 0.0 : static_cast<double>(raw) / recorder.getRandomMax();
        };
        auto number = [L](const char* name) {
            lua_getglobal(L, name);
            const double value = lua_tonumber(L, -1);
            lua_pop(L, 1);
            return value;
        };
        EXPECT_DOUBLE_EQ(fraction(drawn[before]), number("a"));
        EXPECT_EQ(std::floor(fraction(drawn[before + 1]) * 6) + 1, number("b"));
        EXPECT_EQ(std::floor(fraction(drawn[before + 2]) * 3) - 3, number("c"));
    }
}

TEST(LuaCommandDeathTest, PanicWritesErroredAndEndsWithStatusOne) {
    LuaGame g;
    Enemy& e = g.addScripted("function top() end");
    lua_State* L = LuaGame::commandOf(e).luaState();
    EXPECT_EXIT(
        {
            lua_pushstring(L, "out of the blue");
            lua_error(L);
        },
        testing::ExitedWithCode(1), "^errored out of the blue\n");
}

// The "lua" element of a pattern file in XML layout, from the command line.
TEST(LuaPatternFile, XmlLayoutWithLuaElementPlays) {
    const std::string pattern =
        "<?xml version=\"1.0\"?>\n"
        "<barrage>\n"
        "<lua><![CDATA[\n"
        "-- a ring of eight, then rest\n"
        "function top()\n"
        "  local t = getTurn()\n"
        "  if t < 8 then fire(math.sin(t), -math.cos(t), 'spin', t) end\n"
        "  if t == 20 then quit() end\n"
        "end\n"
        "function spin(n) if getTurn() > n then quit() end end\n"
        "]]></lua>\n"
        "</barrage>\n";
    GameHarness h(testName(), {"ring.bml"}, {{"ring.bml", pattern}});
    testing::internal::CaptureStdout();
    h.newGame();
    h.turns(59);
    EXPECT_EQ(1u, h.game->enemies().size());
    h.turns(10);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find(" start\n")) << out;
    EXPECT_EQ(std::string::npos, out.find(" is next")) << "a script text writes no load line";
    ASSERT_EQ(9u, h.game->enemies().size());
    const Enemy& boss = *h.game->enemies()[0];
    ASSERT_TRUE(boss.hasCommand());
    EXPECT_EQ("top", LuaGame::commandOf(boss).function());
    h.turns(20);
    EXPECT_FALSE(boss.hasCommand());
}

// Without CDATA the script's line breaks must survive: a "--" comment ends
// at its line, and the Shift-JIS title before the script reads whole.
TEST(LuaPatternFile, XmlLayoutScriptWithoutCdataKeepsItsLines) {
    const std::string pattern =
        "<?xml version=\"1.0\"?>\n"
        "<barrage><barrageInfo><title>ｼﾝﾌﾟﾙ</title></barrageInfo>\n"
        "<lua>\n"
        "-- rest a little, then fire once and end\n"
        "function top()\n"
        "  if getTurn() == 3 then fire(0, 1) end\n"
        "  if getTurn() == 5 then quit() end\n"
        "end\n"
        "</lua>\n"
        "</barrage>\n";
    GameHarness h(testName(), {"lines.bml"}, {{"lines.bml", pattern}});
    testing::internal::CaptureStdout();
    h.newGame();
    h.turns(80);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find(" end\n")) << out;
    EXPECT_FALSE(h.game->enemies()[0]->hasCommand());
}

}  // namespace

namespace {

// The Lua patterns that ship with the game play through to their end.
TEST(LuaPatternFile, ShippedPatternsPlayToTheirEnd) {
    struct Case {
        const char* file;
        int turns;          // from the start of the pattern to its end and a little more
        bool firesBullets;  // makes enemies of its own, not only shots
    } cases[] = {{"pendulum-arms.lua", 620, false}, {"seed-burst.lua", 500, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(TORVEX_SOURCE_DIR) + "/gamedata/tree/bosses.d/" + c.file;
        GameHarness h(testName() + c.file, {path}, {kRestingBoss});
        testing::internal::CaptureStdout();
        h.newGame();
        std::size_t mostShots = 0, mostEnemies = 0;
        for (int i = 0; i < 61 + c.turns; ++i) {
            h.game->turn();
            mostShots = std::max(mostShots, h.game->shots().size());
            mostEnemies = std::max(mostEnemies, h.game->enemies().size());
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(path + " is next\n"));
        EXPECT_NE(std::string::npos, out.find(" end\n")) << "the pattern did not quit";
        EXPECT_GT(mostShots, 20u);
        EXPECT_EQ(c.firesBullets, mostEnemies > 1);
        EXPECT_FALSE(h.game->enemies()[0]->hasCommand());
    }
}

}  // namespace
