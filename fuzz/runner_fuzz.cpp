// A loaded document stepped for 200 turns, every scripted bullet getting a
// runner of its own, up to thousands of interpreters: how the game runs it,
// without the field.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "bulletml/parser_tinyxml.h"
#include "bulletml/runner.h"
#include "bulletml/workmeter.h"
#include "bulletml/xmlload.h"
#include "util/error.h"

namespace {

constexpr std::size_t kMostRunners = 5000;

class FieldRunner;

// The runners of one input and the meter they charge, as a world's.
struct Field {
    std::vector<std::unique_ptr<FieldRunner>> runners;
    FieldMeter meter;
};

class FieldRunner : public BulletMLRunner {
public:
    FieldRunner(Field& field, const BulletMLParser& parser) : BulletMLRunner(parser, field.meter), field(field) {}
    FieldRunner(Field& field, std::unique_ptr<BulletMLState> state)
        : BulletMLRunner(std::move(state), field.meter), field(field) {}

    double headingDegrees() override { return heading; }
    double bearingToPlayer() override { return 180.0; }
    double speedNow() override { return speed; }
    double fallbackSpeed() override { return 1.0; }
    double rankValue() override { return 0.5; }
    void spawnPlainBullet(double, double) override {}
    void spawnScriptedBullet(std::unique_ptr<BulletMLState> state, double, double) override {
        if (field.runners.size() < kMostRunners)
            field.runners.push_back(std::make_unique<FieldRunner>(field, std::move(state)));
    }
    int turnNow() override { return turn; }
    void vanishSelf() override { vanished = true; }
    void setHeading(double d) override { heading = d; }
    void applySpeed(double s) override { speed = s; }
    double random01() override { return 0.25; }

    int turn = 0;
    bool vanished = false;
    bool failed = false;

private:
    Field& field;  // not owned: the harness's
    double heading = 0.0;
    double speed = 1.0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<TiXmlDocument> document;
    std::unique_ptr<BulletMLParserTinyXML> parser;
    try {
        document = parseXmlText(text, "fuzz.xml");
        const TiXmlElement* root = document->FirstChildElement();
        if (root == nullptr)
            return 0;
        parser = std::make_unique<BulletMLParserTinyXML>(root, "fuzz.xml");
        parser->load();
    } catch (const std::runtime_error&) {
        return 0;
    }
    Field field;
    field.runners.push_back(std::make_unique<FieldRunner>(field, *parser));
    bool tooBusy = false;
    for (int turn = 0; turn < 200 && !tooBusy; ++turn) {
        // As the game bounds a turn's work across the field, and ends when a
        // turn would pass it; at a fortieth of the game's allowance, since
        // the harness plays two hundred turns under the sanitizers.
        beginFieldTurn(field.meter.work, kFieldCommandsPerTurn / 40, kFieldNodesPerTurn / 40);
        // Runners made during the pass take their first step in it.
        for (std::size_t i = 0; i < field.runners.size() && !tooBusy; ++i) {
            FieldRunner& runner = *field.runners[i];
            if (runner.failed || runner.vanished || runner.finished())
                continue;
            runner.turn = turn;
            try {
                runner.step();
            } catch (const std::runtime_error&) {
                runner.failed = true;
                tooBusy = fieldTurnSpent(field.meter.work);
            }
        }
    }
    endFieldTurn(field.meter.work);
    return 0;
}
