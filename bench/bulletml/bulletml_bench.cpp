// How fast the BulletML engine loads a large document and steps many
// interpreters, and whether a running pattern touches the heap: a simple
// pattern, and one that lives on references with parameters and fires
// scripted bullets that fire in turn.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bulletml/parser_tinyxml.h"
#include "bulletml/runner.h"
#include "bulletml/workmeter.h"
#include "allocation_count.h"
#include "util/pool.h"

namespace {

std::string writeTemporary(const std::string& name, const std::string& text) {
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Many labelled definitions of the usual shapes, about a megabyte of XML.
std::string largeDocument(int definitions) {
    std::string text = "<?xml version=\"1.0\" ?>\n<bulletml>\n";
    for (int i = 0; i < definitions; ++i) {
        std::string n = std::to_string(i);
        text += "<action label=\"a" + n + "\">\n"
                "  <repeat><times>10+$rank*" + n + "</times><action>\n"
                "    <fireRef label=\"f" + n + "\"><param>$rand*360</param><param>" + n + "/100</param></fireRef>\n"
                "    <changeDirection><direction type=\"relative\">($1+2)*3</direction><term>20</term></changeDirection>\n"
                "    <wait>4-$rank</wait>\n"
                "  </action></repeat>\n"
                "</action>\n"
                "<fire label=\"f" + n + "\"><direction type=\"absolute\">$1</direction>"
                "<speed>1+$2</speed><bulletRef label=\"b" + n + "\"/></fire>\n"
                "<bullet label=\"b" + n + "\"><action><accel><horizontal>0.1</horizontal><term>30</term></accel>"
                "<wait>10</wait><vanish/></action></bullet>\n";
    }
    text += "<action label=\"top\"><actionRef label=\"a0\"/></action>\n</bulletml>\n";
    return text;
}

void BM_LoadLargeDocument(benchmark::State& state) {
    std::string text = largeDocument(static_cast<int>(state.range(0)));
    std::string path = writeTemporary("torvex-bulletml-bench-large.xml", text);
    unsigned long long allocationsBefore = allocationCount();
    for (auto _ : state) {
        BulletMLParserTinyXML parser(path);
        parser.load();
        benchmark::DoNotOptimize(parser.topLevelActions().data());
    }
    state.counters["allocs_per_load"] =
        static_cast<double>(allocationCount() - allocationsBefore) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * text.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadLargeDocument)->Arg(2000)->Unit(benchmark::kMillisecond);

// The benchmarks' runners make one field, run one at a time.
FieldMeter benchMeter;

// A world of plain fields, as cheap as callbacks can be. Scripted bullets
// fired are kept for the world to start (when it asks for them), and runners
// are pooled as the game's commands are.
class BenchRunner : public BulletMLRunner, public Pooled<BenchRunner> {
public:
    BenchRunner(const BulletMLParser& parser, const int* turn, double bearing)
        : BulletMLRunner(parser, benchMeter), turn_(turn), bearing_(bearing) {}
    BenchRunner(std::unique_ptr<BulletMLState> state, const int* turn, double bearing,
                std::vector<std::unique_ptr<BulletMLState>>* fired)
        : BulletMLRunner(std::move(state), benchMeter), turn_(turn), bearing_(bearing), firedStates_(fired) {}

    double headingDegrees() override { return heading_; }
    double bearingToPlayer() override { return bearing_; }
    double speedNow() override { return speed_; }
    double fallbackSpeed() override { return 1.0; }
    double rankValue() override { return 0.5; }
    void spawnPlainBullet(double, double) override { ++fired_; }
    void spawnScriptedBullet(std::unique_ptr<BulletMLState> state, double, double) override {
        if (firedStates_ != nullptr)
            firedStates_->push_back(std::move(state));
    }
    int turnNow() override { return *turn_; }
    void vanishSelf() override { vanished_ = true; }
    void setHeading(double direction) override { heading_ = direction; }
    void applySpeed(double speed) override { speed_ = speed; }
    double random01() override {
        seed_ = seed_ * 1103515245u + 12345u;
        return static_cast<double>(seed_ >> 8) / 16777215.0;
    }
    long fired() const { return fired_; }
    bool vanished() const { return vanished_; }
    void keepFiredStatesIn(std::vector<std::unique_ptr<BulletMLState>>* fired) { firedStates_ = fired; }

private:
    const int* turn_;  // not owned: the benchmark's turn counter
    double bearing_;
    double heading_ = 180.0;
    double speed_ = 1.0;
    long fired_ = 0;  // bullets spawned
    unsigned seed_ = 1;
    std::vector<std::unique_ptr<BulletMLState>>* firedStates_ = nullptr;  // not owned; none: dropped
    bool vanished_ = false;
};

const char* const kTypicalBullet = R"(<?xml version="1.0" ?>
<bulletml>
<action label="top">
  <repeat><times>999999</times><action>
    <fire><direction type="sequence">$rand*20-10</direction><speed>1+$rank</speed><bullet/></fire>
    <changeDirection><direction type="relative">30</direction><term>20</term></changeDirection>
    <changeSpeed><speed type="relative">0.1</speed><term>10</term></changeSpeed>
    <wait>4</wait>
  </action></repeat>
</action>
</bulletml>
)";

// One turn of 10,000 interpreters in steady state: mostly applying the
// heading and speed changes, every fourth turn also firing and setting up
// new changes.
void BM_StepTypicalBullets(benchmark::State& state) {
    const int count = 10000;
    std::string path = writeTemporary("torvex-bulletml-bench-typical.xml", kTypicalBullet);
    BulletMLParserTinyXML parser(path);
    parser.load();
    std::remove(path.c_str());

    int turn = 0;
    std::vector<std::unique_ptr<BenchRunner>> runners;
    runners.reserve(count);
    for (int i = 0; i < count; ++i)
        runners.push_back(std::make_unique<BenchRunner>(parser, &turn, i * 0.036));
    for (; turn < 100; ++turn)
        for (auto& runner : runners)
            runner->step();

    long firedAtStart = 0;
    for (auto& runner : runners)
        firedAtStart += runner->fired();
    unsigned long long allocationsBefore = allocationCount();
    for (auto _ : state) {
        for (auto& runner : runners)
            runner->step();
        ++turn;
    }
    unsigned long long allocations = allocationCount() - allocationsBefore;
    long firedBefore = firedAtStart;
    double steps = static_cast<double>(state.iterations()) * count;
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    double fired = 0;
    for (auto& runner : runners)
        fired += static_cast<double>(runner->fired());
    state.counters["fires_per_step"] = (fired - static_cast<double>(firedBefore)) / steps;
}
BENCHMARK(BM_StepTypicalBullets)->Unit(benchmark::kMicrosecond);

// Every fourth turn a burst: three levels of references, each passing two
// parameters, end in a scripted bullet that fires a shot of its own and
// vanishes a few turns later; in between, heading changes run.
const char* const kReferenceHeavy = R"(<?xml version="1.0" ?>
<bulletml>
<action label="top">
  <repeat><times>999999</times><action>
    <actionRef label="burst"><param>$rand*360</param><param>1+$rank</param></actionRef>
    <wait>4</wait>
  </action></repeat>
</action>
<action label="burst">
  <fireRef label="shell"><param>$1</param><param>$2*0.5</param></fireRef>
  <changeDirection><direction type="relative">$1*0.1</direction><term>4</term></changeDirection>
</action>
<fire label="shell">
  <direction type="absolute">$1</direction><speed>$2</speed>
  <bulletRef label="spark"><param>$1+90</param><param>$2+0.5</param></bulletRef>
</fire>
<bullet label="spark"><action>
  <wait>2</wait>
  <fire><direction type="absolute">$1</direction><speed>$2</speed><bullet/></fire>
  <changeSpeed><speed type="relative">0.2</speed><term>4</term></changeSpeed>
  <wait>6</wait>
  <vanish/>
</action></bullet>
</bulletml>
)";

// One turn of 5,000 emitters of the pattern above and the scripted bullets
// they have fired (about two each), in steady state: each turn the bullets
// fired start running and the vanished ones are dropped. A step is one
// runner stepped once, emitter or bullet.
void BM_StepReferenceHeavy(benchmark::State& state) {
    const int emitters = 5000;
    std::string path = writeTemporary("torvex-bulletml-bench-references.xml", kReferenceHeavy);
    BulletMLParserTinyXML parser(path);
    parser.load();
    std::remove(path.c_str());

    int turn = 0;
    std::vector<std::unique_ptr<BulletMLState>> fired;
    std::vector<std::unique_ptr<BenchRunner>> runners;
    fired.reserve(emitters * 2);
    runners.reserve(emitters * 4);
    for (int i = 0; i < emitters; ++i) {
        runners.push_back(std::make_unique<BenchRunner>(parser, &turn, i * 0.072));
        runners.back()->keepFiredStatesIn(&fired);
    }
    long steps = 0;
    auto oneTurn = [&] {
        for (auto& runner : runners)
            runner->step();
        steps += static_cast<long>(runners.size());
        runners.erase(std::remove_if(runners.begin(), runners.end(), [](const auto& r) { return r->vanished(); }),
                      runners.end());
        for (auto& bullet : fired)
            runners.push_back(std::make_unique<BenchRunner>(std::move(bullet), &turn, 90.0, &fired));
        fired.clear();
        ++turn;
    };
    for (int i = 0; i < 100; ++i)
        oneTurn();

    steps = 0;
    long firedBefore = 0;
    for (auto& runner : runners)
        firedBefore += runner->fired();
    unsigned long long allocationsBefore = allocationCount();
    for (auto _ : state)
        oneTurn();
    double stepCount = static_cast<double>(steps);
    state.counters["allocs_per_step"] = static_cast<double>(allocationCount() - allocationsBefore) / stepCount;
    state.counters["runners"] = stepCount / static_cast<double>(state.iterations());
    state.counters["ns_per_step"] = benchmark::Counter(stepCount / static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepReferenceHeavy)->Unit(benchmark::kMicrosecond);

// The usual table, then the reference-heavy step over the simple one (the
// medians when the runs are repeated).
class StepRatioReporter : public benchmark::ConsoleReporter {
public:
    explicit StepRatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            auto step = run.counters.find("ns_per_step");
            if (run.error_occurred || step == run.counters.end() || (run.run_type != Run::RT_Iteration && !median))
                continue;
            (median ? medians : times)[run.run_name.function_name] = step->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, value] : medians)
            times[name] = value;
        auto heavy = times.find("BM_StepReferenceHeavy");
        auto simple = times.find("BM_StepTypicalBullets");
        if (heavy != times.end() && simple != times.end() && simple->second > 0)
            GetOutputStream() << "reference-heavy step / typical step = " << std::fixed << std::setprecision(2)
                              << heavy->second / simple->second << "\n";
    }

private:
    std::map<std::string, double> times;    // benchmark -> seconds per step
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    StepRatioReporter reporter(isatty(STDOUT_FILENO) ? StepRatioReporter::OO_ColorTabular
                                                     : StepRatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
