// Lua patterns that try to hang the game, escape the sandbox or eat the
// machine's memory: each ends at a clear user error, or plays on.

#include <gtest/gtest.h>

#include <lua.hpp>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "world/enemycommandlua.h"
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
        EXPECT_LE(o.lua.peakBytes, ScriptBounds::kMemoryCap);
    }
}

// Every boss of a Lua pattern has a state of its own: together they hold no
// more than the cap of all states, however many bosses there are.
TEST(LuaLimits, MemoryIsCappedAcrossStates) {
    // 40 MB in texts of half a megabyte, kept by the chunk.
    const char* hoard = "local s = 'x' for i = 1, 19 do s = s .. s end\n"
                        "t = {} for i = 1, 80 do t[i] = s .. i end\n"
                        "function top() end\n";
    struct Case {
        int bosses;
        const char* error;
    } cases[] = {{1, ""}, {2, ""}, {3, "pattern.lua: memory error: not enough memory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bosses);
        Outcome o = play(testName() + std::to_string(c.bosses), "pattern.lua", hoard, 2, {},
                         [&](PlaySettings& conf) { conf.enemyCount = c.bosses; });
        EXPECT_EQ(c.error, o.error);
    }
    static_assert(2 * 40 < (ScriptBounds::kAllStatesCap >> 20) && 3 * 40 > (ScriptBounds::kAllStatesCap >> 20));
}

// Lua's compiler runs no instruction, and its time grows with the square
// of an "or" or "elseif" chain's length: what is compiled at once is
// capped, and each compile's time is the running entry's.
const std::string kCompiledTooLarge = "the script is larger than " +
                                      std::to_string(ScriptBounds::kCompiledBytes >> 10) +
                                      " KB, more than the game compiles at once";

std::string repeated(const std::string& piece, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes)
        out += piece;
    return out;
}

// The chains at their costliest per byte, just past the cap.
std::string orChain(std::size_t bytes) { return "x = " + repeated("\"\"or", bytes) + "\"\"\n"; }
std::string elseifChain(std::size_t bytes) { return "if x then " + repeated("elseif\"\"then ", bytes) + "end\n"; }

std::string inLuaElement(const std::string& script) {
    return "<?xml version=\"1.0\"?>\n<barrage><lua><![CDATA[" + script + "]]></lua></barrage>\n";
}

// Lua that builds a chain of n pieces by doubling (scripts have no string
// library), named s.
std::string luaChain(const char* piece, int n, const char* head, const char* tail) {
    return std::string("local function rep(t, n) local out = '' while n > 0 do if n % 2 == 1 then out = out .. t end "
                       "t = t .. t n = math.floor(n / 2) end return out end\n") +
           "local s = '" + head + "' .. rep('" + piece + "', " + std::to_string(n) + ") .. '" + tail + "'\n";
}

TEST(LuaLimits, CompilingIsBoundedInSizeAndTime) {
    const std::size_t past = ScriptBounds::kCompiledBytes + 1;
    const std::string top = "function top() end\n";
    // Just under the cap: the costliest compiles allowed.
    const int orTerms = static_cast<int>((ScriptBounds::kCompiledBytes - 8) / 4);
    const int elseifTerms = static_cast<int>((ScriptBounds::kCompiledBytes - 13) / 14) - 1;
    const std::string nearCap = luaChain("\"\"or", orTerms, "x=", "\"\"");
    const std::string nearCapElseif = luaChain("elseif\"\"then ", elseifTerms, "if x then ", "end");
    struct Case {
        const char* name;
        const char* file;
        std::string text;
        std::string error;
    } cases[] = {
        {"or chain as the chunk", "pattern.lua", orChain(past) + top, "pattern.lua: " + kCompiledTooLarge},
        {"elseif chain as the chunk", "pattern.lua", elseifChain(past) + top, "pattern.lua: " + kCompiledTooLarge},
        {"or chain after a first line", "pattern.lua", "#!/usr/bin/lua\n" + orChain(past) + top,
         "pattern.lua: " + kCompiledTooLarge},
        {"or chain in a lua element", "pattern.bml", inLuaElement(orChain(past) + top),
         "user/pattern.bml: " + kCompiledTooLarge},
        {"elseif chain in a lua element", "pattern.bml", inLuaElement(elseifChain(past) + top),
         "user/pattern.bml: " + kCompiledTooLarge},
        {"or chains through loadstring", "orchain-loadstring.lua", hostile::regression("orchain-loadstring.lua"),
         "orchain-loadstring.lua: script ran too long"},
        {"elseif chains through loadstring", "elseif-chain.lua", hostile::regression("elseif-chain.lua"),
         "elseif-chain.lua: script ran too long"},
        // A compile is charged by its length: one of the largest a turn
        // plays on, two in one entry or one turn are past the budget, well
        // before the clock would see them.
        {"one largest compile a turn", "pattern.lua", nearCap + "function top() assert(loadstring(s)) end\n", ""},
        {"two largest compiles in one entry", "pattern.lua",
         nearCap + "function top() assert(loadstring(s)) assert(loadstring(s)) end\n",
         "pattern.lua: script ran too long"},
        {"two largest compiles in one turn", "pattern.lua",
         nearCap + "function top() fire(0, 0, 'again') fire(0, 0, 'again') end\n"
                   "function again() assert(loadstring(s)) end\n",
         "pattern.lua: the pattern does too much work in one turn (more than 10000000 Lua instructions)"},
        // Each compile is allowed; the budget sees what they add up to.
        {"or chains under the cap through loadstring", "pattern.lua",
         nearCap + "function top() while true do assert(loadstring(s)) end end\n", "pattern.lua: script ran too long"},
        {"elseif chains under the cap through loadstring", "pattern.lua",
         nearCapElseif + "function top() while true do assert(loadstring(s)) end end\n",
         "pattern.lua: script ran too long"},
        {"or chains under the cap in the chunk", "pattern.lua",
         nearCap + "while true do assert(loadstring(s)) end\n" + top, "pattern.lua: script ran too long"},
        {"or chains under the cap through load", "pattern.lua",
         nearCap + "function top() while true do local given = false\n"
                   "  assert(load(function() if given then return nil end given = true return s end)) end end\n",
         "pattern.lua: script ran too long"},
        {"or chains through load, piece by piece", "pattern.lua",
         "function top() while true do local n = 0\n"
         "  load(function() n = n + 1 if n == 1 then return 'x=' end return '\"\"or' end) end end\n",
         "pattern.lua: script ran too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = play(testName() + std::to_string(&c - cases), c.file, c.text, 3);
        EXPECT_EQ(c.error, o.error);
    }
}

// What loadstring and load answer past the cap, and how much of an
// endless reader they read; up to the cap they compile as before.
TEST(LuaLimits, CompilingFunctionsRefuseTooLargeSourceAsLuaRefusesBadSource) {
    const std::size_t cap = ScriptBounds::kCompiledBytes;
    ASSERT_EQ(0u, cap % 4);
    Outcome o = play(testName(), "pattern.lua",
                     luaChain("\"\"or", static_cast<int>(cap / 4), "x=", "\"\"") +
                         "local why = '" + kCompiledTooLarge + "'\n"
                         "local turn = 0\n"
                         "function top()\n"
                         "  turn = turn + 1\n"
                         // A compile of the largest size takes half a turn's
                         // budget, so the three of them take a turn each.
                         // Exactly the cap: 'return ' and '\"\"' and three spaces.
                         "  local under = 'return ' .. rep('\"\"or', " + std::to_string(cap / 4 - 3) + ") .. '\"\"   '\n"
                         "  assert(#under == " + std::to_string(cap) + ", #under)\n"
                         "  if turn == 2 then\n"
                         "    assert(loadstring(under)() == '')\n"
                         "    return\n"
                         "  end\n"
                         "  if turn == 3 then\n"
                         "    local given = false\n"
                         "    assert(load(function() if given then return nil end given = true return under end)() == '')\n"
                         "    quit()\n"
                         "    return\n"
                         "  end\n"
                         "  local f, e = loadstring(s)\n"
                         "  assert(f == nil and e == why, e)\n"
                         "  local n = 0\n"
                         "  f, e = load(function() n = n + 1 if n == 1 then return 'x=' end return '\"\"or' end)\n"
                         "  assert(f == nil and e == why, e)\n"
                         "  assert(n == " + std::to_string(cap / 4 + 1) + ", n)\n"
                         "  f, e = load(function() return s end)\n"
                         "  assert(f == nil and e == why, e)\n"
                         "end\n",
                     3);
    EXPECT_EQ("", o.error) << o.log;
}

// An error object that is not text says what it is through __tostring,
// run as the script's code within the entry's budget.
TEST(LuaLimits, ErrorObjectsAreWordedByTheirTostringWithinTheBudget) {
    const std::string errored = "pattern.lua: top: function errored: ";
    const auto withTostring = [](const std::string& body) {
        return "function top() error(setmetatable({}, {__tostring = " + body + "})) end\n";
    };
    struct Case {
        const char* name;
        std::string script;
        std::string error;
    } cases[] = {
        {"the reproducer", hostile::regression("error-table-tostring.lua"), errored + "my table error"},
        {"a string", withTostring("function() return 'my table error' end"), errored + "my table error"},
        {"a number", withTostring("function() return 42 end"), errored + "42"},
        {"a table", withTostring("function() return {} end"),
         errored + "(the error object's __tostring returned no string)"},
        {"nothing", withTostring("function() end"), errored + "(the error object's __tostring returned no string)"},
        {"an error", withTostring("function() error('again', 0) end"),
         errored + "(the error object's __tostring failed: again)"},
        {"an error placed", withTostring("function() error('again') end"),
         errored + "(the error object's __tostring failed: pattern.lua:1: again)"},
        {"a table error", withTostring("function() error({}) end"), errored + "(the error object's __tostring failed)"},
        {"an error that words itself the same way",
         "local e = {} setmetatable(e, {__tostring = function() error(e) end})\nfunction top() error(e) end\n",
         errored + "(the error object's __tostring failed)"},
        {"no function", withTostring("'text'"),
         errored + "(the error object's __tostring failed: attempt to call a string value)"},
        {"an endless loop", withTostring("function() while true do end end"), "pattern.lua: script ran too long"},
        // Lua's own bound on nested C calls ends it first.
        {"endless recursion", withTostring("function(t) return tostring(t) end"),
         errored + "(the error object's __tostring failed: C stack overflow)"},
        {"a userdata", "local u = newproxy(true) getmetatable(u).__tostring = function() return 'proxy' end\n"
                       "function top() error(u) end\n",
         errored + "proxy"},
        {"in the chunk", "error(setmetatable({}, {__tostring = function() return 'early' end}))\n",
         "pattern.lua: early"},
        {"a table without __tostring", "function top() error({}) end", errored + "(error object is not a string)"},
        {"nil", "function top() error(nil) end", errored + "(error object is not a string)"},
        {"a number itself", "function top() error(42) end", "pattern.lua:1: top: function errored: 42"},
        {"a number at level 0", "function top() error(42, 0) end", errored + "42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = play(testName() + std::to_string(&c - cases), "pattern.lua", c.script, 2);
        EXPECT_EQ(c.error, o.error);
    }
}

// A bullet fired with a function's name holds the name as the state's one
// string, so a long name costs the state its size once, not each bullet.
TEST(LuaLimits, BulletsShareTheirFunctionsNameHoweverLong) {
    const std::string longName = "local s = 'f' for i = 1, 19 do s = s .. s end\n";  // 524,288 bytes
    struct Case {
        const char* name;
        std::string script;
        std::string error;
        std::size_t objects;  // the most the field held
    } cases[] = {
        {"the reproducer", hostile::regression("longname-fire.lua"), "", World::kMaxObjects},
        {"from a coroutine", longName + "_G[s] = function() end\n"
                                        "function top() coroutine.wrap(function() for i = 1, 1000 do fire(0, 0, s) end end)() end\n",
         "", World::kMaxObjects},
        // Names that differ are each the state's: its memory cap holds them.
        {"each bullet its own name", longName + "setmetatable(_G, {__index = function() return function() end end})\n"
                                                "function top() for i = 1, 1000 do fire(0, 0, s .. i) end end\n",
         "pattern.lua: top: function errored: not enough memory", 0},
        {"a name no function has", longName + "function top() fire(0, 0, s) end\n",
         "pattern.lua: " + std::string(64, 'f') + "...: function not found", 0},
        {"a failing function of a long name", longName + "_G[s] = function() error('no', 0) end\n"
                                                         "function top() fire(0, 0, s) end\n",
         "pattern.lua: " + std::string(64, 'f') + "...: function errored: no", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = play(testName() + std::to_string(&c - cases), "pattern.lua", c.script, 60);
        EXPECT_EQ(c.error, o.error);
        if (c.objects != 0) {
            EXPECT_EQ(c.objects, o.mostObjects);
        }
        EXPECT_LE(o.lua.peakBytes, ScriptBounds::kMemoryCap);
    }
}

// Bytes malloc has handed out, those it mapped for large blocks included.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What the game's heap holds for each of the reproducer's bullets, beside
// the one name the state holds: a bullet's own parts, no copy of the name.
TEST(LuaLimits, ABulletOfALongNameHoldsNoCopyOfIt) {
    testing_support::GameHarness h(testName(), {"longname-fire.lua"},
                                   {{"longname-fire.lua", hostile::regression("longname-fire.lua")}});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    h.newGame();
    h.turns(hostile::kRest - 1);
    const std::size_t before = heapInUse();
    h.turns(60);
    const std::size_t after = heapInUse();
    const std::size_t objects = h.game->objectCount();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(World::kMaxObjects, objects);
    // 1,015,808 bytes a name; a bullet's own parts are far below a tenth of it.
    EXPECT_LT(after - std::min(after, before), objects * 100'000) << (after - before) / objects << " bytes a bullet";
    std::printf("%zu bullets: %zu bytes of heap each\n", objects, (after - std::min(after, before)) / objects);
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
// script budget, the script memory cap, the object cap and the size Lua
// compiles at once; the figures are printed for the record (instructions
// are counted in steps of a thousand, so a script that stays under one
// thousand per call shows 0).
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
        Outcome o = play(testName() + std::to_string(played++), name, testing_support::readFile(entry.path()), 700);
        EXPECT_EQ("", o.error);
        const ScriptMeasures& m = o.lua;
        std::printf("%-28s objects %6zu  instructions per entry %9ld  script memory %8zu bytes\n", name.c_str(),
                    o.mostObjects, m.peakSteps, m.peakBytes);
        EXPECT_LT(m.peakSteps, ScriptBounds::kInstructionBudget / 100);
        EXPECT_LT(m.peakBytes, ScriptBounds::kMemoryCap / 64);
        EXPECT_LT(o.mostObjects, World::kMaxObjects / 10);
        EXPECT_LT(fs::file_size(entry.path()), ScriptBounds::kCompiledBytes / 10);
    }
    EXPECT_GT(played, 0);
}

}  // namespace
