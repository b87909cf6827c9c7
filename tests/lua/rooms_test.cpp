// Two worlds' scripts side by side: each runs in its own room, so one's
// work, memory and failures never count against the other.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "world/enemy.h"
#include "world/enemycommandlua.h"
#include "game/harness.h"
#include "world/luasandbox.h"
#include "util/error.h"
#include "world/world.h"

using testing_support::GameHarness;

namespace {

std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// One entry into the state, as a command's turn makes it: the chunk's
// failure, or "" when it ran to its end.
std::string runEntry(lua_State* L, const std::string& chunk) {
    sandbox::startEntry(L);
    if (sandbox::compileSource(L, chunk.data(), chunk.size(), "=entry") != 0)
        return "does not compile: " + sandbox::messageOf(L);
    const int status = sandbox::callScript(L, 0, 0);
    std::string failure = !sandbox::limitsOf(L).stopped.empty() ? sandbox::limitsOf(L).stopped
                          : status != 0                         ? sandbox::messageOf(L)
                                                                : "";
    lua_settop(L, 0);
    return failure;
}

using State = std::unique_ptr<lua_State, sandbox::StateCloser>;

State open(ScriptRoom& room, const char* name) { return State(sandbox::openState(room, name, nullptr)); }

// Two rooms whose turns are open at once, as two worlds on two threads
// have them: each room's turn allows its own scripts the whole budget, and
// no more.
TEST(ScriptRooms, EachRoomsTurnHasItsOwnInstructionBudget) {
    static_assert(6'000'000 < ScriptBounds::kTurnInstructionBudget &&
                  2 * 6'000'000 > ScriptBounds::kTurnInstructionBudget);
    const std::string work = "for i = 1, 6000000 do end";  // one instruction a round
    ScriptRoom a, b;
    State la = open(a, "a.lua"), lb = open(b, "b.lua");
    a.beginTurn();
    b.beginTurn();
    EXPECT_EQ("", runEntry(la.get(), work));
    EXPECT_EQ("", runEntry(lb.get(), work));
    const std::string tooMuch = ": the pattern does too much work in one turn (more than 10000000 Lua instructions)";
    EXPECT_EQ("a.lua" + tooMuch, runEntry(la.get(), work));
    EXPECT_EQ("b.lua" + tooMuch, runEntry(lb.get(), work));
    a.endTurn();
    b.endTurn();
    for (ScriptRoom* room : {&a, &b}) {
        EXPECT_GT(room->measured().peakTurnSteps, ScriptBounds::kTurnInstructionBudget);
        EXPECT_LT(room->measured().peakTurnSteps, 2 * 6'000'000);
    }
}

// What one room's states hold is not counted against the other's cap of
// all its states: together the two hold more than one room may.
TEST(ScriptRooms, EachRoomHasItsOwnMemoryForAllItsStates) {
    // 50 MB in texts of half a megabyte, kept by the state.
    const std::string hoard = "local s = 'x' for i = 1, 19 do s = s .. s end\n"
                              "t = {} for i = 1, 100 do t[i] = s .. i end\n";
    static_assert(50 < (ScriptBounds::kMemoryCap >> 20) && 2 * 50 > (ScriptBounds::kAllStatesCap >> 20));
    ScriptRoom a, b;
    State la = open(a, "a.lua");
    EXPECT_EQ("", runEntry(la.get(), hoard));
    const std::size_t held = a.heldBytes();
    EXPECT_GT(held, std::size_t{50} << 20);
    State lb = open(b, "b.lua");
    EXPECT_EQ("", runEntry(lb.get(), hoard));
    EXPECT_GT(b.heldBytes(), std::size_t{50} << 20);
    EXPECT_EQ(held, a.heldBytes());
    lb.reset();
    EXPECT_EQ(0u, b.heldBytes());
    EXPECT_EQ(held, a.heldBytes());
}

// A second field beside the game's, made of the game's surfaces and clock
// as the game makes its own, with a room of its own and no boss.
class BesideWorld {
public:
    explicit BesideWorld(GameHarness& h) : input(*h.game) {
        WorldSetup setup;
        setup.field = &h.game->drawingSurface();
        for (int i = 0; i < 6; ++i)
            setup.images[static_cast<std::size_t>(i)] = &h.game->ballImage(i);
        setup.input = &input;
        setup.clock = &h.clock;
        PlaySettings settings;
        settings.enemyCount = 0;
        world = std::make_unique<World>(settings, std::move(setup));
    }

    testing_support::ScriptedInput input;
    std::unique_ptr<World> world;
};

Enemy& addScripted(World& world, const std::string& file, const std::string& script) {
    auto enemy = std::make_unique<Enemy>(Vector2(150, 50), Vector2(0, 0), &world.ballImage(3),
                                         &world.drawingSurface(), false);
    enemy->setCommand(world, std::make_unique<EnemyCommandLua>(world, file, script, *enemy));
    return world.addEnemy(std::move(enemy));
}

// Two worlds stepped in turn, phase by phase: the failure a state of the
// first finds as it closes ends the first world's turn alone, and the
// second world's script, which errors itself later, plays on until it
// does. Each world's turns are counted by its own scripts.
TEST(ScriptRooms, OneWorldsScriptFailuresEndOnlyThatWorld) {
    GameHarness h(testName(), {}, {{"bosses.d/main.act", "# no patterns: the boss only rests\n"}});
    h.newGame();
    BesideWorld beside(h);
    World& first = h.game->world();
    World& second = *beside.world;
    ASSERT_NE(&first.scripts(), &second.scripts());
    testing::internal::CaptureStderr();
    // Quits at once: its state closes with the command, and the finaliser
    // runs out of its budget there.
    addScripted(first, "closing.lua",
                "keeper = newproxy(true)\n"
                "getmetatable(keeper).__gc = function() while true do end end\n"
                "function top() quit() end\n");
    Enemy& counting = addScripted(second, "counting.lua",
                                  "function top() if getTurn() == 3 then error('done', 0) end end\n");
    const auto& counter = dynamic_cast<const EnemyCommandLua&>(*counting.command);

    std::string firstError, secondError;
    first.startTurn();
    EXPECT_NO_THROW(second.turn());  // the first world's failure is pending meanwhile
    first.walkField(true);
    first.eraseDrawn();
    try {
        first.afterFrame();
    } catch (const UserError& e) {
        firstError = e.what();
    }
    for (int turn = 0; turn < 5 && secondError.empty(); ++turn) {
        try {
            second.turn();
        } catch (const UserError& e) {
            secondError = e.what();
        }
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("closing.lua: script ran too long", firstError);
    EXPECT_EQ("counting.lua: top: function errored: done", secondError);
    EXPECT_EQ(3, counter.turns());
    EXPECT_TRUE(first.scripts().users.empty());  // the closing state was the first world's only one
    EXPECT_EQ(1u, second.scripts().users.size());
}

}  // namespace
