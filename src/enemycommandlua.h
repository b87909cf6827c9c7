#pragma once
// Drives one enemy from a Lua pattern script: every turn it calls one global
// function of the script afresh, and the script steers its enemy and fires
// through the functions registered in its global table. The boss's command
// loads the script into a new Lua state; a bullet fired with a function name
// gets a child command on the same state. The state is shared, counted per
// command, and closed when the last command using it is destroyed, so it
// outlives the boss's command while any of its bullets still runs.

#include <cstddef>
#include <string>
#include <vector>

#include "enemycommand.h"
#include "luasandbox.h"

struct lua_State;
class Enemy;

class EnemyCommandLua : public EnemyCommand {
public:
    // Loads the file as a chunk; writes the path and " is next" to stdout.
    EnemyCommandLua(const std::string& path, Enemy& enemy);
    // Loads the text under the chunk name (a pattern file carrying the
    // script in a "lua" element); writes nothing. firstLine: the file's line
    // the script begins on, so that Lua's messages name the file's lines.
    EnemyCommandLua(const std::string& chunkName, const std::string& script, Enemy& enemy, int firstLine = 1);
    // A child on a state some command already holds; argument -1 means the
    // function is called without one.
    EnemyCommandLua(lua_State* state, const std::string& functionName, Enemy& enemy, int argument);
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
    const std::string& function() const { return functionName; }
    int turns() const { return turnCounter; }

    // How many commands hold the state; 0 once it is closed (or never was).
    static int commandsUsing(lua_State* state);

    // The game brackets every turn's scripts with these, so that the turn's
    // instruction budget and clock cover the whole field.
    static void beginTurn();
    static void endTurn();

    // A state closes in a destructor, which cannot throw: a finaliser that
    // ran too long there is raised by this call (the game makes it at the
    // end of every turn) as a UserError.
    static void raiseClosingFailure();
    static ScriptMeasures& measured();  // tests reset it
    // The names of the functions the game gives a script, in table order.
    static std::vector<std::string> functionNames();

private:
    EnemyCommandLua(const std::string& chunkName, const std::string* script, Enemy& enemy, int firstLine = 1);

    lua_State* state;        // shared with the other commands of the script
    Enemy& enemy;            // not owned: outlives its command
    std::string functionName;
    int argument = -1;
    bool ended = false;
    int turnCounter = 0;     // completed calls
};

// The place Lua writes in front of its messages, "file:line: ", the file's
// name perhaps cut to "..." and its end. Returns the line, or 0 when the
// message does not begin with a place in the file; rest receives what
// follows the place.
int splitLuaPlace(const std::string& file, const std::string& message, std::string& rest);
