#pragma once
// The work of every BulletML runner of the process, summed, and the
// ceilings past which a runner refuses to go on. One step of one runner is
// bounded on its own; a field of twenty thousand bullets, each just inside
// that bound, would still take seconds per turn, so the game raises the
// ceilings by a turn's allowance at the start of every turn. Outside a game
// (tests, tools) the ceilings stay out of reach.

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

inline FieldWork fieldWork;

// What one turn of the game may spend across the field; a heavy shipped
// pattern spends a few thousand of each.
constexpr long long kFieldCommandsPerTurn = 2000000;
constexpr long long kFieldNodesPerTurn = 10000000;

// A turn of the field begins: the ceilings rise by the turn's allowance
// (the fuzz harness, which plays many turns under the sanitizers, gives a
// smaller one). They stay until the turn ends.
inline void beginFieldTurn(long long commands = kFieldCommandsPerTurn, long long nodes = kFieldNodesPerTurn) {
    fieldWork.commandCeiling = fieldWork.commands + commands;
    fieldWork.nodeCeiling = fieldWork.nodes + nodes;
}

// Whether a turn's work has gone past its allowance.
inline bool fieldTurnSpent() {
    return fieldWork.commands > fieldWork.commandCeiling || fieldWork.nodes > fieldWork.nodeCeiling;
}

// Past a turn nothing is bounded by its allowance.
inline void endFieldTurn() { fieldWork.commandCeiling = fieldWork.nodeCeiling = LLONG_MAX; }

// Expression nodes evaluated and elements read by one runner in one step.
constexpr long long kMaxNodesPerStep = 1000000;

// What every BulletML interpreter of the process holds beyond its own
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

inline FieldStacks fieldStacks;

// A shipped pattern's stacks fit in their objects: it holds nothing here.
constexpr long long kMaxFieldStackBytes = 64LL << 20;
