#pragma once
// The work of every BulletML runner of one field, summed, and the ceilings
// past which a runner refuses to go on. One step of one runner is bounded on
// its own; a field of twenty thousand bullets, each just inside that bound,
// would still take seconds per turn, so the field raises the ceilings by a
// turn's allowance at the start of every turn. Outside a turn (tests, tools)
// the ceilings stay out of reach. Each field has its own meter, which its
// runners are handed when made, so two fields never spend each other's
// allowance.

#include <climits>
#include <cstddef>

struct FieldWork {
    long long commands = 0;  // commands run
    long long nodes = 0;     // expression nodes evaluated and elements read
    long long commandCeiling = LLONG_MAX;
    long long nodeCeiling = LLONG_MAX;
    // The most of each that one turn has taken so far: the shipped patterns
    // are measured against the allowance with these.
    long long mostCommandsInATurn = 0;
    long long mostNodesInATurn = 0;
};

// What one turn of the game may spend across the field; a heavy shipped
// pattern spends a few thousand of each.
constexpr long long kFieldCommandsPerTurn = 2000000;
constexpr long long kFieldNodesPerTurn = 10000000;

// A turn of the field begins: the ceilings rise by the turn's allowance
// (the fuzz harness, which plays many turns under the sanitizers, gives a
// smaller one). They stay until the turn ends.
inline void beginFieldTurn(FieldWork& work, long long commands = kFieldCommandsPerTurn,
                           long long nodes = kFieldNodesPerTurn) {
    work.commandCeiling = work.commands + commands;
    work.nodeCeiling = work.nodes + nodes;
}

// Whether a turn's work has gone past its allowance.
inline bool fieldTurnSpent(const FieldWork& work) {
    return work.commands > work.commandCeiling || work.nodes > work.nodeCeiling;
}

// Past a turn nothing is bounded by its allowance.
inline void endFieldTurn(FieldWork& work) { work.commandCeiling = work.nodeCeiling = LLONG_MAX; }

// Expression nodes evaluated and elements read by one runner in one step.
constexpr long long kMaxNodesPerStep = 1000000;

// What every BulletML interpreter of a field holds beyond its own
// object: the room its reference and repeat stacks have grown to. The
// object cap bounds the objects, not what each may hold; this bounds the
// sum, however the bullets share it. Each interpreter adds its growth and
// takes its part back when it goes.
struct FieldStacks {
    long long heldBytes = 0;
    // The most held at once, and the deepest stacks of one interpreter:
    // the shipped patterns are measured against the bounds with these.
    long long mostHeldBytes = 0;
    std::size_t deepestReferences = 0;
    std::size_t deepestRepeats = 0;
};

// What a field's runners charge: their work and what their stacks hold.
struct FieldMeter {
    FieldWork work;
    FieldStacks stacks;
};

// A shipped pattern's stacks fit in their objects: it holds nothing here.
constexpr long long kMaxFieldStackBytes = 64LL << 20;
