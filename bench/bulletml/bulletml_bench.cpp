// How fast the BulletML engine loads a large document and steps many
// interpreters, and whether a running pattern touches the heap.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bulletml/parser_tinyxml.h"
#include "bulletml/runner.h"
#include "allocation_count.h"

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

// A world of plain fields, as cheap as callbacks can be.
class BenchRunner : public BulletMLRunner {
public:
    BenchRunner(const BulletMLParser& parser, const int* turn, double bearing)
        : BulletMLRunner(parser), turn_(turn), bearing_(bearing) {}

    double headingDegrees() override { return heading_; }
    double bearingToPlayer() override { return bearing_; }
    double speedNow() override { return speed_; }
    double fallbackSpeed() override { return 1.0; }
    double rankValue() override { return 0.5; }
    void spawnPlainBullet(double, double) override { ++fired_; }
    void spawnScriptedBullet(std::unique_ptr<BulletMLState>, double, double) override {}
    int turnNow() override { return *turn_; }
    void vanishSelf() override {}
    void setHeading(double direction) override { heading_ = direction; }
    void applySpeed(double speed) override { speed_ = speed; }
    double random01() override {
        seed_ = seed_ * 1103515245u + 12345u;
        return static_cast<double>(seed_ >> 8) / 16777215.0;
    }
    long fired() const { return fired_; }

private:
    const int* turn_;  // not owned: the benchmark's turn counter
    double bearing_;
    double heading_ = 180.0;
    double speed_ = 1.0;
    long fired_ = 0;  // bullets spawned
    unsigned seed_ = 1;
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

}  // namespace

BENCHMARK_MAIN();
