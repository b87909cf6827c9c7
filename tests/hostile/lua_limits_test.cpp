// Lua patterns that try to hang the game, escape the sandbox or eat the
// machine's memory: each ends at a clear user error, or plays on.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "enemycommandlua.h"
#include "fixture.h"
#include "game.h"

using hostile::Outcome;
using hostile::play;
using hostile::testName;

namespace {

TEST(LuaLimits, EndlessLoopsRunOutOfTimeWherever) {
    const char* const kTooLong = "pattern.lua: script ran too long";
    struct Case {
        const char* where;
        const char* script;
    } cases[] = {
        {"chunk", "while true do end\nfunction top() end\n"},
        {"top", "function top() while true do end end\n"},
        {"bullet", "function top() if getTurn() == 0 then fire(0, 0, 'b') end end\nfunction b() while true do end end\n"},
        {"caught", "function top() while true do pcall(function() while true do end end) end end\n"},
        {"handler", "function top() while true do xpcall(error, function() while true do end end) end end\n"},
        {"coroutine", "function top() while true do coroutine.resume(coroutine.create(function() while true do end end)) end end\n"},
        {"recursion", "function top() local function f() return f() end f() end\n"},
        {"global lookup", "setmetatable(_G, {__index = function() while true do end end})\n"},
        {"finaliser", "keeper = newproxy(true)\n"
                      "getmetatable(keeper).__gc = function() while true do end end\n"
                      "function top() quit() end\n"},
        {"finaliser at game end", "keeper = newproxy(true)\n"
                                  "getmetatable(keeper).__gc = function() while true do end end\n"
                                  "function top() end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Outcome o = play(testName() + std::to_string(&c - cases), "pattern.lua", c.script, 5);
        EXPECT_EQ(kTooLong, o.error);
        EXPECT_NE(std::string::npos, o.log.find(std::string(kTooLong) + "\n"));
    }
}

// Real patterns (the shipped ones, measured by the pattern tests) stay far
// below the budget; so do loops that merely work hard for a while.
TEST(LuaLimits, HonestWorkPlaysOn) {
    Outcome o = play(testName(), "pattern.lua",
                     "function top() local s = 0 for i = 1, 200000 do s = s + math.sin(i) end total = s end\n", 3);
    EXPECT_EQ("", o.error);
}

// Lua bytecode for a script that sets a global, made with Lua's own dumper.
std::string bytecode() {
    lua_State* L = luaL_newstate();
    std::string out;
    if (luaL_loadstring(L, "escaped = true\nfunction top() end\n") == 0)
        lua_dump(L, [](lua_State*, const void* p, std::size_t n, void* ud) {
            static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
            return 0;
        }, &out);
    lua_close(L);
    return out;
}

// The bytes as a Lua string literal.
std::string luaLiteral(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes)
        out += "\\" + std::to_string(c);
    return out + "\"";
}

TEST(LuaLimits, PrecompiledChunksAreRefusedEverywhere) {
    const std::string code = bytecode();
    ASSERT_EQ('\x1b', code.at(0));
    const std::string refused = ": precompiled chunks are not accepted";
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        const char* error;
    } cases[] = {
        {"file", "pattern.lua", code, "pattern.lua"},
        // Lua's file loader skips a first line starting with "#".
        {"after a first line", "pattern.lua", "#!/usr/bin/lua\n" + code, "pattern.lua"},
        // TinyXML stops at a NUL, so a script text carries at most the
        // start of a chunk; what there is must still not reach Lua's undump.
        {"lua element", "pattern.bml",
         "<?xml version=\"1.0\"?>\n<barrage><lua><![CDATA[" + code.substr(0, code.find('\0')) + "]]></lua></barrage>\n",
         "user/pattern.bml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = play(testName() + std::to_string(&c - cases), c.file, c.text, 2);
        EXPECT_EQ(c.error + refused, o.error);
    }
    // From inside a script: both compiling functions answer nil and why.
    Outcome o = play(testName() + "load", "pattern.lua",
                     "local code = " + luaLiteral(code) + "\n"
                     "function top()\n"
                     "  local f, why = loadstring(code)\n"
                     "  assert(f == nil and why == 'precompiled chunks are not accepted', why)\n"
                     "  local given = false\n"
                     "  f, why = load(function() if given then return nil end given = true return code end)\n"
                     "  assert(f == nil and why == 'precompiled chunks are not accepted', why)\n"
                     "  assert(loadstring('return 1 + 1')() == 2)\n"
                     "  local pieces = {'return ', '3'}\n"
                     "  local i = 0\n"
                     "  assert(load(function() i = i + 1 return pieces[i] end)() == 3)\n"
                     "  assert(escaped == nil)\n"
                     "  quit()\n"
                     "end\n",
                     2);
    EXPECT_EQ("", o.error);
}

TEST(LuaLimits, MemoryIsCappedPerScript) {
    struct Case {
        const char* name;
        const char* script;
        const char* error;
    } cases[] = {
        // Without the cap these stop by themselves at a few hundred MB.
        {"doubling text", "function top() local s = 'x' for i = 1, 28 do s = s .. s end end\n",
         "pattern.lua: top: function errored: not enough memory"},
        {"table of big texts", "local s = 'x' for i = 1, 20 do s = s .. s end\n"
                               "t = {} for i = 1, 300 do t[i] = s .. i end\n"
                               "function top() end\n",
         "pattern.lua: memory error: not enough memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = play(testName() + std::to_string(&c - cases), "pattern.lua", c.script, 2);
        EXPECT_EQ(c.error, o.error);
        EXPECT_LE(EnemyCommandLua::measured().peakBytes, ScriptBounds::kMemoryCap);
    }
}

TEST(LuaLimits, BulletFiredInsideACoroutineHoldsTheState) {
    Outcome o = play(testName(), "pattern.lua",
                     "function top()\n"
                     "  if getTurn() == 0 then coroutine.wrap(function() fire(0, 0.1, 'child') end)() end\n"
                     "end\n"
                     "function child() calls = (calls or 0) + 1 if calls == 3 then vanish() end end\n",
                     5);
    EXPECT_EQ("", o.error);
    EXPECT_EQ(3u, o.mostObjects);  // ship, boss and the child
}

}  // namespace

namespace {

// Every shipped script pattern, played to its end, stays far below the
// script budget, the script memory cap and the object cap; the figures are
// printed for the record (instructions are counted in steps of a thousand,
// so a script that stays under one thousand per call shows 0).
TEST(ShippedPatterns, StayFarBelowTheLimits) {
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(TORVEX_SOURCE_DIR) / "gamedata" / "tree";
    int played = 0;
    for (const auto& entry : fs::recursive_directory_iterator(shipped)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".lua" && !(ext == ".bml" && testing_support::readFile(entry.path()).find("<lua") != std::string::npos))
            continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EnemyCommandLua::measured() = ScriptMeasures{};
        Outcome o = play(testName() + std::to_string(played++), name, testing_support::readFile(entry.path()), 700);
        EXPECT_EQ("", o.error);
        const ScriptMeasures& m = EnemyCommandLua::measured();
        std::printf("%-28s objects %6zu  instructions per entry %9ld  script memory %8zu bytes\n", name.c_str(),
                    o.mostObjects, m.peakSteps, m.peakBytes);
        EXPECT_LT(m.peakSteps, ScriptBounds::kInstructionBudget / 100);
        EXPECT_LT(m.peakBytes, ScriptBounds::kMemoryCap / 64);
        EXPECT_LT(o.mostObjects, Game::kMaxObjects / 10);
    }
    EXPECT_GT(played, 0);
}

}  // namespace
