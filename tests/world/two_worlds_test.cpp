// Two worlds in one process, stepped in turn: each must play exactly the game
// it plays alone (every object where it was, every random number drawn,
// the same end), whether the other plays another pattern from another seed
// or the same one from the same seed. Anything of one game that lived
// outside its world (a generator, a meter, a script's state, a committee's
// memory, a pool's order) would show here as a turn that differs.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../support.h"
#include "input/input.h"
#include "media/clock.h"
#include "media/surface.h"
#include "world/charactor.h"
#include "world/world.h"

namespace {

std::string shipped(const std::string& name) { return TORVEX_SOURCE_DIR "/gamedata/tree/bosses.d/" + name; }
const std::string kVoters = TORVEX_SOURCE_DIR "/gamedata/tree/save/cpuconf";
constexpr int kTurns = 900;

// The game's bullet images as the game prepares them, shared by every world
// of the test, as a process's worlds share them.
class Images {
public:
    Images() {
        const char* const names[6] = {"ball_r", "ball_g", "ball_wg", "ball_wr", "ball_w", "ball_wb"};
        for (std::size_t i = 0; i < 6; ++i) {
            images[i] = std::make_unique<Surface>(TORVEX_GAME_DIR "/bmp/default/" + std::string(names[i]) + ".bmp");
            images[i]->setColorKey(Colors::magenta);
            images[i]->prepareSprite();
        }
    }
    std::array<Surface*, 6> all() const {
        std::array<Surface*, 6> out{};
        for (std::size_t i = 0; i < 6; ++i)
            out[i] = images[i].get();
        return out;
    }

private:
    std::array<std::unique_ptr<Surface>, 6> images;
};

struct Game {
    std::string pattern;  // the file
    unsigned seed;
    bool computer;  // the committee flies; otherwise the ship stands still
};

// What a game did: a line per turn (every object's kind and position, to
// the bit), the record's draws, and how it ended.
struct Trace {
    std::vector<std::string> turns;
    std::vector<std::int32_t> draws;
    int lastTurn = 0;
    bool hit = false;
};

// One game in a world of its own: its own drawing surface, clock and input.
class Table {
public:
    Table(const Images& images, const Game& game)
        : field(Vector2(300, 400), 16, SDL_SWSURFACE, 0xF800, 0x07E0, 0x001F) {
        PlaySettings settings;
        settings.actionKind = ActionKind::SinglePattern;
        settings.actionFile = game.pattern;
        settings.computerPlays = game.computer;
        WorldSetup setup;
        setup.field = &field;
        setup.images = images.all();
        setup.input = &input;
        setup.clock = &clock;
        setup.cpuConfPath = kVoters;
        setup.seed = game.seed;
        world = std::make_unique<World>(settings, std::move(setup));
    }

    // One turn, as the game's window takes it: the clock moves on between
    // the frame and the turn's end.
    void step() {
        if (world->isGameOver() || trace.lastTurn == kTurns)
            return;
        world->startTurn();
        world->walkField(true);
        world->eraseDrawn();
        clock.delay(static_cast<Uint32>(world->turnInterval()));
        world->afterFrame();
        world->finishTurn();
        ++trace.lastTurn;
        std::string line;
        for (const auto& object : world->objects()) {
            double xy[2] = {object->position.x, object->position.y};
            line.push_back(static_cast<char>(object->kind));
            line.append(reinterpret_cast<const char*>(xy), sizeof xy);
        }
        trace.turns.push_back(std::move(line));
        trace.hit = world->isGameOver();
    }

    const Trace& finished() {
        trace.draws = world->getRecorder().recordedRandoms();
        return trace;
    }

private:
    Surface field;
    ManualClock clock;
    MSDL::NoInput input;
    std::unique_ptr<World> world;
    Trace trace;
};

Trace alone(const Images& images, const Game& game) {
    Table table(images, game);
    for (int t = 0; t < kTurns; ++t)
        table.step();
    return table.finished();
}

void expectSame(const Trace& expected, const Trace& got, const char* which) {
    SCOPED_TRACE(which);
    ASSERT_EQ(expected.turns.size(), got.turns.size());
    for (std::size_t t = 0; t < expected.turns.size(); ++t)
        ASSERT_EQ(expected.turns[t], got.turns[t]) << "turn " << t + 1;
    EXPECT_EQ(expected.draws, got.draws);
    EXPECT_EQ(expected.lastTurn, got.lastTurn);
    EXPECT_EQ(expected.hit, got.hit);
}

struct Pair {
    const char* what;
    Game a, b;
};

// The shipped Lua patterns draw no random numbers; these do, every turn,
// and keep state of their own in the script.
const char* const kRain =
    "local made = 0\n"
    "function top()\n"
    "  if getTurn() % 4 == 0 then made = made + 1; fire(math.random() * 2 - 1, 1 + math.random(), 'drop', made % 3) end\n"
    "end\n"
    "function drop(n)\n"
    "  if getTurn() == 30 + n * 10 then setSpeed(getSpeedX() * -1, getSpeedY()) end\n"
    "end\n";
const char* const kSwirl =
    "function top()\n"
    "  local t = getTurn()\n"
    "  if t % 9 == 0 then\n"
    "    local a = t * 0.2 + math.random(0, 30) * 0.01\n"
    "    for i = 0, 5 do fire(math.sin(a + i) * 1.5, math.cos(a + i) * 1.5, 'dot', i) end\n"
    "  end\n"
    "end\n"
    "function dot(i) end\n";

TEST(TwoWorlds, TakingTurnsPlaysTheGameEachPlaysAlone) {
    testing_support::ScratchFolder folder("two_worlds");
    testing_support::writeFile("rain.lua", kRain);
    testing_support::writeFile("swirl.lua", kSwirl);
    const std::string rain = folder.path + "/rain.lua", swirl = folder.path + "/swirl.lua";
    const Images images;
    testing::internal::CaptureStdout();  // the bosses' start and end lines
    const Pair pairs[] = {
        {"two BulletML patterns", {shipped("bloom-rings.xml"), 1, false}, {shipped("boomerang.xml"), 2, false}},
        {"one BulletML pattern, one seed", {shipped("bloom-rings.xml"), 7, false}, {shipped("bloom-rings.xml"), 7, false}},
        {"two Lua patterns", {rain, 1, false}, {swirl, 3, false}},
        {"one Lua pattern, one seed", {rain, 5, false}, {rain, 5, false}},
        {"a Lua and a BulletML pattern", {swirl, 2, false}, {shipped("needle-hail.xml"), 4, false}},
        {"two committees flying", {shipped("boomerang.xml"), 1, true}, {rain, 2, true}},
        {"two committees, one pattern, one seed", {shipped("sweeping-fan.xml"), 4, true},
         {shipped("sweeping-fan.xml"), 4, true}},
        {"one flying, one still", {shipped("scatter-gun.xml"), 3, true}, {shipped("scatter-gun.xml"), 3, false}},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        const Trace a = alone(images, pair.a);
        const Trace b = alone(images, pair.b);
        // Games worth comparing: the patterns fire, and draw numbers.
        EXPECT_GT(a.turns.size(), 100u);
        EXPECT_FALSE(a.draws.empty());
        EXPECT_FALSE(b.draws.empty());
        const bool sameGame = pair.a.pattern == pair.b.pattern && pair.a.seed == pair.b.seed &&
                              pair.a.computer == pair.b.computer;
        EXPECT_EQ(sameGame, a.turns == b.turns);
        Table first(images, pair.a), second(images, pair.b);
        for (int t = 0; t < kTurns; ++t) {
            first.step();
            second.step();
        }
        expectSame(a, first.finished(), "the first world");
        expectSame(b, second.finished(), "the second world");
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace
