// The committee thinking once per turn over a crowded field, with a couple
// of aimed shots reported every turn so that the voters that remember shots
// are at work too: BM_Committee is the shipped committee (the game's voter
// list) with the inspector, BM_EveryVoter one of each voter. Reports heap
// allocations per turn.

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "cpu/chairmancpu.h"
#include "cpu/cpuinfo.h"

namespace {

// A still field of `count` bullets spread over the playfield, flying in all
// directions at 50 to 200 px/s; the ship low in the middle.
class CrowdedView : public CpuInfo {
public:
    explicit CrowdedView(int count) {
        unsigned seed = 2024;
        auto uniform = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<double>(seed >> 8) / 16777216.0;
        };
        for (int i = 0; i < count; ++i) {
            double a = uniform() * 6.2831853, v = 50 + uniform() * 150;
            bullets.push_back({uniform() * 293, uniform() * 393, v * std::sin(a), -v * std::cos(a)});
        }
    }
    double getPlayerSize() override { return 2; }
    Vector2 getPlayerPosition() override { return ship; }
    double getPlayerSpeed() override { return 165; }
    Vector2 getFieldSize() override { return {293, 393}; }
    void getBullets(std::vector<BulletState>& list) override { list.insert(list.end(), bullets.begin(), bullets.end()); }
    double getFps() override { return 60; }
    int getTurn() override { return turn; }

    Vector2 ship{146, 340};
    std::vector<BulletState> bullets;
    int turn = 0;
};

std::string shippedVoters() {
    std::ifstream list(TORVEX_SOURCE_DIR "/gamedata/tree/save/cpuconf");
    std::ostringstream words;
    words << list.rdbuf();
    return words.str();
}

void runCommittee(benchmark::State& state, const std::string& voters) {
    CrowdedView view(static_cast<int>(state.range(0)));
    std::istringstream words(voters);
    ChairmanCpu committee(view, words, "bench", CpuSetup{{}, 100, [] { return 0u; }, {}});
    const BulletState aimed{146, 100, 0, 200};
    const BulletState wide{0, 100, 200, 30};
    auto oneTurn = [&] {
        committee.onShotCreated(aimed);
        committee.onShotCreated(wide);
        ++view.turn;
        benchmark::DoNotOptimize(committee.getAxis());
    };
    for (int i = 0; i < 600; ++i)  // past the shot windows' growth
        oneTurn();
    const unsigned long long before = allocationCount();
    for (auto _ : state)
        oneTurn();
    state.counters["allocs_per_turn"] =
        static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
}

void BM_Committee(benchmark::State& state) { runCommittee(state, shippedVoters() + " inspection"); }
BENCHMARK(BM_Committee)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

void BM_EveryVoter(benchmark::State& state) {
    runCommittee(state, "veto reflection position roundtrip oblivion foresight inspection");
}
BENCHMARK(BM_EveryVoter)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
