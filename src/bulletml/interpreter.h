#pragma once
// One interpreter of a BulletML runner: walks its start elements one after
// another, waits, and drives the four linear changes (heading, speed and
// the two velocity components). Owned by its BulletMLRunner. Every scripted
// bullet has one, so interpreters are pooled, and their stacks keep the
// usual few levels in place instead of on the heap.

#include <boost/container/small_vector.hpp>

#include <array>
#include <climits>
#include <memory>
#include <cstddef>
#include <optional>
#include <string>

#include "bulletml/document.h"
#include "bulletml/runner.h"

// Commands one interpreter may run in one step. A loop without a wait (a
// repeat of a billion, an action that refers to itself) meets an error here
// instead of hanging the game; a heavy real pattern runs a few thousand.
constexpr long kMaxCommandsPerStep = 100000;
// References followed and not yet returned from. A reference that is the
// last thing its definition does reuses its caller's frame, so looping by
// self-reference with a wait stays flat; only other recursion deepens.
constexpr std::size_t kMaxReferenceDepth = 100000;
// Repeats entered and not yet finished. Each reference level may nest its
// own, so without this one bullet could hold millions of them.
constexpr std::size_t kMaxRepeatDepth = 100000;
// The refusals of the two stacks, as the runner and the lint word them.
std::string referenceDepthRefusal();
std::string fieldStacksRefusal();

// Waits, terms and repeat counts are clamped to this many turns (about six
// months of play) before they become integers.
constexpr int kMaxTurnCount = 1000000000;

class BulletMLRunnerImpl : public Pooled<BulletMLRunnerImpl> {
public:
    // Takes the state apart. runner: not owned, the runner this belongs to.
    BulletMLRunnerImpl(std::unique_ptr<BulletMLState> state, BulletMLRunner* runner);
    BulletMLRunnerImpl(const BulletMLRunnerImpl&) = delete;
    BulletMLRunnerImpl& operator=(const BulletMLRunnerImpl&) = delete;
    virtual ~BulletMLRunnerImpl();

    // Each replaces whatever its slot held; terms are whole turns.
    virtual void setUpHeadingChange(double value, int term, bool isSequence);
    virtual void setUpSpeedChange(double target, int term);
    virtual void setUpVelocityXChange(double value, int term, ValueType type);
    virtual void setUpVelocityYChange(double value, int term, ValueType type);

    void step();
    bool isEnded() const { return ended_; }
    // The first turn number at which step() may change anything: an ended
    // interpreter never does; one driving a change does at every step; one
    // that only waits does at the turn its next command (or its end) is due.
    long long quietUntil() const {
        if (ended_)
            return LLONG_MAX;
        return changing_ != 0 ? LLONG_MIN : scheduledTurn_;
    }

protected:
    struct LinearChange {
        long long startTurn = 0;
        long long endTurn = 0;
        double startValue = 0.0;
        double endValue = 0.0;
        double slope = 0.0;  // per turn
    };
    enum Slot { heading = 0, speed, velocityX, velocityY, slotCount };

    // From scheduledTurn over term turns.
    void setUpChange(Slot slot, double startValue, double endValue, int term);
    BulletMLRunner& runner() { return *runner_; }
    long long scheduledTurn() const { return scheduledTurn_; }

private:
    struct RepeatFrame {
        int count = 0;
        int times = 0;
        const BulletMLNode* body = nullptr;    // the "action" or "actionRef" repeated
        const BulletMLNode* repeat = nullptr;  // the "repeat" element itself
    };
    struct ReferenceFrame {
        const BulletMLNode* reference = nullptr;   // the element that was followed
        const BulletMLNode* definition = nullptr;  // where it led; leaving it returns
        ParameterList savedParameters;
    };
    // Forwards $rand to the runner's random01.
    struct RunnerRandom : RandomSource {
        BulletMLRunner* runner = nullptr;  // not owned
        double random01() override { return runner->random01(); }
    };
    using Command = void (BulletMLRunnerImpl::*)(const BulletMLNode&);
    static const std::array<Command, kNodeKindCount> kCommands;

    // After a stack has grown: what this interpreter's stacks hold on the
    // heap, added into the field's total, which it must not pass.
    void accountStacks();

    void applyChanges(long long turn);
    void runCommands();
    // executed: the element running when a failure leaves.
    void runCommandsFrom(const BulletMLNode*& executed);
    void moveOnFrom(const BulletMLNode* done);
    bool isTailReference(const BulletMLNode& reference);

    double valueOf(const BulletMLNode* element);
    void countNodes(long long nodes);
    double evalSpeed(const BulletMLNode& element);
    double evalDirection(const BulletMLNode& element, bool remember);

    void runAction(const BulletMLNode& element);
    void runFire(const BulletMLNode& element);
    void runBullet(const BulletMLNode& element);
    void runWait(const BulletMLNode& element);
    void runChangeDirection(const BulletMLNode& element);
    void runChangeSpeed(const BulletMLNode& element);
    void runAccel(const BulletMLNode& element);
    void runVanish(const BulletMLNode& element);
    void runRepeat(const BulletMLNode& element);
    void runReference(const BulletMLNode& element);
    void runNothing(const BulletMLNode& element);

    // What every step reads comes first, so an interpreter that is only
    // waiting costs one cache line; the stacks behind are for commands.
    BulletMLRunner* runner_;                 // not owned
    const BulletMLNode* current_ = nullptr;  // next to run; none when idle
    long long scheduledTurn_ = -1;           // the next command may run then
    long long stepNodes_ = 0;                // read by the running step
    long long stepTurn_ = 0;
    std::size_t startIndex_ = 0;
    unsigned changing_ = 0;  // bit (1 << slot) for every slot holding a change
    bool ended_ = false;
    bool horizontal_ = false;
    std::array<LinearChange, slotCount> changes_;  // those whose bit is set

    const BulletMLParser* parser_;    // not owned
    FieldMeter* meter_;               // not owned: the runner's field's
    RunnerRandom random_;
    StartList startElements_;
    std::optional<double> fireSpeed_, fireDirection_;  // cleared at every "fire"
    std::optional<double> previousSpeed_, previousDirection_;  // what "sequence" adds to
    ParameterList parameters_;  // empty outside references
    // The usual few levels live in the object; deeper stacks go to the heap.
    static constexpr std::size_t kFramesInPlace = 4;
    boost::container::small_vector<RepeatFrame, kFramesInPlace> repeats_;
    boost::container::small_vector<ReferenceFrame, kFramesInPlace> references_;
    long long heldBytes_ = 0;  // of the two stacks, beyond their places in this object
};
