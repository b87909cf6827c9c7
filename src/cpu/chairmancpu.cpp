#include "cpu/chairmancpu.h"

#include <fstream>
#include <iostream>

#include "cpu/inspectioncpu.h"
#include "cpu/oblivioncpu.h"
#include "cpu/strategies.h"
#include "util/filename.h"

namespace {

// One colour per voter in file order; a tenth voter votes but is not drawn.
constexpr std::array<VoteColour, 9> kPalette = {{
    {255, 0, 0},
    {255, 127, 0},
    {255, 255, 0},
    {0, 255, 0},
    {0, 0, 255},
    {255, 0, 255},
    {127, 127, 127},
    {0, 255, 255},
    {0, 127, 255},
}};

}  // namespace

VoteDisplay::~VoteDisplay() = default;

std::unique_ptr<CpuInputBase> makeVoter(const std::string& word, const CpuSetup& setup) {
    if (word == "veto")
        return std::make_unique<VetoCpu>();
    if (word == "reflection")
        return std::make_unique<ReflectionCpu>();
    if (word == "oblivion")
        return std::make_unique<OblivionCpu>();
    if (word == "position")
        return std::make_unique<PositionCpu>();
    if (word == "roundtrip")
        return std::make_unique<RoundtripCpu>();
    if (word == "inspection")
        return std::make_unique<InspectionCpu>(setup.ticks);
    if (word == "human")
        return std::make_unique<HumanCpu>(setup.human, setup.humanInfluence);
    return nullptr;
}

ChairmanCpu::ChairmanCpu(const std::string& confPath, CpuSetup setup) : CpuInputBase("chairman") {
    std::ifstream in(pathOfName(confPath));
    if (in)
        readWords(in, confPath, setup);
    display = std::move(setup.display);
}

ChairmanCpu::ChairmanCpu(std::istream& words, const std::string& source, CpuSetup setup)
    : CpuInputBase("chairman") {
    readWords(words, source, setup);
    display = std::move(setup.display);
}

ChairmanCpu::~ChairmanCpu() = default;

// The weighted votes are kept for ten voters only, so later names are left
// out, with one line saying so rather than one per name.
void ChairmanCpu::readWords(std::istream& words, const std::string& source, const CpuSetup& setup) {
    bool warned = false;
    std::string word;
    while (words >> word) {
        std::unique_ptr<CpuInputBase> voter = makeVoter(word, setup);
        if (voter == nullptr)
            continue;
        if (!addVoter(std::move(voter)) && !warned) {
            std::cerr << "warn: " << source << " names more than " << maxVoters << " voters; the rest are ignored."
                      << std::endl;
            warned = true;
        }
    }
}

bool ChairmanCpu::addVoter(std::unique_ptr<CpuInputBase> voter) {
    if (voters.size() == maxVoters)
        return false;
    voters.push_back(std::move(voter));
    return true;
}

void ChairmanCpu::onShotCreated(const BulletState& shot) {
    for (auto& voter : voters)
        voter->onShotCreated(shot);
}

void ChairmanCpu::onEnemyCreated(const BulletState& enemy) {
    for (auto& voter : voters)
        voter->onEnemyCreated(enemy);
}

void ChairmanCpu::onGameEnd() {
    for (auto& voter : voters)
        voter->onGameEnd();
}

CpuInputBase* ChairmanCpu::findVoter(const std::string& voterName) const {
    for (const auto& voter : voters)
        if (voter->getName() == voterName)
            return voter.get();
    return nullptr;
}

void ChairmanCpu::think() {
    collectVotes();
    chooseDirection();
    button = false;
    if (display != nullptr)
        drawVotes();
}

// A weight does not change within a turn, so it is asked once per voter.
void ChairmanCpu::collectVotes() {
    for (std::size_t i = 0; i < voters.size(); ++i) {
        CpuInputBase& voter = *voters[i];
        voter.update();
        const int w = voter.weight();
        for (int j = 0; j < 9; ++j) {
            const int v = voter.vote(MSDL::createFromSmallCode(j)) * w;
            votes[static_cast<std::size_t>(j)] += v;
            voterVotes[i][static_cast<std::size_t>(j)] = v;
        }
    }
}

// Strictly greater only: on equal totals the lower small code, so standing
// still wins when nobody cares.
void ChairmanCpu::chooseDirection() {
    int best = 0;
    for (int j = 1; j < 9; ++j)
        if (votes[static_cast<std::size_t>(j)] > votes[static_cast<std::size_t>(best)])
            best = j;
    decision = MSDL::createFromSmallCode(best);
}

void ChairmanCpu::drawVotes() {
    const int cx = display->width() / 2;
    const int cy = display->height() / 2;
    display->begin();
    for (std::size_t i = 0; i < voters.size() && i < kPalette.size(); ++i) {
        std::array<int, 9> px{}, py{};
        for (std::size_t k = 1; k <= 8; ++k) {
            int r = voterVotes[i][k] / 20 + 20;
            if (r < 0)
                r = 0;
            if (r > cx - 1)
                r = cx - 1;
            px[k] = cx + static_cast<int>(r * directionVector[k].x);
            py[k] = cy + static_cast<int>(directionVector[k].y * r);
        }
        std::size_t previous = 8;
        for (std::size_t k = 1; k <= 8; ++k) {
            display->line(px[previous], py[previous], px[k], py[k], kPalette[i]);
            previous = k;
        }
    }
    display->end();
}
