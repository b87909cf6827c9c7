#pragma once
// The room every pattern script runs in. A pattern is often a stranger's
// file: whatever it does, one entry into Lua must end in bounded time, its
// state must stay within bounded memory, and it reaches neither the disk nor
// any random numbers but the game's recorded ones. The commands that drive
// enemies (enemycommandlua.cpp) open their states here and enter them only
// through callScript, which holds the bounds.

#include <cstddef>
#include <memory>
#include <string>

#include "util/workclock.h"

struct lua_State;
class ReplayRecord;

struct ScriptBounds {
    // Each entry into a script (its chunk, one call of a function, the
    // finalisers run as the state closes) may run this many instructions;
    // the honest patterns use a few thousand at most.
    static constexpr long kInstructionBudget = 10'000'000;
    // All entries of one turn together, across the field.
    static constexpr long kTurnInstructionBudget = 10'000'000;
    // CPU time one entry (or, within a turn, all of the turn's entries) may
    // use: a guard no honest script comes near, for single instructions
    // that cost milliseconds each.
    static constexpr double kCpuSecondsLimit = 0.5;
    // What one script's state may hold, and the largest single block of it
    // (one string, one part of a table: 65,536 array slots).
    static constexpr std::size_t kMemoryCap = std::size_t{64} << 20;
    static constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
    // What every state of one room (one world's scripts) open at once may
    // hold together. Each boss of a Lua pattern has a state of its own, and
    // in SPECIAL play bosses keep joining: without this, five hoarding
    // bosses would hold 320 MB. It is a room's, not the process's, so that
    // one world's scripts never take another's memory; the process then
    // holds at most this times the worlds playing at once: the game plays
    // one, and the lab as many as its threads.
    static constexpr std::size_t kAllStatesCap = std::size_t{96} << 20;
    // The most source compiled at once (a chunk file, a "lua" element, one
    // loadstring or load). Lua's compiler runs no instruction the budget
    // could count, and its time grows with the square of an "or" or
    // "elseif" chain's length: the worst 16 KB chain compiles in about
    // 25 ms, the largest shipped script is under 2 KB.
    static constexpr std::size_t kCompiledBytes = std::size_t{16} << 10;
    // So a compile is charged to the budgets as the instructions the
    // costliest source of its length takes in time: its length squared over
    // this. The charge depends on the length alone, so it is the same on
    // every machine and in every playback; the largest compile allowed
    // takes about half of an entry's budget.
    static constexpr long kCompiledBytesSquaredPerInstruction = 48;
    // print writes this many lines per script, each cut after so many bytes.
    static constexpr int kPrintedLines = 100;
    static constexpr std::size_t kPrintedLineBytes = 1000;
};

// The most any one entry into a script of a room has used so far, and the
// most memory any one of its states has held: the shipped patterns are
// measured against the limits with these.
struct ScriptMeasures {
    long peakSteps = 0;
    std::size_t peakBytes = 0;
    long peakTurnSteps = 0;  // of all entries in one turn
};

namespace sandbox {

// The work of all entries in one turn of a room's scripts. The instruction
// count is the limit a replay can rely on; the clock is the guard against
// single instructions that cost milliseconds (a compare of long strings, a
// full collection), far beyond any honest script. Outside a turn each entry
// has the clock to itself.
struct TurnWork {
    bool open = false;
    long steps = 0;
    WorkClock clock{ScriptBounds::kCpuSecondsLimit};
};

// What every state opened in one room shares: the turn its scripts run in,
// the memory all of them hold, the failure found as one of them closed, and
// the measures. A world's scripts run in a room of their own, so two worlds
// side by side (on two threads, or stepped in turn) count nothing against
// each other and see none of each other's failures; the lint, which plays
// no world, opens its scripts in a room of its own. The counts are kept by
// the sandbox (luasandbox.cpp) alone. A room outlives its states.
struct Room {
    // Bracket one turn's scripts, so that the turn's budget covers them all.
    void beginTurn();
    void endTurn();
    // What a state's close found past its bounds (empty if nothing), once.
    std::string takeClosingFailure();
    ScriptMeasures& measured() { return measures; }
    std::size_t heldBytes() const { return allStatesBytes; }  // by every open state

    TurnWork turnWork;
    ScriptMeasures measures;
    std::size_t allStatesBytes = 0;
    // A failure found while a state closes, where no exception may leave;
    // the game raises it at the end of the turn.
    std::string closingFailure;
};

// Both limits live with the state (as its allocator's data), so coroutines
// and child commands share them.
struct ScriptLimits {
    std::size_t bytes = 0;
    // Only script code meets the cap. The game's own few values on the
    // stack between calls (a function's name, an error message made text)
    // may use a little more, since failing there would be outside every
    // protected call, where Lua can only panic.
    bool scriptRuns = false;
    std::size_t peakBytes = 0;
    long steps = 0;          // instructions of the running entry, in hook intervals
    std::string stopped;     // the failure, once a limit is reached; empty before
    std::string chunkName;   // names the script in its failures and its prints
    std::string chunkError;  // why the chunk's first run stopped; empty when it did not
    int printedLines = 0;
    // Where math.random draws from; none: it always gives 0 (a script only
    // loaded, never played).
    ReplayRecord* record = nullptr;  // not owned: the world's
    Room* room = nullptr;            // not owned: outlives the state
};

// Writes the message to standard error and throws it as a UserError.
[[noreturn]] void failScript(const std::string& message);

// A new state in room with the libraries a script may use, its failures
// named by chunkName; closed by closeState (StateCloser).
lua_State* openState(Room& room, const std::string& chunkName, ReplayRecord* record);
void closeState(lua_State* L);
struct StateCloser {
    void operator()(lua_State* L) const { closeState(L); }
};

ScriptLimits& limitsOf(lua_State* L);
void startEntry(lua_State* L);
int callScript(lua_State* L, int arguments, int results);
// Throws the limit the last entry reached, if it reached one.
void failIfRanTooLong(lua_State* L);
void runProtected(lua_State* L, int (*step)(lua_State*), int arguments, int results);
// The error value on top of the stack, as text.
std::string messageOf(lua_State* L);

bool isBinaryChunk(const char* text, std::size_t size);
extern const char* const kBinaryRefused;
// Why source is not compiled (precompiled, or larger than kCompiledBytes),
// or nullptr when it may be.
const char* refusedSource(const char* text, std::size_t size);
// What the chunk file's text becomes before it is compiled, as Lua's own
// file loader makes it: no UTF-8 byte order mark, a first line starting
// "#" blanked (then true).
bool asChunkFileText(std::string& text);
// luaL_loadbuffer of source refusedSource has passed, its time counted in
// the running entry's clock: once that is spent, the limits say so
// (failIfRanTooLong), as after an instruction.
int compileSource(lua_State* L, const char* text, std::size_t size, const char* name);
// The file as a chunk on the stack, as luaL_loadfile does, but never a
// precompiled one; a file larger than a pattern may be throws.
int loadChunkFile(lua_State* L, const std::string& path);

}  // namespace sandbox
