#pragma once
// Drives one enemy from a Lua pattern script: every turn it calls one global
// function of the script afresh, and the script steers its enemy and fires
// through the functions registered in its global table. The boss's command
// loads the script into a new Lua state; a bullet fired with a function name
// gets a child command on the same state. The state is shared, counted per
// command, and closed when the last command using it is destroyed, so it
// outlives the boss's command while any of its bullets still runs.

#include <cstddef>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "world/enemycommand.h"
#include "world/luasandbox.h"

struct lua_State;
class Enemy;
class EnemyCommandLua;
class World;

// The room one world's scripts run in (the sandbox's share is
// sandbox::Room), with what the commands keep beside it: how many of them
// hold each of its states, and whose function runs. Every state a command
// opens is opened in one, which outlives it.
class ScriptRoom : public sandbox::Room {
public:
    ScriptRoom() = default;
    ScriptRoom(const ScriptRoom&) = delete;
    ScriptRoom& operator=(const ScriptRoom&) = delete;

    // How many commands hold the state; 0 once it is closed (or never was).
    int commandsUsing(lua_State* state) const;
    // A state closes in a destructor, which cannot throw: a finaliser that
    // ran too long there is raised by this call (the world makes it at the
    // end of every turn) as a UserError.
    void raiseClosingFailure();

    // The command whose function runs, and what stopped it. Valid during
    // its runTurn() only: the functions registered in the script act on it.
    struct Call {
        EnemyCommandLua* command = nullptr;  // not owned
        Enemy* enemy = nullptr;              // not owned
        bool failed = false;
        std::string failure;                 // a registered function's own failure text
        std::exception_ptr foreign;          // or what the game threw at it
    };
    // Kept by the commands (enemycommandlua.cpp) alone.
    Call current;
    std::map<lua_State*, int> users;  // of each open state
};

// The name of the function a command calls. A bullet's is held as a string
// of the script's state: the state keeps one copy of a name however many
// bullets call it, counted against its memory cap, and a turn finds the
// function without reading the name. Each holder has its own reference,
// released with it while the state is open.
class ScriptName {
public:
    ScriptName() = default;  // "top", the boss's, which needs no reference
    // Takes over reference, to a string in owner's registry.
    ScriptName(lua_State* owner, int reference) : state(owner), ref(reference) {}
    ScriptName(ScriptName&& other) noexcept : state(other.state), ref(other.ref) { other.state = nullptr; }
    ScriptName& operator=(ScriptName&&) = delete;
    ~ScriptName();
    // A new reference to the text in state L (not one of its threads).
    static ScriptName of(lua_State* L, const std::string& text);

    void push(lua_State* L) const;  // the name onto L's stack (L: the state or one of its threads)
    std::string text(lua_State* L) const;
    lua_State* owner() const { return state; }
    // Before the state closes: nothing left to release.
    void forget() { state = nullptr; }

private:
    lua_State* state = nullptr;  // not owned: the commands on it hold it; null for "top"
    int ref = 0;
};

class EnemyCommandLua : public EnemyCommand {
public:
    // Loads the file as a chunk, in the world's room; writes the path and
    // " is next" to stdout. world: the field the script plays in.
    EnemyCommandLua(World& world, const std::string& path, Enemy& enemy);
    // Loads the text under the chunk name (a pattern file carrying the
    // script in a "lua" element); writes nothing. firstLine: the file's line
    // the script begins on, so that Lua's messages name the file's lines.
    EnemyCommandLua(World& world, const std::string& chunkName, const std::string& script, Enemy& enemy,
                    int firstLine = 1);
    // A script only loaded, in no field (the lint's): its functions are
    // never called.
    EnemyCommandLua(ScriptRoom& room, const std::string& chunkName, const std::string& script, Enemy& enemy);
    // A child on the state some command already holds, the one the name
    // belongs to; argument -1 means the function is called without one.
    EnemyCommandLua(World& world, ScriptName&& functionName, Enemy& enemy, int argument);
    ~EnemyCommandLua() override;
    EnemyCommandLua(const EnemyCommandLua&) = delete;
    EnemyCommandLua& operator=(const EnemyCommandLua&) = delete;

    // Failures of the script throw UserError after writing the message to
    // standard error.
    void runTurn() override;
    bool isFinished() override { return ended; }

    // What "quit" does: the enemy drops the command after this turn.
    void quit() { ended = true; }
    lua_State* luaState() const { return state; }
    // Why the chunk's first run stopped, as "file:line: message"; empty
    // when it ran to its end.
    const std::string& chunkError() const;
    std::string function() const { return functionName.text(state); }
    int turns() const { return turnCounter; }
    // The field the script plays in; none for a script only loaded.
    World* field() const { return world; }

    // The names of the functions the game gives a script, in table order.
    static std::vector<std::string> functionNames();

private:
    EnemyCommandLua(World* world, ScriptRoom& room, const std::string& chunkName, const std::string* script,
                    Enemy& enemy, int firstLine = 1);

    // A name, as messages show it: a long one cut.
    std::string shownName() const;

    World* world;            // not owned: owns the enemy; none for a script only loaded
    lua_State* state;        // shared with the other commands of the script
    Enemy& enemy;            // not owned: outlives its command
    ScriptName functionName;
    int argument = -1;
    bool ended = false;
    int turnCounter = 0;     // completed calls
};

// The place Lua writes in front of its messages, "file:line: ", the file's
// name perhaps cut to "..." and its end. Returns the line, or 0 when the
// message does not begin with a place in the file; rest receives what
// follows the place.
int splitLuaPlace(const std::string& file, const std::string& message, std::string& rest);
