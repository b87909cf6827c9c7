#include "enemycommandlua.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "enemy.h"
#include "game.h"
#include "player.h"
#include "replay.h"
#include "surface.h"
#include "util/error.h"

// Lua raises its errors with longjmp, which skips C++ destructors. So every
// Lua call that can raise runs under lua_pcall, and the functions Lua calls
// back fetch their arguments into plain values before they make any C++
// object; what goes wrong in them is kept aside in `current` and turned into
// a C++ exception only after the protected call has returned.

namespace {

// How many commands hold each open state.
std::map<lua_State*, int>& stateUsers() {
    static std::map<lua_State*, int> users;
    return users;
}

// The command whose function runs, and what stopped it. Valid during
// runTurn() only: the registered functions act on it.
struct CurrentCall {
    EnemyCommandLua* command = nullptr;  // not owned
    Enemy* enemy = nullptr;              // not owned
    bool failed = false;
    std::string failure;                 // a registered function's own failure text
    std::exception_ptr foreign;          // or what the game threw at it
};
CurrentCall current;

const char* const kIncorrectArgument = "incorrect argument";
constexpr int kFailed = -1;  // a registered function's "stop the script"

[[noreturn]] void fail(const std::string& message) {
    std::cerr << message << "\n" << std::flush;
    throw UserError(message);
}

std::string messageOf(lua_State* L) {
    const char* text = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    return text != nullptr ? text : "(error object is not a string)";
}

// Reached only by an error raised outside every protected call; Lua cannot
// go on after it, so neither can the game.
int panic(lua_State* L) {
    const char* text = lua_isstring(L, -1) ? lua_tostring(L, -1) : nullptr;
    std::fprintf(stderr, "errored %s\n", text != nullptr ? text : "(error object is not a string)");
    std::fflush(stderr);
    std::exit(1);
}

// Steps that the script cannot make fail except through its metatables or
// lack of memory; under protection they still end the game cleanly.
void runProtected(lua_State* L, lua_CFunction step, int arguments, int results) {
    lua_pushcfunction(L, step);
    lua_insert(L, -1 - arguments);
    if (lua_pcall(L, arguments, results, 0) != 0)
        fail("errored " + messageOf(L));
}

// A script's random numbers must come from the game's recorded stream: the C
// library's rand() is in no replay, so a pattern using it would play back
// differently. The three call forms of Lua's own math.random stay; a raw
// number equal to the maximum counts as 0, as Lua's rand() % RAND_MAX makes
// it, so a result is always below 1 and inside the asked interval. Only
// plain values are alive here, so the argument errors may jump out.
int recordedRandom(lua_State* L) {
    double r = Singleton<Game>::exists() ? Singleton<Game>::instance()->getRecorder().nextRandom() : 0.0;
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

// The 5.1 way: through lua_call, so each library gets its name. Patterns
// arrive as downloaded files that a double-click plays, so the two base
// functions that read any file on the disk are taken away again.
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
    return 0;
}

// A global can be backed by an __index metamethod, which may raise.
int fetchGlobal(lua_State* L) {
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// Keeps only the first failure: a script that catches one with pcall still
// ends the game with it.
int stopWith(const char* message) {
    if (!current.failed) {
        current.failed = true;
        current.failure = message;
    }
    return kFailed;
}

// Wraps every registered function. Called outside a turn (from a finalizer
// while the state closes) they do nothing. Once the try block has left,
// nothing with a destructor is alive here, so lua_error may jump over it.
template <int (*body)(lua_State*)>
int guarded(lua_State* L) {
    if (current.command == nullptr)
        return 0;
    int results = kFailed;
    try {
        results = body(L);
    } catch (...) {
        if (!current.failed) {
            current.failed = true;
            current.foreign = std::current_exception();
            current.failure = "game error";
        }
    }
    if (results != kFailed)
        return results;
    lua_pushstring(L, current.failure.c_str());
    return lua_error(L);
}

bool fitsInt(double v) { return v > -2147483649.0 && v < 2147483648.0; }

int fire(lua_State* L) {
    const int count = lua_gettop(L);
    if (count < 2 || count > 4)
        return stopWith("fire must have 2 or 3 or 4 arguments");
    if (!lua_isnumber(L, 1))
        return stopWith(kIncorrectArgument);
    const double sx = lua_tonumber(L, 1);
    if (!lua_isnumber(L, 2))
        return stopWith(kIncorrectArgument);
    const double sy = lua_tonumber(L, 2);
    const char* name = nullptr;
    int argument = -1;
    if (count >= 3) {
        if (!lua_isstring(L, 3))
            return stopWith(kIncorrectArgument);
        name = lua_tostring(L, 3);
    }
    if (count == 4) {
        if (!lua_isnumber(L, 4))
            return stopWith(kIncorrectArgument);
        const double n = lua_tonumber(L, 4);
        // Truncating a value no int holds would be undefined.
        if (!fitsInt(n))
            return stopWith(kIncorrectArgument);
        argument = static_cast<int>(n);
    }
    Enemy& enemy = *current.enemy;
    Game& game = *Singleton<Game>::instance();
    const Vector2 velocity(sx * 100, sy * 100);
    if (name == nullptr)
        game.spawnShot(enemy.center, velocity, enemy);
    else
        game.spawnLuaEnemy(enemy.center, velocity, L, name, enemy, argument);
    return 0;
}

int quit(lua_State*) {
    current.command->quit();
    return 0;
}

int vanish(lua_State*) {
    current.enemy->vanishByScript();
    return 0;
}

// Both take the second argument before the first.
bool twoNumbers(lua_State* L, const char* countMessage, Vector2& out) {
    if (lua_gettop(L) != 2) {
        stopWith(countMessage);
        return false;
    }
    if (!lua_isnumber(L, 2)) {
        stopWith(kIncorrectArgument);
        return false;
    }
    out.y = lua_tonumber(L, 2);
    if (!lua_isnumber(L, 1)) {
        stopWith(kIncorrectArgument);
        return false;
    }
    out.x = lua_tonumber(L, 1);
    return true;
}

int setPos(lua_State* L) {
    Vector2 point;
    if (!twoNumbers(L, "setPos must have 2 arguments", point))
        return kFailed;
    current.enemy->setCenter(point);
    return 0;
}

int setSpeed(lua_State* L) {
    Vector2 speed;
    if (!twoNumbers(L, "setSpeed must have 2 arguments", speed))
        return kFailed;
    current.enemy->velocity = speed * 100;
    return 0;
}

Game& game() { return *Singleton<Game>::instance(); }
const Enemy& self() { return *current.enemy; }
const Player& player() {
    const Player* p = game().getPlayer();
    raiseErrorUnless(p != nullptr, "no player to aim at\n", "enemycommandlua", __LINE__);
    return *p;
}

double getRank() { return game().rank; }
double getTurn() { return current.command->turns(); }
double getX() { return self().center.x; }
double getY() { return self().center.y; }
double getSpeedX() { return self().velocity.x * 0.01; }
double getSpeedY() { return self().velocity.y * 0.01; }
double getPlayerAngle() { return angleOf(player().center - self().center); }
double getPlayerX() { return player().center.x; }
double getPlayerY() { return player().center.y; }
double getPlayerSpeedX() { return player().velocity.x * 0.01; }
double getPlayerSpeedY() { return player().velocity.y * 0.01; }
double getMaxX() { return game().drawingSurface().getSize().x; }
double getMaxY() { return game().drawingSurface().getSize().y; }

// Getters ignore their arguments and answer one number.
template <double (*value)()>
int getter(lua_State* L) {
    lua_pushnumber(L, value());
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"fire", guarded<fire>},
    {"quit", guarded<quit>},
    {"vanish", guarded<vanish>},
    {"setPos", guarded<setPos>},
    {"setSpeed", guarded<setSpeed>},
    {"getRank", guarded<getter<getRank>>},
    {"getTurn", guarded<getter<getTurn>>},
    {"getX", guarded<getter<getX>>},
    {"getY", guarded<getter<getY>>},
    {"getSpeedX", guarded<getter<getSpeedX>>},
    {"getSpeedY", guarded<getter<getSpeedY>>},
    {"getPlayerAngle", guarded<getter<getPlayerAngle>>},
    {"getPlayerX", guarded<getter<getPlayerX>>},
    {"getPlayerY", guarded<getter<getPlayerY>>},
    {"getPlayerSpeedX", guarded<getter<getPlayerSpeedX>>},
    {"getPlayerSpeedY", guarded<getter<getPlayerSpeedY>>},
    {"getMaxX", guarded<getter<getMaxX>>},
    {"getMaxY", guarded<getter<getMaxY>>},
};

int registerFunctions(lua_State* L) {
    for (const luaL_Reg& f : kFunctions)
        lua_register(L, f.name, f.func);
    return 0;
}

const char* loadFailure(int status) {
    switch (status) {
    case LUA_ERRSYNTAX:
        return ": syntax error";
    case LUA_ERRMEM:
        return ": memory error";
    default:
        return ": some error";
    }
}

// True, with the rest of the file in text, when the file starts with the
// UTF-8 byte order mark and reads whole.
bool readAfterByteOrderMark(const std::string& path, std::string& text) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr)
        return false;
    char buffer[4096];
    bool marked = std::fread(buffer, 1, 3, in) == 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0;
    if (marked) {
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            text.append(buffer, got);
        marked = std::ferror(in) == 0;
    }
    std::fclose(in);
    return marked;
}

// Editors on Windows often save a UTF-8 byte order mark at the start of a
// file, which Lua 5.1 would take for a syntax error. Such a file is loaded
// without the mark, and with a first line starting "#" blanked as Lua's own
// file loader blanks it, so that line numbers in messages stay those of the
// file. Every other file, and any that cannot be read, goes to Lua as it is,
// so that Lua words its failure.
int loadChunkFile(lua_State* L, const std::string& path) {
    std::string text;
    if (!readAfterByteOrderMark(path, text))
        return luaL_loadfile(L, path.c_str());
    if (!text.empty() && text[0] == '#')
        text.erase(0, std::min(text.find('\n'), text.size()));
    return luaL_loadbuffer(L, text.data(), text.size(), ("@" + path).c_str());
}

struct StateCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

// Marks the command whose function runs for the registered functions, and
// forgets it however the turn ends.
class CurrentScope {
public:
    CurrentScope(EnemyCommandLua& command, Enemy& enemy) : saved(std::move(current)) {
        current = CurrentCall{};
        current.command = &command;
        current.enemy = &enemy;
    }
    ~CurrentScope() { current = std::move(saved); }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

    // A registered function's failure comes before the script's own error,
    // which it caused.
    void rethrowFailure() {
        if (!current.failed)
            return;
        if (current.foreign)
            std::rethrow_exception(current.foreign);
        fail(current.failure);
    }

private:
    CurrentCall saved;
};

// Other commands use the same stack between their turns: leave it as found.
class StackMark {
public:
    explicit StackMark(lua_State* L) : state(L), top(lua_gettop(L)) {}
    ~StackMark() { lua_settop(state, top); }
    StackMark(const StackMark&) = delete;
    StackMark& operator=(const StackMark&) = delete;

private:
    lua_State* state;
    int top;
};

}  // namespace

EnemyCommandLua::EnemyCommandLua(const std::string& path, Enemy& enemy_) : EnemyCommandLua(path, nullptr, enemy_) {}

EnemyCommandLua::EnemyCommandLua(const std::string& chunkName, const std::string& script, Enemy& enemy_)
    : EnemyCommandLua(chunkName, &script, enemy_) {}

// Functions are registered after the chunk's first run, which therefore
// cannot call them; an error in that run only stops the rest of the chunk.
EnemyCommandLua::EnemyCommandLua(const std::string& chunkName, const std::string* script, Enemy& enemy_)
    : state(nullptr), enemy(enemy_), functionName("top") {
    if (script == nullptr)
        std::cout << chunkName << " is next\n";
    std::unique_ptr<lua_State, StateCloser> fresh(luaL_newstate());
    if (fresh == nullptr)
        fail(chunkName + ": memory error: cannot create a Lua state");
    lua_State* L = fresh.get();
    lua_atpanic(L, panic);
    runProtected(L, openLibraries, 0, 0);
    const int status = script == nullptr ? loadChunkFile(L, chunkName)
                                         : luaL_loadbuffer(L, script->data(), script->size(), chunkName.c_str());
    if (status != 0)
        fail(chunkName + loadFailure(status) + ": " + messageOf(L));
    if (lua_pcall(L, 0, 0, 0) != 0)
        lua_pop(L, 1);
    runProtected(L, registerFunctions, 0, 0);
    stateUsers()[L] = 1;
    state = fresh.release();
}

EnemyCommandLua::EnemyCommandLua(lua_State* shared, const std::string& name, Enemy& enemy_, int argument_)
    : state(shared), enemy(enemy_), functionName(name), argument(argument_) {
    auto users = stateUsers().find(state);
    raiseErrorUnless(users != stateUsers().end(), "child command on a closed Lua state\n", "enemycommandlua",
                     __LINE__);
    ++users->second;
}

EnemyCommandLua::~EnemyCommandLua() {
    auto users = stateUsers().find(state);
    if (users == stateUsers().end() || --users->second > 0)
        return;
    stateUsers().erase(users);
    lua_close(state);
}

int EnemyCommandLua::commandsUsing(lua_State* L) {
    auto users = stateUsers().find(L);
    return users == stateUsers().end() ? 0 : users->second;
}

// The function is called afresh every turn, never resumed.
void EnemyCommandLua::runTurn() {
    if (ended)
        return;
    CurrentScope scope(*this, enemy);
    StackMark mark(state);
    lua_pushstring(state, functionName.c_str());
    runProtected(state, fetchGlobal, 1, 1);
    if (!lua_isfunction(state, -1))
        fail(functionName + ": function not found");
    int arguments = 0;
    if (argument != -1) {
        lua_pushnumber(state, argument);
        arguments = 1;
    }
    const int status = lua_pcall(state, arguments, 0, 0);
    scope.rethrowFailure();
    if (status != 0)
        fail(functionName + ": function errored: " + messageOf(state));
    ++turnCounter;
}
