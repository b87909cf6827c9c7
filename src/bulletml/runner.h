#pragma once
// Runs a loaded BulletML document for one moving object, one turn at a
// time. The runner knows nothing of the world: it asks and acts through the
// callbacks below, which a subclass binds to its object. One interpreter
// (bulletml/interpreter.h) runs per start action, side by side.

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <memory>
#include <vector>

#include "bulletml/document.h"
#include "bulletml/expression.h"
#include "util/pool.h"

class BulletMLParser;
class BulletMLRunnerImpl;
struct FieldMeter;

// Start elements of a runner: a run of a list the parser keeps (a bullet
// element's start actions, the top-level actions), not owned and never
// copied, so every bullet fired from one element shares it whatever its
// length.
// The kinds their subtrees hold come with them, so that the game asks
// what the bullet may do without walking the list.
class StartList {
public:
    StartList() = default;
    // The element at index of a list the parser keeps.
    StartList(const std::vector<const BulletMLNode*>& list, std::size_t index);
    // A bullet element's start actions.
    explicit StartList(const BulletMLNode& bullet);

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const BulletMLNode* operator[](std::size_t i) const { return first_[i]; }
    const BulletMLNode* front() const { return first_[0]; }
    const BulletMLNode* const* begin() const { return first_; }
    const BulletMLNode* const* end() const { return first_ + count_; }
    // Whether any of the elements' subtrees holds a node of the kind.
    bool containsKind(NodeKind kind) const { return (kinds_ >> static_cast<unsigned>(kind) & 1u) != 0; }

private:
    const BulletMLNode* const* first_ = nullptr;  // not owned: the parser's
    std::size_t count_ = 0;
    unsigned kinds_ = 0;
};

// Where a runner starts: elements run one after another, and the parameters
// of the reference that reached them. Handed to exactly one owner: from
// spawnScriptedBullet to the new runner, whose interpreter takes it apart.
// One is made for every scripted bullet fired, so they are pooled.
class BulletMLState : public Pooled<BulletMLState> {
public:
    BulletMLState(const BulletMLParser* parser, const StartList& nodes, const ParameterList& parameters)
        : parser_(parser), nodes_(nodes), parameters_(parameters) {}

    const BulletMLParser* getParser() const { return parser_; }
    const StartList& getNode() const { return nodes_; }
    const ParameterList& getParameters() const { return parameters_; }  // empty when absent

private:
    const BulletMLParser* parser_;  // not owned; outlives every runner
    StartList nodes_;
    ParameterList parameters_;
};

class BulletMLRunner {
public:
    // One interpreter per start action of the document, in document order.
    // Every runner charges its work to the meter of its field, which
    // outlives it.
    BulletMLRunner(const BulletMLParser& parser, FieldMeter& meter);
    // One interpreter for the state.
    BulletMLRunner(std::unique_ptr<BulletMLState> state, FieldMeter& meter);
    BulletMLRunner(const BulletMLRunner&) = delete;
    BulletMLRunner& operator=(const BulletMLRunner&) = delete;
    virtual ~BulletMLRunner();

    // Directions are degrees, clockwise from straight up; one speed unit is
    // the document's own (the game scales it by 100).
    virtual double headingDegrees() = 0;
    virtual double bearingToPlayer() = 0;
    virtual double speedNow() = 0;
    virtual double fallbackSpeed() = 0;  // for a bullet fired with no "speed"
    virtual double rankValue() = 0;      // what $rank reads
    virtual void spawnPlainBullet(double direction, double speed) = 0;
    virtual void spawnScriptedBullet(std::unique_ptr<BulletMLState> state, double direction, double speed) = 0;
    virtual int turnNow() = 0;
    virtual void vanishSelf() = 0;
    virtual void setHeading(double direction);
    virtual void applySpeed(double speed);
    virtual void applyVelocityX(double value);
    virtual void applyVelocityY(double value);
    virtual double velocityX();
    virtual double velocityY();
    virtual double random01();  // uniform in [0, 1]; the game overrides it with its recorded stream
    virtual std::unique_ptr<BulletMLRunnerImpl> newInterpreter(std::unique_ptr<BulletMLState> state);

    // Steps every interpreter in order; once per turn. Throws BulletMLError
    // for a document that cannot run; the runner is not stepped again then.
    void step();
    // True when every interpreter has ended (at once when there are none).
    bool finished() const;
    // The first turn number at which step() may change anything; every
    // step before it only waits. The smallest long long when it may at once.
    long long quietUntil() const;
    // Where step() reads first: the first interpreter; none when there is none.
    const BulletMLRunnerImpl* firstInterpreter() const;
    FieldMeter& fieldMeter() const { return *meter_; }

private:
    FieldMeter* meter_;  // not owned: the field's
    // A bullet's runner has one; only a boss's pattern has several.
    boost::container::small_vector<std::unique_ptr<BulletMLRunnerImpl>, 1> interpreters_;
};
