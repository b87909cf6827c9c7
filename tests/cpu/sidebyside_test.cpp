// Two committees in one process, each flying the ship of its own field: what
// one learns or remembers (its view, the field's size, the sweep's limits,
// the shots it was told of) must never reach the other, so that taking turns
// with a second game changes nothing in the first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cpu/chairmancpu.h"
#include "cpu/cpuinfo.h"
#include "cpu/inspectioncpu.h"
#include "cpu/strategies.h"
#include "fake_view.h"

using namespace testing_support;

namespace {

// A field that plays itself: a gun along the top fires at the ship from
// places and at speeds drawn from the field's own generator, the bullets fly
// until they leave, half of them curling, and the ship goes where its
// committee says.
class LittleField : public CpuInfo {
public:
    struct Shape {
        Vector2 size;
        unsigned seed;
        int firesEvery;  // turns
    };

    explicit LittleField(const Shape& shape) : shape(shape), seed(shape.seed), ship(shape.size.x / 2, shape.size.y * 0.8) {}

    double getPlayerSize() override { return 2; }
    Vector2 getPlayerPosition() override { return ship; }
    double getPlayerSpeed() override { return 165; }
    Vector2 getFieldSize() override { return shape.size; }
    void getBullets(std::vector<BulletState>& list) override { list.insert(list.end(), bullets.begin(), bullets.end()); }
    double getFps() override { return 60; }
    int getTurn() override { return turn; }

    // One turn as a game runs it: the new shots are reported, the committee
    // steers, then everything moves. Gives what the committee chose, and
    // with what totals.
    std::string step(ChairmanCpu& committee) {
        ++turn;
        if (turn % shape.firesEvery == 0)
            fire(committee);
        const MSDL::Axis axis = committee.getAxis();
        const Direction d = directionVector[static_cast<std::size_t>(MSDL::toSmallCode(axis))];
        ship.x = std::clamp(ship.x + d.x * 165 / 60, 0.0, shape.size.x);
        ship.y = std::clamp(ship.y + d.y * 165 / 60, 0.0, shape.size.y);
        std::vector<BulletState> kept;
        std::vector<double> keptCurls;
        for (std::size_t i = 0; i < bullets.size(); ++i) {
            const BulletState b = turned(bullets[i], curls[i]);
            if (b.x >= -10 && b.x <= shape.size.x + 10 && b.y >= -10 && b.y <= shape.size.y + 10) {
                kept.push_back(b);
                keptCurls.push_back(curls[i]);
            }
        }
        bullets.swap(kept);
        curls.swap(keptCurls);
        std::ostringstream out;
        out << MSDL::toSmallCode(axis);
        for (int v : committee.getVotes())
            out << ' ' << v;
        return out.str();
    }

    std::uint32_t now() const { return static_cast<std::uint32_t>(turn) * 16; }

private:
    double uniform() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    }

    static BulletState rotated(const BulletState& b, double angle) {
        return {b.x, b.y, b.vx * std::cos(angle) - b.vy * std::sin(angle),
                b.vx * std::sin(angle) + b.vy * std::cos(angle)};
    }
    // Its heading turned by `angle`, then one turn on: the game's order.
    static BulletState turned(const BulletState& b, double angle) {
        const BulletState r = rotated(b, angle);
        return {r.x + r.vx / 60, r.y + r.vy / 60, r.vx, r.vy};
    }

    // A shot that leads the ship or trails it, so that the planner and the
    // sweep both have a spread to work on; every other one curls, so that
    // the look-ahead follows bullets from turn to turn.
    void fire(ChairmanCpu& committee) {
        const Vector2 from(uniform() * shape.size.x, 0);
        const BulletState aimed = aimedShot(from, ship, 80 + 120 * uniform());
        bullets.push_back(rotated(aimed, (uniform() - 0.5) * 0.6));
        curls.push_back(++fired % 2 == 0 ? (uniform() - 0.5) * 0.08 : 0);
        committee.onShotCreated(bullets.back());
    }

    Shape shape;
    unsigned seed;
    Vector2 ship;
    std::vector<BulletState> bullets;
    std::vector<double> curls;  // radians per turn, one per bullet
    int fired = 0;
    int turn = 0;
};

// Every voter there is but the person's, so that each kind of memory is at
// work: shot windows, plans, last turn's bullets, learnt limits.
const char* const kEveryVoter = "veto reflection position roundtrip oblivion foresight inspection";

struct Flight {
    std::unique_ptr<LittleField> field;
    std::unique_ptr<ChairmanCpu> committee;
    std::vector<std::string> turns;

    explicit Flight(const LittleField::Shape& shape) : field(std::make_unique<LittleField>(shape)) {
        std::istringstream words(kEveryVoter);
        CpuSetup setup;
        LittleField* f = field.get();
        setup.ticks = [f] { return f->now(); };
        committee = std::make_unique<ChairmanCpu>(*field, words, "cpuconf", std::move(setup));
    }
    void step() { turns.push_back(field->step(*committee)); }
    std::string report() const {
        std::ostringstream out;
        const auto* inspector = dynamic_cast<const InspectionCpu*>(committee->findVoter("inspection"));
        writeInspectionReport(out, inspector->report(field->now()));
        return out.str();
    }
};

constexpr int kTurns = 1500;

// A wide field and a narrow one, with their own guns: a committee that read
// the other's view, or kept the other's field or sweep limits, would steer
// otherwise, and a shot told to the wrong one would change its totals.
TEST(SideBySide, TwoCommitteesTakingTurnsDecideAsEachAlone) {
    const LittleField::Shape wide{{293, 393}, 7, 2};
    const LittleField::Shape narrow{{150, 260}, 11, 3};
    Flight wideAlone(wide), narrowAlone(narrow);
    for (int i = 0; i < kTurns; ++i)
        wideAlone.step();
    for (int i = 0; i < kTurns; ++i)
        narrowAlone.step();
    Flight wideTogether(wide), narrowTogether(narrow);
    for (int i = 0; i < kTurns; ++i) {
        narrowTogether.step();
        wideTogether.step();
    }
    for (int i = 0; i < kTurns; ++i) {
        ASSERT_EQ(wideAlone.turns[static_cast<std::size_t>(i)], wideTogether.turns[static_cast<std::size_t>(i)])
            << "wide field, turn " << i + 1;
        ASSERT_EQ(narrowAlone.turns[static_cast<std::size_t>(i)], narrowTogether.turns[static_cast<std::size_t>(i)])
            << "narrow field, turn " << i + 1;
    }
    EXPECT_EQ(wideAlone.report(), wideTogether.report());
    EXPECT_EQ(narrowAlone.report(), narrowTogether.report());
    // The two games are not the same game, and the committees did steer.
    EXPECT_NE(wideAlone.turns, narrowAlone.turns);
    for (const Flight* f : {&wideAlone, &narrowAlone}) {
        int moves = 0;
        for (const std::string& t : f->turns)
            moves += t[0] != '0' ? 1 : 0;
        EXPECT_GT(moves, kTurns / 10);
    }
}

// The sweep turns back at limits learnt from the field it sweeps: one voter
// on a wide field and one on a narrow field, thinking in turn, each keeps
// its own (right at 0.8 of the width, left at 0.2 of the height).
TEST(SideBySide, EachSweepTurnsBackAtItsOwnFieldsLimits) {
    FakeView wideView, narrowView;
    wideView.field = {293, 393};   // limits 234 and 78
    narrowView.field = {150, 260}; // limits 120 and 52
    RoundtripCpu wide(wideView), narrow(narrowView);
    for (int i = 0; i < 60; ++i) {
        wide.onShotCreated({0, 0, 1, 1});
        narrow.onShotCreated({0, 0, 1, 1});
    }
    struct Step { double wideX, narrowX; int wideRight, narrowRight; } steps[] = {
        {121, 121, 20, 0},   // past the narrow field's right limit only
        {200, 100, 20, 0},
        {235, 53, 0, 0},     // past the wide one's; the narrow one still going left
        {77, 51, 20, 20},    // both past their left limits
    };
    for (const Step& s : steps) {
        ++wideView.turn;
        ++narrowView.turn;
        wideView.position = {s.wideX, 200};
        narrowView.position = {s.narrowX, 200};
        wide.update();
        narrow.update();
        EXPECT_EQ(s.wideRight, wide.getVotes()[3]) << "wide at " << s.wideX;
        EXPECT_EQ(s.narrowRight, narrow.getVotes()[3]) << "narrow at " << s.narrowX;
    }
}

// A prediction keeps to the field its own view first showed, whatever
// another view shows or showed first.
TEST(SideBySide, EachViewKeepsTheFieldItFirstShowed) {
    FakeView wideView, narrowView;
    wideView.field = {293, 393};
    narrowView.field = {150, 260};
    EXPECT_EQ(Vector2(293, 393), predictPosition(wideView, {300, 400}, MSDL::NONE));
    EXPECT_EQ(Vector2(150, 260), predictPosition(narrowView, {300, 400}, MSDL::NONE));
    narrowView.field = {10, 10};
    EXPECT_EQ(Vector2(150, 260), predictPosition(narrowView, {300, 400}, MSDL::NONE));
    EXPECT_EQ(Vector2(293, 393), predictPosition(wideView, {300, 400}, MSDL::NONE));
}

}  // namespace
