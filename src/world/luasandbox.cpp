#include "world/luasandbox.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "bulletml/xmlload.h"
#include "util/error.h"
#include "util/workclock.h"
#include "world/replay.h"

namespace sandbox {
namespace {

constexpr std::size_t kHeadroom = std::size_t{1} << 20;

void* limitedAlloc(void* ud, void* block, std::size_t oldSize, std::size_t newSize) {
    auto& limits = *static_cast<ScriptLimits*>(ud);
    Room& room = *limits.room;
    if (newSize == 0) {
        std::free(block);
        limits.bytes -= oldSize;
        room.allStatesBytes -= oldSize;
        return nullptr;
    }
    // Lua counts on a shrink never failing, so only growth is refused. One
    // block is one string or one part of a table: a string larger than the
    // block cap would make a single "..", "<" or tonumber cost milliseconds.
    const std::size_t headroom = limits.scriptRuns ? 0 : kHeadroom;
    if (newSize > oldSize && (limits.bytes - oldSize + newSize > ScriptBounds::kMemoryCap + headroom ||
                              room.allStatesBytes - oldSize + newSize > ScriptBounds::kAllStatesCap + headroom ||
                              newSize > ScriptBounds::kLargestBlock))
        return nullptr;
    void* moved = std::realloc(block, newSize);
    if (moved == nullptr)
        return nullptr;
    limits.bytes = limits.bytes - oldSize + newSize;
    room.allStatesBytes = room.allStatesBytes - oldSize + newSize;
    limits.peakBytes = std::max(limits.peakBytes, limits.bytes);
    room.measures.peakBytes = std::max(room.measures.peakBytes, limits.bytes);
    return moved;
}

}  // namespace

ScriptLimits& limitsOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<ScriptLimits*>(ud);
}

namespace {

// Short enough that the costliest single instructions (a compare of two
// strings of a megabyte of zero bytes takes about 9 ms) cannot add up to
// much between two looks at the clock; a hook every 100 instructions costs
// about 1 % more than one every 1,000.
constexpr int kHookInterval = 100;

void countSteps(lua_State* L, lua_Debug*);

// Once a limit is reached every instruction fails, so a script that catches
// the error with pcall cannot go on looping either.
[[noreturn]] void raiseStop(lua_State* L) {
    lua_sethook(L, countSteps, LUA_MASKCOUNT, 1);
    lua_pushstring(L, limitsOf(L).stopped.c_str());
    lua_error(L);
    std::abort();  // lua_error does not return
}

// The first limit the running entry has passed, noted in the limits.
bool reachedLimit(ScriptLimits& limits) {
    if (!limits.stopped.empty())
        return true;
    TurnWork& turnWork = limits.room->turnWork;
    if (limits.steps > ScriptBounds::kInstructionBudget || turnWork.clock.spent())
        limits.stopped = limits.chunkName + ": script ran too long";
    else if (turnWork.open && turnWork.steps > ScriptBounds::kTurnInstructionBudget)
        limits.stopped = limits.chunkName + ": the pattern does too much work in one turn (more than " +
                         std::to_string(ScriptBounds::kTurnInstructionBudget) + " Lua instructions)";
    return !limits.stopped.empty();
}

// Instructions run (or charged) count against the entry and its room's turn.
void charge(ScriptLimits& limits, long steps) {
    Room& room = *limits.room;
    limits.steps += steps;
    room.turnWork.steps += steps;
    room.measures.peakSteps = std::max(room.measures.peakSteps, limits.steps);
}

void countSteps(lua_State* L, lua_Debug*) {
    ScriptLimits& limits = limitsOf(L);
    if (limits.stopped.empty()) {
        const int counted = lua_gethookcount(L);
        charge(limits, counted);
        if (!reachedLimit(limits)) {
            if (counted != kHookInterval)
                lua_sethook(L, countSteps, LUA_MASKCOUNT, kHookInterval);
            return;
        }
    }
    raiseStop(L);
}

}  // namespace

// Every entry into the script (its chunk, each call, the finalisers at
// close) gets the whole instruction budget afresh; within a turn the clock
// runs from the turn's start.
void startEntry(lua_State* L) {
    ScriptLimits& limits = limitsOf(L);
    limits.steps = 0;
    limits.stopped.clear();
    TurnWork& turnWork = limits.room->turnWork;
    if (!turnWork.open)
        turnWork.clock.start();
    lua_sethook(L, countSteps, LUA_MASKCOUNT, kHookInterval);
}

// lua_pcall of code that may be the script's: the cap holds throughout.
int callScript(lua_State* L, int arguments, int results) {
    ScriptLimits& limits = limitsOf(L);
    const bool outer = limits.scriptRuns;
    limits.scriptRuns = true;
    const int status = lua_pcall(L, arguments, results, 0);
    limits.scriptRuns = outer;
    return status;
}

void failIfRanTooLong(lua_State* L) {
    if (!limitsOf(L).stopped.empty())
        failScript(limitsOf(L).stopped);
}

namespace {

// Lua 5.1 turns hooks off while it runs a finaliser (__gc) for the
// collector, and while it runs an error handler for an error raised from a
// hook: there the budget would not hold. Userdata, the only values with
// finalisers, come to a script from newproxy alone; the version the script
// gets keeps every proxy alive in a registry list, so the collector never
// finalises one, and the state's close runs their finalisers itself, with
// hooks on. The error handler of xpcall is skipped once the budget is spent.
const char* const kProxiesKey = "torvex.proxies";

int keptProxy(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, kProxiesKey);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
    return 1;
}

int handlerWithinBudget(lua_State* L) {
    if (!limitsOf(L).stopped.empty())
        return 1;  // the error as it is
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int xpcallWithinBudget(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, handlerWithinBudget, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, LUA_MULTRET);
    return lua_gettop(L);
}

void wrapBaseFunction(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setglobal(L, name);
}

// Runs under lua_pcall as the state closes: each proxy's finaliser in the
// order the proxies were made (a finaliser may make more), none once the
// budget is spent. Raw reads, as Lua's own: no metamethod of the script's
// runs outside a budgeted call.
int runFinalisers(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kProxiesKey);
    if (!lua_istable(L, -1))
        return 0;
    const int proxies = lua_gettop(L);
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, proxies)) && limitsOf(L).stopped.empty(); ++i) {
        lua_rawgeti(L, proxies, i);
        if (lua_getmetatable(L, -1)) {
            lua_pushstring(L, "__gc");
            lua_rawget(L, -2);
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, -3);
                if (callScript(L, 1, 0) != 0)
                    lua_pop(L, 1);  // a failing finaliser is ignored, as Lua does
            } else {
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return 0;
}

// Then no proxy keeps a finaliser for lua_close to run unbudgeted. Needs no
// memory, so it cannot fail even in a state that has used all of its own.
int dropFinalisers(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kProxiesKey);
    if (!lua_istable(L, -1))
        return 0;
    const int proxies = lua_gettop(L);
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, proxies)); ++i) {
        lua_rawgeti(L, proxies, i);
        lua_pushnil(L);
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
    return 0;
}

}  // namespace

void closeState(lua_State* L) {
    ScriptLimits* limits = &limitsOf(L);
    startEntry(L);
    for (lua_CFunction step : {runFinalisers, dropFinalisers}) {
        lua_pushcfunction(L, step);
        if (lua_pcall(L, 0, 0, 0) != 0)
            lua_pop(L, 1);
    }
    lua_close(L);
    std::string& closingFailure = limits->room->closingFailure;
    if (!limits->stopped.empty() && closingFailure.empty())
        closingFailure = limits->stopped;
    delete limits;
}

namespace {

const char* const kNotAString = "(error object is not a string)";

int errorObjectText(lua_State* L) {
    luaL_callmeta(L, 1, "__tostring");
    return 1;
}

}  // namespace

// An error object that is not text may say what it is with __tostring, as
// tostring would ask it. That is the script's code: it runs on the rest of
// the entry's budget, and a __tostring that runs too long ends the game
// with that; one that fails or answers no text is named for what it did.
std::string messageOf(lua_State* L) {
    if (lua_isstring(L, -1))
        return lua_tostring(L, -1);
    if (!lua_checkstack(L, 3) || luaL_getmetafield(L, -1, "__tostring") == 0)
        return kNotAString;
    lua_pop(L, 1);
    const int top = lua_gettop(L);
    lua_pushcfunction(L, errorObjectText);
    lua_pushvalue(L, top);
    const int status = callScript(L, 1, 1);
    failIfRanTooLong(L);
    std::string text;
    if (status == 0 && lua_isstring(L, -1))
        text = lua_tostring(L, -1);
    else if (status == 0)
        text = "(the error object's __tostring returned no string)";
    else if (lua_type(L, -1) == LUA_TSTRING)
        text = std::string("(the error object's __tostring failed: ") + lua_tostring(L, -1) + ")";
    else
        text = "(the error object's __tostring failed)";
    lua_settop(L, top);
    return text;
}

namespace {

// Reached only by an error raised outside every protected call; Lua cannot
// go on after it, so neither can the game.
int panic(lua_State* L) {
    const char* text = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    std::fprintf(stderr, "errored %s\n", text != nullptr ? text : kNotAString);
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace

// Steps that the script cannot make fail except through its metatables or
// lack of memory; under protection they still end the game cleanly.
void runProtected(lua_State* L, lua_CFunction step, int arguments, int results) {
    lua_pushcfunction(L, step);
    lua_insert(L, -1 - arguments);
    if (callScript(L, arguments, results) != 0) {
        failIfRanTooLong(L);
        failScript("errored " + messageOf(L));
    }
}

// Precompiled chunks skip the compiler, and Lua 5.1's check of them is
// known to let crafted code run outside the sandbox: only source is loaded.
bool isBinaryChunk(const char* text, std::size_t size) { return size > 0 && text[0] == LUA_SIGNATURE[0]; }

const char* const kBinaryRefused = "precompiled chunks are not accepted";

namespace {

// A constant, so that no state of the process is made when it is first
// needed: its number is held to the bound by the assertion.
const char* const kSourceTooLarge = "the script is larger than 16 KB, more than the game compiles at once";
static_assert(ScriptBounds::kCompiledBytes == std::size_t{16} << 10, "kSourceTooLarge names the bound");

// A compile's time is the running entry's, as an instruction's is; the
// hook cannot see it, as no instruction runs while Lua compiles. So the
// compile is charged to the instruction budgets by its length, and the
// clock is looked at after it.
void countCompile(lua_State* L, std::size_t bytes) {
    ScriptLimits& limits = limitsOf(L);
    const auto length = static_cast<long>(bytes);
    charge(limits, length * length / ScriptBounds::kCompiledBytesSquaredPerInstruction);
    reachedLimit(limits);
}

}  // namespace

const char* refusedSource(const char* text, std::size_t size) {
    if (isBinaryChunk(text, size))
        return kBinaryRefused;
    return size > ScriptBounds::kCompiledBytes ? kSourceTooLarge : nullptr;
}

int compileSource(lua_State* L, const char* text, std::size_t size, const char* name) {
    const int status = luaL_loadbuffer(L, text, size, name);
    countCompile(L, size);
    return status;
}

namespace {

// loadstring, refusing binary chunks; otherwise as Lua's own.
int loadSourceString(lua_State* L) {
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    if (const char* refused = refusedSource(text, size)) {
        lua_pushnil(L);
        lua_pushstring(L, refused);
        return 2;
    }
    const int status = compileSource(L, text, size, name);
    if (!limitsOf(L).stopped.empty())
        raiseStop(L);
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// load's reader: the pieces come from the script's function; the first
// byte decides whether the chunk is binary, and such a chunk is cut off, as
// is one whose pieces add up to more than is compiled at once.
struct PieceReader {
    bool first = true;
    std::size_t total = 0;
    std::size_t given = 0;  // to the compiler: total but a refused piece
    const char* refused = nullptr;
};

const char* readPiece(lua_State* L, void* data, std::size_t* size) {
    auto& reader = *static_cast<PieceReader*>(data);
    *size = 0;
    if (reader.refused != nullptr)
        return nullptr;
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1))
        return nullptr;
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);  // keeps the piece alive while Lua reads it
    const char* piece = lua_tolstring(L, 3, size);
    if (reader.first && *size > 0) {
        reader.first = false;
        if (isBinaryChunk(piece, *size))
            reader.refused = kBinaryRefused;
    }
    reader.total += *size;
    if (reader.total > ScriptBounds::kCompiledBytes)
        reader.refused = kSourceTooLarge;
    if (reader.refused != nullptr) {
        *size = 0;
        return nullptr;
    }
    reader.given += *size;
    return piece;
}

int loadSourcePieces(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 3);
    PieceReader reader;
    const int status = lua_load(L, readPiece, &reader, name);
    countCompile(L, reader.given);
    if (!limitsOf(L).stopped.empty())
        raiseStop(L);
    if (reader.refused != nullptr) {
        lua_pushnil(L);
        lua_pushstring(L, reader.refused);
        return 2;
    }
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// A script's random numbers must come from the game's recorded stream: the C
// library's rand() is in no replay, so a pattern using it would play back
// differently. The three call forms of Lua's own math.random stay; a raw
// number equal to the maximum counts as 0, as Lua's rand() % RAND_MAX makes
// it, so a result is always below 1 and inside the asked interval. Only
// plain values are alive here, so the argument errors may jump out.
int recordedRandom(lua_State* L) {
    double r = 0.0;
    if (ReplayRecord* record = limitsOf(L).record) {
        if (!record->drawRandom(r))
            return luaL_error(L, "%s", record->refusal().c_str());
    }
    if (r >= 1.0)
        r = 0.0;
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        return 1;
    case 1: {
        const lua_Number upper = std::floor(luaL_checknumber(L, 1));
        luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * upper) + 1);
        return 1;
    }
    case 2: {
        const lua_Number lower = std::floor(luaL_checknumber(L, 1));
        const lua_Number upper = std::floor(luaL_checknumber(L, 2));
        luaL_argcheck(L, lower <= upper, 2, "interval is empty");
        lua_pushnumber(L, std::floor(r * (upper - lower + 1)) + lower);
        return 1;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
}

// Seeding would not change a recorded stream, so it does nothing.
int ignoreSeed(lua_State*) { return 0; }

void bindRandomToReplay(lua_State* L) {
    lua_getglobal(L, LUA_MATHLIBNAME);
    lua_pushcfunction(L, recordedRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, ignoreSeed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
}

// Lua 5.1's unpack counts the results in an int and checks the count by
// its sign, which an overflowing range passes: unpack({}, -2^31, 2^31 - 1)
// writes far past the stack. Here the count is a double, exact for every
// int range, and is checked before anything is pushed.
constexpr double kMostUnpacked = 8000;  // Lua's own cap on a C function's stack

double wholeArgument(lua_State* L, int index, double fallback) {
    const double value = lua_isnoneornil(L, index) ? fallback : luaL_checknumber(L, index);
    return std::isnan(value) ? 0.0 : std::trunc(value);
}

int checkedUnpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const double first = wholeArgument(L, 2, 1);
    const double last = wholeArgument(L, 3, static_cast<double>(lua_objlen(L, 1)));
    if (first > last)
        return 0;
    const double count = last - first + 1;
    if (count > kMostUnpacked || first < INT_MIN || last > INT_MAX || !lua_checkstack(L, static_cast<int>(count)))
        return luaL_error(L, "too many results to unpack");
    for (int i = static_cast<int>(first);; ++i) {
        lua_rawgeti(L, 1, i);
        if (i == static_cast<int>(last))
            break;
    }
    return static_cast<int>(count);
}

// A script's print goes to standard error under its chunk's name: standard
// output carries the lab's results, and a loop of prints must not fill the
// disk. Each script writes kPrintedLines lines, then one saying the rest is
// dropped; a line is cut after kPrintedLineBytes. Each argument is made
// text by the global tostring, as Lua's own print does; the line is built
// in a plain array, since tostring may raise an error past it.
int printToErrors(lua_State* L) {
    ScriptLimits& limits = limitsOf(L);
    if (limits.printedLines > ScriptBounds::kPrintedLines)
        return 0;
    char line[ScriptBounds::kPrintedLineBytes];
    std::size_t length = 0;
    bool cut = false;
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        std::size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        if (text == nullptr)
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        const char* pieces[] = {i > 1 ? "\t" : "", text};
        const std::size_t sizes[] = {i > 1 ? std::size_t{1} : std::size_t{0}, size};
        for (int k = 0; k < 2; ++k) {
            const std::size_t room = sizeof line - length;
            cut = cut || sizes[k] > room;
            std::memcpy(line + length, pieces[k], std::min(sizes[k], room));
            length += std::min(sizes[k], room);
        }
        lua_pop(L, 1);
    }
    if (limits.printedLines++ == ScriptBounds::kPrintedLines) {
        std::fprintf(stderr, "%s: further output dropped\n", limits.chunkName.c_str());
    } else {
        std::fprintf(stderr, "%s: ", limits.chunkName.c_str());
        std::fwrite(line, 1, length, stderr);
        std::fputs(cut ? "...\n" : "\n", stderr);
    }
    std::fflush(stderr);
    return 0;
}

// A full collection walks the whole heap, up to the memory cap, in one call:
// the clock is looked at after each. A step multiplier of 0 (or a huge one)
// would make every small allocation finish a whole cycle, so it is kept
// between 1 and 1000.
int boundedCollect(lua_State* L) {
    const char* option = luaL_optstring(L, 1, "collect");
    if (std::strcmp(option, "setstepmul") == 0 && lua_isnumber(L, 2)) {
        lua_pushnumber(L, std::clamp(lua_tonumber(L, 2), 1.0, 1000.0));
        lua_replace(L, 2);
    }
    const int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    if (reachedLimit(limitsOf(L)))
        raiseStop(L);
    return lua_gettop(L);
}

// The 5.1 way: through lua_call, so each library gets its name. Patterns
// arrive as downloaded files that a double-click plays, so the two base
// functions that read any file on the disk are taken away again, and the
// two that compile text get versions that take no binary chunks.
int openLibraries(lua_State* L) {
    lua_pushcfunction(L, luaopen_base);
    lua_pushstring(L, "");
    lua_call(L, 1, 0);
    lua_pushcfunction(L, luaopen_math);
    lua_pushstring(L, LUA_MATHLIBNAME);
    lua_call(L, 1, 0);
    bindRandomToReplay(L);
    for (const char* name : {"dofile", "loadfile"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_register(L, "loadstring", loadSourceString);
    lua_register(L, "load", loadSourcePieces);
    lua_register(L, "unpack", checkedUnpack);
    lua_register(L, "print", printToErrors);
    wrapBaseFunction(L, "collectgarbage", boundedCollect);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kProxiesKey);
    wrapBaseFunction(L, "newproxy", keptProxy);
    wrapBaseFunction(L, "xpcall", xpcallWithinBudget);
    return 0;
}

}  // namespace

// Editors on Windows often save a UTF-8 byte order mark at the start of a
// file, which Lua 5.1 would take for a syntax error: it is dropped. A first
// line starting "#" is blanked as Lua's own file loader blanks it, so that
// line numbers in messages stay those of the file. The file is read here,
// not by Lua's loader, so that a precompiled chunk (which that loader takes
// even after such a line) can be refused. A file that cannot be read goes
// to Lua's loader as it is, so that Lua words the failure; one that is no
// plain file never does, as Lua's loader would wait on a pipe.
bool asChunkFileText(std::string& text) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (text.empty() || text[0] != '#')
        return false;
    text.erase(0, std::min(text.find('\n'), text.size()));
    return true;
}

int loadChunkFile(lua_State* L, const std::string& path) {
    FileRead read = readPatternFile(path);
    if (read.check.refused())
        failScript(path + ": " + read.check.why);
    if (!read.whole())
        return luaL_loadfile(L, path.c_str());
    std::string& text = read.bytes;
    const bool blanked = asChunkFileText(text);
    // Lua's loader takes a precompiled chunk after a blanked first line.
    const std::size_t start = blanked ? std::min<std::size_t>(1, text.size()) : 0;
    if (isBinaryChunk(text.data() + start, text.size() - start))
        failScript(path + ": " + kBinaryRefused);
    if (const char* refused = refusedSource(text.data(), text.size()))
        failScript(path + ": " + refused);
    return compileSource(L, text.data(), text.size(), ("@" + path).c_str());
}

[[noreturn]] void failScript(const std::string& message) {
    std::cerr << message << "\n" << std::flush;
    throw UserError(message);
}

lua_State* openState(Room& room, const std::string& chunkName, ReplayRecord* record) {
    auto limits = std::make_unique<ScriptLimits>();
    limits->chunkName = chunkName;
    limits->record = record;
    limits->room = &room;
    std::unique_ptr<lua_State, StateCloser> fresh(lua_newstate(limitedAlloc, limits.get()));
    if (fresh == nullptr)
        failScript(chunkName + ": memory error: cannot create a Lua state");
    limits.release();  // the state's own from here on: closeState deletes it
    lua_atpanic(fresh.get(), panic);
    runProtected(fresh.get(), openLibraries, 0, 0);
    return fresh.release();
}

void Room::beginTurn() {
    turnWork.open = true;
    turnWork.steps = 0;
    turnWork.clock.start();
}

void Room::endTurn() {
    turnWork.open = false;
    measures.peakTurnSteps = std::max(measures.peakTurnSteps, turnWork.steps);
}

std::string Room::takeClosingFailure() {
    std::string message;
    message.swap(closingFailure);
    return message;
}

}  // namespace sandbox
