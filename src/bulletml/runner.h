#pragma once
// Runs a loaded BulletML document for one moving object, one turn at a
// time. The runner knows nothing of the world: it asks and acts through the
// callbacks below, which a subclass binds to its object. One interpreter
// (bulletml/interpreter.h) runs per start action, side by side.

#include <memory>
#include <vector>

#include "bulletml/expression.h"

class BulletMLNode;
class BulletMLParser;
class BulletMLRunnerImpl;

// Where a runner starts: elements run one after another, and the parameters
// of the reference that reached them. Handed to exactly one owner: from
// spawnScriptedBullet to the new runner, whose interpreter takes it apart.
class BulletMLState {
public:
    BulletMLState(const BulletMLParser* parser, std::vector<const BulletMLNode*> nodes,
                  std::shared_ptr<const ParameterList> parameters)
        : parser_(parser), nodes_(std::move(nodes)), parameters_(std::move(parameters)) {}

    const BulletMLParser* getParser() const { return parser_; }
    const std::vector<const BulletMLNode*>& getNode() const { return nodes_; }
    const std::shared_ptr<const ParameterList>& getParameters() const { return parameters_; }

private:
    const BulletMLParser* parser_;              // not owned; outlives every runner
    std::vector<const BulletMLNode*> nodes_;    // not owned; in the parser's tree
    std::shared_ptr<const ParameterList> parameters_;  // possibly absent
};

class BulletMLRunner {
public:
    // One interpreter per start action of the document, in document order.
    explicit BulletMLRunner(const BulletMLParser& parser);
    // One interpreter for the state.
    explicit BulletMLRunner(std::unique_ptr<BulletMLState> state);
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

private:
    std::vector<std::unique_ptr<BulletMLRunnerImpl>> interpreters_;
};
