#include "world/enemycommandlua.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "media/surface.h"
#include "util/error.h"
#include "world/enemy.h"
#include "world/luasandbox.h"
#include "world/player.h"
#include "world/replay.h"
#include "world/world.h"

// Lua raises its errors with longjmp, which skips C++ destructors. So every
// Lua call that can raise runs under lua_pcall, and the functions Lua calls
// back fetch their arguments into plain values before they make any C++
// object; what goes wrong in them is kept aside in their room's `current`
// and turned into a C++ exception only after the protected call has
// returned.

using namespace sandbox;

namespace {

using Call = ScriptRoom::Call;

// Every state a command opens is opened in a ScriptRoom, and the state's
// coroutines share its allocator's data, so this holds from any of them.
ScriptRoom& roomOf(lua_State* L) { return static_cast<ScriptRoom&>(*limitsOf(L).room); }

const char* const kIncorrectArgument = "incorrect argument";
constexpr int kFailed = -1;  // a registered function's "stop the script"

// A global can be backed by an __index metamethod, which may raise.
int fetchGlobal(lua_State* L) {
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// "file:line: " of the Lua code that called the running C function, or
// "file: " when the line is not known (code made by loadstring, a C caller).
std::string placeOfCaller(lua_State* L) {
    const std::string& file = limitsOf(L).chunkName;
    lua_Debug caller;
    if (lua_getstack(L, 1, &caller) == 0 || lua_getinfo(L, "Sl", &caller) == 0 || caller.currentline <= 0)
        return file + ": ";
    const char* source = caller.source != nullptr ? caller.source : "";
    if ((source[0] == '=' || source[0] == '@') && file == source + 1)
        return file + ":" + std::to_string(caller.currentline) + ": ";
    return file + ": ";
}

// Lua begins its own messages with "file:line: " when it knows the line;
// that place goes first, before what failed, as in every other message.
std::string placedFirst(const std::string& file, const std::string& what, const std::string& luaMessage) {
    std::string rest;
    const int line = splitLuaPlace(file, luaMessage, rest);
    if (line == 0)
        return file + ": " + what + luaMessage;
    return file + ":" + std::to_string(line) + ": " + what + rest;
}

// Keeps only the first failure: a script that catches one with pcall still
// ends the game with it.
//
// The failure names the script and the line of the call that failed, as
// the lint does, so that the author finds the call.
int stopWith(lua_State* L, Call& current, const char* message) {
    if (!current.failed) {
        current.failed = true;
        current.failure = placeOfCaller(L) + message;
    }
    return kFailed;
}

// Wraps every registered function. Called outside a turn (from a finalizer
// while the state closes) they do nothing. Once the try block has left,
// nothing with a destructor is alive here, so lua_error may jump over it.
template <int (*body)(lua_State*, Call&)>
int guarded(lua_State* L) {
    Call& current = roomOf(L).current;
    if (current.command == nullptr)
        return 0;
    int results = kFailed;
    try {
        results = body(L, current);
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

int fire(lua_State* L, Call& current) {
    const int count = lua_gettop(L);
    if (count < 2 || count > 4)
        return stopWith(L, current, "fire must have 2 or 3 or 4 arguments");
    if (!lua_isnumber(L, 1))
        return stopWith(L, current, kIncorrectArgument);
    const double sx = lua_tonumber(L, 1);
    if (!lua_isnumber(L, 2))
        return stopWith(L, current, kIncorrectArgument);
    const double sy = lua_tonumber(L, 2);
    if (count >= 3 && !lua_isstring(L, 3))
        return stopWith(L, current, kIncorrectArgument);
    int argument = -1;
    if (count == 4) {
        if (!lua_isnumber(L, 4))
            return stopWith(L, current, kIncorrectArgument);
        const double n = lua_tonumber(L, 4);
        // Truncating a value no int holds would be undefined.
        if (!fitsInt(n))
            return stopWith(L, current, kIncorrectArgument);
        argument = static_cast<int>(n);
    }
    Enemy& enemy = *current.enemy;
    World& game = *current.command->field();
    const Vector2 velocity(sx * 100, sy * 100);
    if (count < 3) {
        game.spawnShot(enemy.center(), velocity, enemy);
        return 0;
    }
    // A number names the function its text does. L may be a coroutine's
    // thread; the child must hold the state itself. Taking the reference
    // may raise Lua's memory error: no C++ object is alive yet.
    lua_tostring(L, 3);
    lua_pushvalue(L, 3);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    game.spawnLuaEnemy(enemy.center(), velocity, ScriptName(current.command->luaState(), ref), enemy, argument);
    return 0;
}

int quit(lua_State*, Call& current) {
    current.command->quit();
    return 0;
}

int vanish(lua_State*, Call& current) {
    current.enemy->vanishByScript();
    return 0;
}

// Both take the second argument before the first.
bool twoNumbers(lua_State* L, Call& current, const char* countMessage, Vector2& out) {
    if (lua_gettop(L) != 2) {
        stopWith(L, current, countMessage);
        return false;
    }
    if (!lua_isnumber(L, 2)) {
        stopWith(L, current, kIncorrectArgument);
        return false;
    }
    out.y = lua_tonumber(L, 2);
    if (!lua_isnumber(L, 1)) {
        stopWith(L, current, kIncorrectArgument);
        return false;
    }
    out.x = lua_tonumber(L, 1);
    return true;
}

int setPos(lua_State* L, Call& current) {
    Vector2 point;
    if (!twoNumbers(L, current, "setPos must have 2 arguments", point))
        return kFailed;
    current.enemy->setCenter(point);
    return 0;
}

int setSpeed(lua_State* L, Call& current) {
    Vector2 speed;
    if (!twoNumbers(L, current, "setSpeed must have 2 arguments", speed))
        return kFailed;
    current.enemy->velocity = speed * 100;
    return 0;
}

// A command runs its turns only in a field.
World& game(const Call& c) { return *c.command->field(); }
const Enemy& self(const Call& c) { return *c.enemy; }
const Player& player(const Call& c) {
    const Player* p = game(c).getPlayer();
    raiseErrorUnless(p != nullptr, "no player to aim at\n", "enemycommandlua", __LINE__);
    return *p;
}

double getRank(const Call& c) { return game(c).getRank(); }
double getTurn(const Call& c) { return c.command->turns(); }
double getX(const Call& c) { return self(c).center().x; }
double getY(const Call& c) { return self(c).center().y; }
double getSpeedX(const Call& c) { return self(c).velocity.x * 0.01; }
double getSpeedY(const Call& c) { return self(c).velocity.y * 0.01; }
double getPlayerAngle(const Call& c) { return angleOf(player(c).center() - self(c).center()); }
double getPlayerX(const Call& c) { return player(c).center().x; }
double getPlayerY(const Call& c) { return player(c).center().y; }
double getPlayerSpeedX(const Call& c) { return player(c).velocity.x * 0.01; }
double getPlayerSpeedY(const Call& c) { return player(c).velocity.y * 0.01; }
double getMaxX(const Call& c) { return game(c).drawingSurface().getSize().x; }
double getMaxY(const Call& c) { return game(c).drawingSurface().getSize().y; }

// Getters ignore their arguments and answer one number.
template <double (*value)(const Call&)>
int getter(lua_State* L, Call& current) {
    lua_pushnumber(L, value(current));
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

// A reference the registry's free list never hands out again, so that a
// released name needs no new key, nor memory, in the registry.
int reserveFreeList(lua_State* L) {
    lua_pushinteger(L, 0);
    lua_rawseti(L, LUA_REGISTRYINDEX, 0);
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

// Marks the command whose function runs for the registered functions, and
// forgets it however the turn ends.
class CurrentScope {
public:
    CurrentScope(ScriptRoom& room, EnemyCommandLua& command, Enemy& enemy)
        : current(room.current), saved(std::move(room.current)) {
        current = Call{};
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
        failScript(current.failure);
    }

private:
    Call& current;  // not owned: the room's
    Call saved;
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

// Lua cuts a long name: a file's to "..." and its last characters, a
// name given with "=" to its first ones. Either still names the file.
int splitLuaPlace(const std::string& file, const std::string& message, std::string& rest) {
    for (std::size_t colon = message.find(':'); colon != std::string::npos; colon = message.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < message.size() && message[end] >= '0' && message[end] <= '9')
            ++end;
        if (end == colon + 1 || end - colon > 10 || message.compare(end, 2, ": ") != 0)
            continue;
        const std::string source = message.substr(0, colon);
        const bool cutToEnd = source.compare(0, 3, "...") == 0 && file.size() >= source.size() - 3 &&
                              file.compare(file.size() - (source.size() - 3), std::string::npos, source, 3) == 0;
        const bool cutToStart = source.size() + 1 >= LUA_IDSIZE && file.compare(0, source.size(), source) == 0;
        if (source != file && !cutToEnd && !cutToStart)
            return 0;
        rest = message.substr(end + 2);
        return std::stoi(message.substr(colon + 1, end - colon - 1));
    }
    return 0;
}

ScriptName::~ScriptName() {
    if (state != nullptr)
        luaL_unref(state, LUA_REGISTRYINDEX, ref);
}

namespace {

int referName(lua_State* L) {
    lua_pushinteger(L, luaL_ref(L, LUA_REGISTRYINDEX));
    return 1;
}

}  // namespace

ScriptName ScriptName::of(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    runProtected(L, referName, 1, 1);
    const int ref = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return ScriptName(L, ref);
}

void ScriptName::push(lua_State* L) const {
    if (state == nullptr)
        lua_pushliteral(L, "top");
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

std::string ScriptName::text(lua_State* L) const {
    push(L);
    std::size_t size = 0;
    const char* name = lua_tolstring(L, -1, &size);
    std::string out(name, size);
    lua_pop(L, 1);
    return out;
}

EnemyCommandLua::EnemyCommandLua(World& world_, const std::string& path, Enemy& enemy_)
    : EnemyCommandLua(&world_, world_.scripts(), path, nullptr, enemy_) {}

EnemyCommandLua::EnemyCommandLua(World& world_, const std::string& chunkName, const std::string& script,
                                 Enemy& enemy_, int firstLine)
    : EnemyCommandLua(&world_, world_.scripts(), chunkName, &script, enemy_, firstLine) {}

EnemyCommandLua::EnemyCommandLua(ScriptRoom& room, const std::string& chunkName, const std::string& script,
                                 Enemy& enemy_)
    : EnemyCommandLua(nullptr, room, chunkName, &script, enemy_) {}

// Functions are registered after the chunk's first run, which therefore
// cannot call them; an error in that run only stops the rest of the chunk.
EnemyCommandLua::EnemyCommandLua(World* world_, ScriptRoom& room, const std::string& chunkName,
                                 const std::string* script, Enemy& enemy_, int firstLine)
    : world(world_), state(nullptr), enemy(enemy_) {
    if (script == nullptr)
        std::cout << chunkName << " is next\n";
    // Lua writes a plain chunk name as [string "name"]; "=" keeps it as it is.
    const bool marked = !chunkName.empty() && (chunkName[0] == '=' || chunkName[0] == '@');
    const std::string name = marked ? chunkName.substr(1) : chunkName;
    const std::string loadName = marked ? chunkName : "=" + chunkName;
    std::unique_ptr<lua_State, StateCloser> fresh(
        openState(room, name, world != nullptr ? &world->getRecorder() : nullptr));
    lua_State* L = fresh.get();
    if (script != nullptr)
        if (const char* refused = refusedSource(script->data(), script->size()))
            failScript(name + ": " + refused);
    // Blank lines in front move the script to its line in the file and
    // change nothing it does.
    const std::string placed =
        script != nullptr && firstLine > 1 ? std::string(static_cast<std::size_t>(firstLine - 1), '\n') + *script
                                           : std::string();
    const std::string* text = placed.empty() ? script : &placed;
    // The compile is the first part of the chunk's entry: its time counts.
    startEntry(L);
    const int status = script == nullptr ? loadChunkFile(L, chunkName)
                                         : compileSource(L, text->data(), text->size(), loadName.c_str());
    failIfRanTooLong(L);
    if (status != 0)
        failScript(name + loadFailure(status) + ": " + messageOf(L));
    const int ran = callScript(L, 0, 0);
    failIfRanTooLong(L);
    if (ran == LUA_ERRMEM)
        failScript(name + ": memory error: " + messageOf(L));
    if (ran != 0) {
        limitsOf(L).chunkError = placedFirst(name, "", messageOf(L));
        lua_pop(L, 1);
    }
    runProtected(L, registerFunctions, 0, 0);
    runProtected(L, reserveFreeList, 0, 0);
    // The rest of the chunk did not run; with a top to play, that is only
    // worth a warning, and without one it is the error play shows.
    if (ran != 0) {
        lua_pushstring(L, "top");
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1))
            std::fprintf(stderr, "warn: %s\n", limitsOf(L).chunkError.c_str());
        lua_pop(L, 1);
    }
    room.users[L] = 1;
    state = fresh.release();
}

EnemyCommandLua::EnemyCommandLua(World& world_, ScriptName&& name, Enemy& enemy_, int argument_)
    : world(&world_), state(name.owner()), enemy(enemy_), functionName(std::move(name)), argument(argument_) {
    // The state was opened in the room of the world that holds its commands.
    std::map<lua_State*, int>& held = world_.scripts().users;
    auto users = held.find(state);
    raiseErrorUnless(users != held.end(), "child command on a closed Lua state\n", "enemycommandlua", __LINE__);
    ++users->second;
}

EnemyCommandLua::~EnemyCommandLua() {
    std::map<lua_State*, int>& held = roomOf(state).users;
    auto users = held.find(state);
    if (users == held.end() || --users->second > 0)
        return;
    held.erase(users);
    functionName.forget();
    closeState(state);
}

// Messages name the function; a name of a megabyte would bury them.
std::string EnemyCommandLua::shownName() const {
    constexpr std::size_t kShown = 64;
    const std::string name = function();
    return name.size() <= kShown ? name : name.substr(0, kShown) + "...";
}

void ScriptRoom::raiseClosingFailure() {
    const std::string message = takeClosingFailure();
    if (!message.empty())
        failScript(message);
}

std::vector<std::string> EnemyCommandLua::functionNames() {
    std::vector<std::string> names;
    for (const luaL_Reg& f : kFunctions)
        names.push_back(f.name);
    return names;
}

const std::string& EnemyCommandLua::chunkError() const { return limitsOf(state).chunkError; }

int ScriptRoom::commandsUsing(lua_State* L) const {
    auto found = users.find(L);
    return found == users.end() ? 0 : found->second;
}

// The function is called afresh every turn, never resumed.
void EnemyCommandLua::runTurn() {
    if (ended)
        return;
    CurrentScope scope(roomOf(state), *this, enemy);
    StackMark mark(state);
    startEntry(state);
    functionName.push(state);
    runProtected(state, fetchGlobal, 1, 1);
    if (!lua_isfunction(state, -1)) {
        const ScriptLimits& limits = limitsOf(state);
        if (function() == "top" && !limits.chunkError.empty())
            failScript(limits.chunkError);
        failScript(limits.chunkName + ": " + shownName() + ": function not found");
    }
    int arguments = 0;
    if (argument != -1) {
        lua_pushnumber(state, argument);
        arguments = 1;
    }
    const int status = callScript(state, arguments, 0);
    scope.rethrowFailure();
    failIfRanTooLong(state);
    if (status != 0)
        failScript(placedFirst(limitsOf(state).chunkName, shownName() + ": function errored: ", messageOf(state)));
    ++turnCounter;
}
