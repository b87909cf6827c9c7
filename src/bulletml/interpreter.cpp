#include "bulletml/interpreter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bulletml/parser.h"
#include "bulletml/workmeter.h"
#include "util/error.h"

namespace {

// Whole turns from a number of the document: toward zero, as the texts have
// always been read, but clamped so that no value is out of an int's range.
int truncateToTurns(double value) {
    if (std::isnan(value))
        return 0;
    if (value > kMaxTurnCount)
        return kMaxTurnCount;
    if (value < -kMaxTurnCount)
        return -kMaxTurnCount;
    return static_cast<int>(value);
}

// Into [0, 360], 360 itself kept. Huge values are first reduced with fmod
// and non-finite ones read as 0, where repeated subtraction never ends.
double normaliseDegrees(double v) {
    if (!std::isfinite(v))
        return 0.0;
    if (std::fabs(v) > 36000.0)
        v = std::fmod(v, 360.0);
    while (v > 360.0)
        v -= 360.0;
    while (v < 0.0)
        v += 360.0;
    return v;
}

}  // namespace

const std::array<BulletMLRunnerImpl::Command, kNodeKindCount> BulletMLRunnerImpl::kCommands = {
    &BulletMLRunnerImpl::runBullet,           // bullet
    &BulletMLRunnerImpl::runAction,           // action
    &BulletMLRunnerImpl::runFire,             // fire
    &BulletMLRunnerImpl::runChangeDirection,  // changeDirection
    &BulletMLRunnerImpl::runChangeSpeed,      // changeSpeed
    &BulletMLRunnerImpl::runAccel,            // accel
    &BulletMLRunnerImpl::runWait,             // wait
    &BulletMLRunnerImpl::runRepeat,           // repeat
    &BulletMLRunnerImpl::runReference,        // bulletRef
    &BulletMLRunnerImpl::runReference,        // actionRef
    &BulletMLRunnerImpl::runReference,        // fireRef
    &BulletMLRunnerImpl::runVanish,           // vanish
    // Contents, not commands: a document that puts them where a command
    // belongs has them passed over.
    &BulletMLRunnerImpl::runNothing,  // horizontal
    &BulletMLRunnerImpl::runNothing,  // vertical
    &BulletMLRunnerImpl::runNothing,  // term
    &BulletMLRunnerImpl::runNothing,  // times
    &BulletMLRunnerImpl::runNothing,  // direction
    &BulletMLRunnerImpl::runNothing,  // speed
    &BulletMLRunnerImpl::runNothing,  // param
    &BulletMLRunnerImpl::runNothing,  // bulletml
};

BulletMLRunnerImpl::BulletMLRunnerImpl(std::unique_ptr<BulletMLState> state, BulletMLRunner* runner)
    : runner_(runner), parser_(state->getParser()), meter_(&runner->fieldMeter()), startElements_(state->getNode()),
      parameters_(state->getParameters()) {
    state.reset();
    random_.runner = runner_;
    horizontal_ = parser_ != nullptr && parser_->horizontalMode();
    if (!startElements_.empty())
        current_ = startElements_.front();
}

BulletMLRunnerImpl::~BulletMLRunnerImpl() { meter_->stacks.heldBytes -= heldBytes_; }

void BulletMLRunnerImpl::step() {
    if (ended_)
        return;
    // Asked once: applying a change does not move the clock.
    stepTurn_ = runner_->turnNow();
    applyChanges(stepTurn_);
    if (current_ != nullptr) {
        if (scheduledTurn_ == -1)
            scheduledTurn_ = stepTurn_;
        runCommands();
        // The next start element begins on the next step, not this one.
        if (current_ == nullptr && ++startIndex_ < startElements_.size())
            current_ = startElements_[startIndex_];
    }
    if (current_ == nullptr) {
        if (ended_ || stepTurn_ < scheduledTurn_)
            return;
        if (changing_ == 0)
            ended_ = true;
    }
}

// A field of bullets turning applies thousands of changes a turn: only the
// slots holding one are visited, in slot order.
void BulletMLRunnerImpl::applyChanges(long long t) {
    for (unsigned pending = changing_; pending != 0; pending &= pending - 1) {
        const int slot = __builtin_ctz(pending);
        const unsigned bit = 1u << slot;
        const LinearChange& change = changes_[static_cast<std::size_t>(slot)];
        double value;
        if (t < change.endTurn) {
            value = change.startValue + static_cast<double>(t - change.startTurn) * change.slope;
        } else {
            value = change.endValue;
            changing_ &= ~bit;
        }
        switch (slot) {
        case heading: runner_->setHeading(value); break;
        case speed: runner_->applySpeed(value); break;
        case velocityX: runner_->applyVelocityX(value); break;
        default: runner_->applyVelocityY(value); break;
        }
    }
}

// Everything whose turn has come runs now, so a runner stepped late catches
// up; the command count keeps a document without waits from hanging.
//
// A command's cost is more than one: it reads its element's children (a
// hostile element has a hundred thousand) and evaluates expressions. Both
// are counted as nodes, for the step and for the whole field's turn.
//
// A failure names the element that was running, so that the author finds it.
void BulletMLRunnerImpl::runCommands() {
    const BulletMLNode* executed = nullptr;
    try {
        runCommandsFrom(executed);
    } catch (const BulletMLError& e) {
        if (executed == nullptr || parser_ == nullptr)
            throw;
        throw BulletMLError(parser_->placeOf(*executed) + e.what());
    }
}

void BulletMLRunnerImpl::runCommandsFrom(const BulletMLNode*& executed) {
    long commands = 0;
    stepNodes_ = 0;
    while (current_ != nullptr && !ended_ && scheduledTurn_ <= stepTurn_) {
        executed = current_;
        if (++commands > kMaxCommandsPerStep)
            throw BulletMLError("BulletML runner: more than " + std::to_string(kMaxCommandsPerStep) +
                                " commands in one step; a loop lacks a wait.");
        if (++meter_->work.commands > meter_->work.commandCeiling)
            throw BulletMLError("BulletML runner: more than " + std::to_string(kFieldCommandsPerTurn) +
                                " commands in one turn across the field; the pattern does too much work in one turn.");
        countNodes(static_cast<long long>(executed->children().size()));
        current_ = nullptr;
        (this->*kCommands[static_cast<std::size_t>(executed->kind())])(*executed);
        if (current_ == nullptr)
            moveOnFrom(executed);
    }
}

// Finds what runs after a finished element: its next sibling, or, climbing
// out, the next round of a repeat, the element after a reference whose
// definition has ended, or nothing once the start element is done. Leaving a
// definition is recognised by the reference frame that entered it, so a
// definition reached from anywhere, even a start action, returns correctly.
void BulletMLRunnerImpl::moveOnFrom(const BulletMLNode* done) {
    const BulletMLNode* prev = done;
    for (;;) {
        if (!references_.empty() && references_.back().definition == prev) {
            ReferenceFrame& frame = references_.back();
            prev = frame.reference;
            parameters_ = frame.savedParameters;
            references_.pop_back();
        }
        if (prev == startElements_[startIndex_]) {
            current_ = nullptr;
            return;
        }
        if (const BulletMLNode* next = prev->followingSibling()) {
            current_ = next;
            return;
        }
        const BulletMLNode* parent = prev->parentNode();
        if (parent == nullptr) {
            current_ = nullptr;
            return;
        }
        if (parent->kind() == NodeKind::repeat && !repeats_.empty() && repeats_.back().repeat == parent) {
            RepeatFrame& frame = repeats_.back();
            if (++frame.count < frame.times) {
                current_ = frame.body;
                return;
            }
            repeats_.pop_back();
        }
        prev = parent;
    }
}

// True when nothing is left to do between the end of this reference's
// definition and the end of the definition that contains it: no later
// sibling on the way up and no repeat to count.
// The climb is as long as the document is deep, so it counts as work.
bool BulletMLRunnerImpl::isTailReference(const BulletMLNode& reference) {
    if (references_.empty())
        return false;
    const BulletMLNode* target = references_.back().definition;
    for (const BulletMLNode* n = &reference; n != target; n = n->parentNode()) {
        countNodes(1);
        if (n == nullptr || n == startElements_[startIndex_] || n->followingSibling() != nullptr)
            return false;
        const BulletMLNode* parent = n->parentNode();
        if (parent == nullptr || parent->kind() == NodeKind::repeat)
            return false;
    }
    return true;
}

double BulletMLRunnerImpl::valueOf(const BulletMLNode* element) {
    // An element without a number (no text, or a text that failed to
    // parse) reads 0.
    if (element == nullptr || element->value() == nullptr)
        return 0.0;
    countNodes(element->valueNodes());
    EvaluationContext context;
    context.rank = runner_->rankValue();
    context.parameters = &parameters_;
    context.random = &random_;
    return element->value()->evaluate(context);
}

void BulletMLRunnerImpl::countNodes(long long nodes) {
    stepNodes_ += nodes;
    meter_->work.nodes += nodes;
    if (stepNodes_ > kMaxNodesPerStep)
        throw BulletMLError("BulletML runner: more than " + std::to_string(kMaxNodesPerStep) +
                            " expression nodes and elements read in one step; the pattern does too much work in one step.");
    if (meter_->work.nodes > meter_->work.nodeCeiling)
        throw BulletMLError("BulletML runner: more than " + std::to_string(kFieldNodesPerTurn) +
                            " expression nodes and elements read in one turn across the field; the pattern does too "
                            "much work in one turn.");
}

double BulletMLRunnerImpl::evalSpeed(const BulletMLNode& element) {
    double v = valueOf(&element);
    switch (element.valueType()) {
    case ValueType::relative: v += runner_->speedNow(); break;
    case ValueType::sequence: v = previousSpeed_ ? v + *previousSpeed_ : 1.0; break;
    default: break;
    }
    previousSpeed_ = v;
    return v;
}

double BulletMLRunnerImpl::evalDirection(const BulletMLNode& element, bool remember) {
    double v = valueOf(&element);
    switch (element.valueType()) {
    case ValueType::absolute:
        if (horizontal_)
            v -= 90.0;
        break;
    case ValueType::relative: v += runner_->headingDegrees(); break;
    case ValueType::sequence: v = previousDirection_ ? v + *previousDirection_ : runner_->bearingToPlayer(); break;
    default: v += runner_->bearingToPlayer(); break;
    }
    v = normaliseDegrees(v);
    if (remember)
        previousDirection_ = v;
    return v;
}

void BulletMLRunnerImpl::runAction(const BulletMLNode& element) { current_ = element.firstChild(); }

void BulletMLRunnerImpl::runFire(const BulletMLNode& element) {
    fireSpeed_.reset();
    fireDirection_.reset();
    if (const BulletMLNode* s = element.firstChildOfKind(NodeKind::speed))
        fireSpeed_ = evalSpeed(*s);
    if (const BulletMLNode* d = element.firstChildOfKind(NodeKind::direction))
        fireDirection_ = evalDirection(*d, true);
    current_ = element.firstChildOfKind(NodeKind::bullet);
    if (current_ == nullptr)
        current_ = element.firstChildOfKind(NodeKind::bulletRef);
    if (current_ == nullptr)
        throw BulletMLError("<fire> must have contents bullet or bulletRef");
}

void BulletMLRunnerImpl::runBullet(const BulletMLNode& element) {
    if (const BulletMLNode* s = element.firstChildOfKind(NodeKind::speed))
        fireSpeed_ = evalSpeed(*s);
    if (const BulletMLNode* d = element.firstChildOfKind(NodeKind::direction))
        fireDirection_ = evalDirection(*d, true);
    if (!fireSpeed_)
        fireSpeed_ = previousSpeed_ = runner_->fallbackSpeed();
    if (!fireDirection_)
        fireDirection_ = previousDirection_ = runner_->bearingToPlayer();

    const StartList actions(element);
    if (actions.empty()) {
        runner_->spawnPlainBullet(*fireDirection_, *fireSpeed_);
        return;
    }
    auto state = std::make_unique<BulletMLState>(parser_, actions, parameters_);
    runner_->spawnScriptedBullet(std::move(state), *fireDirection_, *fireSpeed_);
}

void BulletMLRunnerImpl::runWait(const BulletMLNode& element) {
    int n = truncateToTurns(valueOf(&element));
    if (n > 0)
        scheduledTurn_ += n;
}

void BulletMLRunnerImpl::runChangeDirection(const BulletMLNode& element) {
    const BulletMLNode* d = element.firstChildOfKind(NodeKind::direction);
    if (d == nullptr)
        return;  // nothing to turn to
    double term = valueOf(element.firstChildOfKind(NodeKind::term));
    bool isSequence = d->valueType() == ValueType::sequence;
    double v = isSequence ? valueOf(d) : evalDirection(*d, false);
    setUpHeadingChange(v, truncateToTurns(term), isSequence);
}

void BulletMLRunnerImpl::runChangeSpeed(const BulletMLNode& element) {
    const BulletMLNode* s = element.firstChildOfKind(NodeKind::speed);
    if (s == nullptr)
        return;  // nothing to change to
    int term = truncateToTurns(valueOf(element.firstChildOfKind(NodeKind::term)));
    double target = s->valueType() == ValueType::sequence ? runner_->speedNow() + term * valueOf(s)
                                                          : evalSpeed(*s);
    setUpSpeedChange(target, term);
}

// A horizontal document is turned a quarter round: its vertical axis is
// the screen's horizontal one, its horizontal axis the screen's upward one.
void BulletMLRunnerImpl::runAccel(const BulletMLNode& element) {
    int term = truncateToTurns(valueOf(element.firstChildOfKind(NodeKind::term)));
    const BulletMLNode* h = element.firstChildOfKind(NodeKind::horizontal);
    const BulletMLNode* v = element.firstChildOfKind(NodeKind::vertical);
    if (!horizontal_) {
        if (h != nullptr)
            setUpVelocityXChange(valueOf(h), term, h->valueType());
        if (v != nullptr)
            setUpVelocityYChange(valueOf(v), term, v->valueType());
    } else {
        if (v != nullptr)
            setUpVelocityXChange(valueOf(v), term, v->valueType());
        if (h != nullptr)
            setUpVelocityYChange(-valueOf(h), term, h->valueType());
    }
}

void BulletMLRunnerImpl::runVanish(const BulletMLNode&) { runner_->vanishSelf(); }

// The body runs at least once: a count of 0, 1 or below still runs it.
void BulletMLRunnerImpl::runRepeat(const BulletMLNode& element) {
    int times = truncateToTurns(valueOf(element.firstChildOfKind(NodeKind::times)));
    const BulletMLNode* body = element.firstChildOfKind(NodeKind::action);
    if (body == nullptr)
        body = element.firstChildOfKind(NodeKind::actionRef);
    if (body == nullptr)
        throw BulletMLError("repeat elem must have contents action or actionRef");
    if (repeats_.size() >= kMaxRepeatDepth)
        throw BulletMLError("BulletML runner: repeats nest deeper than " + std::to_string(kMaxRepeatDepth) +
                            " levels.");
    repeats_.push_back({0, times, body, &element});
    accountStacks();
    current_ = body;
}

void BulletMLRunnerImpl::runReference(const BulletMLNode& element) {
    // Every param is evaluated, even those past the tenth that no $ reads:
    // each $rand among them draws from the recorded stream.
    ParameterList list;
    if (element.firstChildOfKind(NodeKind::param) != nullptr) {
        list.push_back(0.0);
        for (const auto& child : element.children())
            if (child->kind() == NodeKind::param)
                list.push_back(valueOf(child.get()));
    }
    const BulletMLNode* definition;
    switch (element.kind()) {
    case NodeKind::bulletRef: definition = parser_->bulletDefinition(element.labelId()); break;
    case NodeKind::actionRef: definition = parser_->actionDefinition(element.labelId()); break;
    default: definition = parser_->fireDefinition(element.labelId()); break;
    }
    if (isTailReference(element)) {
        references_.back().definition = definition;
    } else {
        if (references_.size() >= kMaxReferenceDepth)
            throw BulletMLError(referenceDepthRefusal());
        references_.push_back({&element, definition, parameters_});
        accountStacks();
    }
    parameters_ = list;
    current_ = definition;
}

void BulletMLRunnerImpl::runNothing(const BulletMLNode&) {}

namespace {

// What a stack holds on the heap: nothing while it fits in its object.
template <class Stack>
long long heapBytes(const Stack& stack, std::size_t inPlace) {
    return stack.capacity() > inPlace ? static_cast<long long>(stack.capacity() * sizeof(typename Stack::value_type)) : 0;
}

}  // namespace

// Counted by capacity, not by size: a stack that has grown keeps its room
// after it shrinks, and the room is what the memory holds.
void BulletMLRunnerImpl::accountStacks() {
    meter_->stacks.deepestReferences = std::max(meter_->stacks.deepestReferences, references_.size());
    meter_->stacks.deepestRepeats = std::max(meter_->stacks.deepestRepeats, repeats_.size());
    const long long held = heapBytes(repeats_, kFramesInPlace) + heapBytes(references_, kFramesInPlace);
    if (held == heldBytes_)
        return;
    meter_->stacks.heldBytes += held - heldBytes_;
    heldBytes_ = held;
    if (meter_->stacks.heldBytes > meter_->stacks.mostHeldBytes)
        meter_->stacks.mostHeldBytes = meter_->stacks.heldBytes;
    if (meter_->stacks.heldBytes > kMaxFieldStackBytes)
        throw BulletMLError(fieldStacksRefusal());
}

std::string referenceDepthRefusal() {
    return "BulletML runner: references nest deeper than " + std::to_string(kMaxReferenceDepth) + " levels.";
}

std::string fieldStacksRefusal() {
    return "BulletML runner: references and repeats not yet returned from take more than " +
           std::to_string(kMaxFieldStackBytes >> 20) +
           " MB across the field; the pattern nests them too deeply in too many bullets.";
}

void BulletMLRunnerImpl::setUpChange(Slot slot, double startValue, double endValue, int term) {
    LinearChange change;
    change.startTurn = scheduledTurn_;
    change.endTurn = scheduledTurn_ + term;
    change.startValue = startValue;
    change.endValue = endValue;
    change.slope = term != 0 ? (endValue - startValue) / term : 0.0;
    changes_[slot] = change;
    changing_ |= 1u << slot;
}

// Turns the shorter way round unless the change is a steady "sequence" turn.
void BulletMLRunnerImpl::setUpHeadingChange(double value, int term, bool isSequence) {
    double start = runner_->headingDegrees();
    double end;
    if (isSequence) {
        end = start + term * value;
    } else {
        double diff = value - start;
        double alt = diff > 0 ? diff - 360.0 : diff + 360.0;
        end = start + (std::trunc(std::fabs(diff)) < std::trunc(std::fabs(alt)) ? diff : alt);
    }
    setUpChange(heading, start, end, term);
}

void BulletMLRunnerImpl::setUpSpeedChange(double target, int term) {
    setUpChange(speed, runner_->speedNow(), target, term);
}

namespace {

double velocityTarget(double start, double value, int term, ValueType type) {
    if (type == ValueType::sequence)
        return start + term * value;
    if (type == ValueType::relative)
        return start + value;
    return value;
}

}  // namespace

void BulletMLRunnerImpl::setUpVelocityXChange(double value, int term, ValueType type) {
    double start = runner_->velocityX();
    setUpChange(velocityX, start, velocityTarget(start, value, term, type), term);
}

void BulletMLRunnerImpl::setUpVelocityYChange(double value, int term, ValueType type) {
    double start = runner_->velocityY();
    setUpChange(velocityY, start, velocityTarget(start, value, term, type), term);
}
