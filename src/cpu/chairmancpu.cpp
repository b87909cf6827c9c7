#include "cpu/chairmancpu.h"

#include <cstdio>
#include <sstream>
#include <iostream>

#include "cpu/foresightcpu.h"
#include "cpu/inspectioncpu.h"
#include "cpu/oblivioncpu.h"
#include "cpu/strategies.h"
#include "util/regularfile.h"
#include "util/room.h"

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

namespace {

struct VoterKind {
    const char* word;
    std::unique_ptr<CpuInputBase> (*make)(CpuInfo& view, const CpuSetup& setup);
};

// A voter whose making needs nothing but the view.
template <class Voter>
std::unique_ptr<CpuInputBase> makeOnView(CpuInfo& view, const CpuSetup&) {
    return std::make_unique<Voter>(view);
}

// Every word "save/cpuconf" may hold, with the voter it adds.
const VoterKind kVoterKinds[] = {
    {"foresight", makeOnView<ForesightCpu>},
    {"veto", makeOnView<VetoCpu>},
    {"reflection", makeOnView<ReflectionCpu>},
    {"oblivion", makeOnView<OblivionCpu>},
    {"position", makeOnView<PositionCpu>},
    {"roundtrip", makeOnView<RoundtripCpu>},
    {"inspection",
     [](CpuInfo& view, const CpuSetup& s) -> std::unique_ptr<CpuInputBase> {
         return std::make_unique<InspectionCpu>(view, s.ticks);
     }},
    {"human",
     [](CpuInfo& view, const CpuSetup& s) -> std::unique_ptr<CpuInputBase> {
         return std::make_unique<HumanCpu>(view, s.human, s.humanInfluence);
     }},
};

const VoterKind* kindOf(const std::string& word) {
    for (const VoterKind& kind : kVoterKinds)
        if (word == kind.word)
            return &kind;
    return nullptr;
}

}  // namespace

std::unique_ptr<CpuInputBase> makeVoter(const std::string& word, CpuInfo& view, const CpuSetup& setup) {
    const VoterKind* kind = kindOf(word);
    return kind != nullptr ? kind->make(view, setup) : nullptr;
}

bool isVoterName(const std::string& word) { return kindOf(word) != nullptr; }

std::vector<std::string> voterNames() {
    std::vector<std::string> names;
    for (const VoterKind& kind : kVoterKinds)
        names.push_back(kind.word);
    return names;
}

// The word is quoted as it stands, Shift-JIS bytes and all, so that what is
// wrong with it shows; control bytes are written as \xNN so that the line
// stays one line, and a very long word is cut, since the line is for a person.
std::string unknownVoterWarning(const std::string& source, const std::string& word) {
    const std::size_t shown = 40;
    std::string quoted;
    for (std::size_t i = 0; i < word.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    if (word.size() > shown)
        quoted += "...";
    return "warn: " + source + ": \"" + quoted + "\" names no voter; it is ignored.";
}

// Nothing moves while the committee thinks, so every voter that asks for
// the bullets reads the same list: it is taken from the committee's view
// once per think, on the first ask, rather than walked through the field
// again for each voter, and read where it is. Outside a think (a shot
// reported as it is fired) and for everything else it is the committee's
// view.
class ChairmanCpu::ThinkingView : public CpuInfo {
public:
    explicit ThinkingView(CpuInfo& field) : field(field) {}
    double getPlayerSize() override { return field.getPlayerSize(); }
    Vector2 getPlayerPosition() override { return field.getPlayerPosition(); }
    double getPlayerSpeed() override { return field.getPlayerSpeed(); }
    Vector2 getFieldSize() override { return field.getFieldSize(); }
    const std::vector<BulletState>& bullets() override {
        if (!thinking)
            return field.bullets();
        if (!taken) {
            field.getBullets(list);
            taken = true;
        }
        return list;
    }
    void getBullets(std::vector<BulletState>& more) override {
        if (!thinking) {
            field.getBullets(more);
            return;
        }
        const std::vector<BulletState>& all = bullets();
        // An insert takes only the room it needs.
        makeRoom(more, more.size() + all.size());
        more.insert(more.end(), all.begin(), all.end());
    }
    double getFps() override { return field.getFps(); }
    int getTurn() override { return field.getTurn(); }
    double getTurnTime() override { return field.getTurnTime(); }

    // Holds the list for one think, and lets it go however the think ends.
    class Think {
    public:
        explicit Think(ThinkingView& view) : view(view) {
            view.list.clear();
            view.taken = false;
            view.thinking = true;
        }
        ~Think() { view.thinking = false; }
        Think(const Think&) = delete;
        Think& operator=(const Think&) = delete;

    private:
        ThinkingView& view;  // not owned
    };

private:
    CpuInfo& field;                 // not owned: the committee's view
    std::vector<BulletState> list;  // the field as this think sees it; capacity kept
    bool thinking = false;
    bool taken = false;
};

ChairmanCpu::ChairmanCpu(CpuInfo& view, const std::string& confPath, CpuSetup setup)
    : CpuInputBase("chairman", view), thinking(std::make_unique<ThinkingView>(view)) {
    std::istringstream in(readPlayerFile(confPath, std::cerr).bytes);
    readWords(in, confPath, setup);
    display = std::move(setup.display);
}

ChairmanCpu::ChairmanCpu(CpuInfo& view, std::istream& words, const std::string& source, CpuSetup setup)
    : CpuInputBase("chairman", view), thinking(std::make_unique<ThinkingView>(view)) {
    readWords(words, source, setup);
    display = std::move(setup.display);
}

ChairmanCpu::~ChairmanCpu() = default;

// The weighted votes are kept for ten voters only, so later names are left
// out, with one line saying so rather than one per name. A misspelt word
// would leave the ship without the voter it meant, so it is named.
void ChairmanCpu::readWords(std::istream& words, const std::string& source, const CpuSetup& setup) {
    bool warned = false;
    std::string word;
    while (words >> word) {
        std::unique_ptr<CpuInputBase> voter = makeVoter(word, *thinking, setup);
        if (voter == nullptr) {
            std::cerr << unknownVoterWarning(source, word) << std::endl;
            continue;
        }
        if (!addVoter(std::move(voter)) && !warned) {
            std::cerr << "warn: " << source << " names more than " << maxVoters << " voters; the rest are ignored."
                      << std::endl;
            warned = true;
        }
    }
}

CpuInfo& ChairmanCpu::votersView() { return *thinking; }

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
    ThinkingView::Think during(*thinking);
    askVoters();
}

void ChairmanCpu::askVoters() {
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
