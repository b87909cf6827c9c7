/*
 * Runs a set of interpreters side by side as one runner: one for each start action of a document,
 * or a single one for a state handed over. step() passes each turn on to them, while quietUntil()
 * and finished() combine their answers. The hooks that move a bullet do nothing here and report
 * zero velocity, leaving real motion to subclasses.
 */
#include "bulletml/runner.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "bulletml/interpreter.h"
#include "bulletml/parser.h"

// Refers to one slot of the caller's vector without copying it, so index must be in range and the
// vector must stay unchanged while the list is in use.
StartList::StartList(const std::vector<const BulletMLNode*>& list, std::size_t index)
    : first_(&list[index]), count_(1), kinds_(list[index]->subtreeKinds()) {}

StartList::StartList(const BulletMLNode& bullet)
    : first_(bullet.startActions().data()), count_(bullet.startActions().size()), kinds_(bullet.startActionKinds()) {}

// The base's own newInterpreter on purpose: a subclass's version is not in
// effect while the base is being built.
BulletMLRunner::BulletMLRunner(const BulletMLParser& parser, FieldMeter& meter) : meter_(&meter) {
    // A document without start actions leaves no interpreters, and the runner then counts as
    // finished from the beginning.
    const std::vector<const BulletMLNode*>& actions = parser.topLevelActions();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto state = std::make_unique<BulletMLState>(&parser, StartList(actions, i), ParameterList());
        interpreters_.push_back(BulletMLRunner::newInterpreter(std::move(state)));
    }
}

BulletMLRunner::BulletMLRunner(std::unique_ptr<BulletMLState> state, FieldMeter& meter) : meter_(&meter) {
    interpreters_.push_back(BulletMLRunner::newInterpreter(std::move(state)));
}

BulletMLRunner::~BulletMLRunner() = default;

void BulletMLRunner::setHeading(double) {}
void BulletMLRunner::applySpeed(double) {}
void BulletMLRunner::applyVelocityX(double) {}
void BulletMLRunner::applyVelocityY(double) {}
double BulletMLRunner::velocityX() { return 0.0; }
double BulletMLRunner::velocityY() { return 0.0; }

// Scaled by the generator's own maximum: the historical factor 1/32767
// assumed a 15-bit rand() and would reach 65536 with glibc's.
double BulletMLRunner::random01() { return static_cast<double>(std::rand()) / RAND_MAX; }

std::unique_ptr<BulletMLRunnerImpl> BulletMLRunner::newInterpreter(std::unique_ptr<BulletMLState> state) {
    // The interpreter keeps this bare pointer, so the runner must stay at the same address as long
    // as its interpreters live.
    return std::make_unique<BulletMLRunnerImpl>(std::move(state), this);
}

void BulletMLRunner::step() {
    for (auto& interpreter : interpreters_)
        interpreter->step();
}

const BulletMLRunnerImpl* BulletMLRunner::firstInterpreter() const {
    return interpreters_.empty() ? nullptr : interpreters_.front().get();
}

// The earliest answer wins: with one interpreter waiting for turn 40 and another ended
// (LLONG_MAX), the result is 40. One that drives a change answers LLONG_MIN and so decides alone.
long long BulletMLRunner::quietUntil() const {
    long long until = LLONG_MAX;
    for (const auto& interpreter : interpreters_)
        until = std::min(until, interpreter->quietUntil());
    return until;
}

bool BulletMLRunner::finished() const {
    for (const auto& interpreter : interpreters_)
        if (!interpreter->isEnded())
            return false;
    return true;
}
