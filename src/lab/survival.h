#pragma once
// The survival table: is the committee any good, and on which patterns is it
// not? Every pattern plays once per seed with the ship standing still and
// once flown by the game's committee, and the committee passes a game when it
// outlives the still ship five times over or lives through every turn.
// Several worker threads can share the games, each game a world of its own.

#include <string>
#include <vector>

struct SurvivalPattern {
    std::string name;  // as the table shows it
    std::string path;  // absolute
};

class LabSession;

struct SurvivalPlan {
    std::vector<SurvivalPattern> patterns;
    std::vector<unsigned> seeds;
    int turns = 20000;
    double rank = 0.5;
    int jobs = 1;  // worker threads
};

struct SurvivalGame {
    std::size_t pattern = 0;  // index into the plan's patterns
    unsigned seed = 0;
    int still = 0;            // turns the still ship lasted
    int committee = 0;        // turns the committee lasted
    std::string error;        // what ended either game early, if anything
};

// The rule a committee is held to.
bool committeePasses(const SurvivalGame& game, int turns);

// Plays every pattern at every seed, still and flown; the games come back in
// the plan's order (pattern by pattern, seed by seed) whatever the workers.
// Each is played beside the session's game, in a world of its own
// (LabLane), with the session's images, catalogue and voter lists.
std::vector<SurvivalGame> playSurvival(LabSession& session, const SurvivalPlan& plan);

// One row per pattern (the still and committee turns of each seed, and the
// worst ratio), then a line counting the games that fail the rule.
std::string survivalTable(const SurvivalPlan& plan, const std::vector<SurvivalGame>& games);

// The pattern files of a folder (".xml", ".lua", ".bml"), sorted by name.
std::vector<std::string> patternsInFolder(const std::string& folder);
