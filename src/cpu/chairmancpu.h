#pragma once
// The committee that flies the ship: it owns the voters named in a word list
// ("save/cpuconf"), sums their weighted votes every turn and moves where the
// total is highest. It can draw each voter's votes as an octagon on a small
// display beside the field.

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "cpu/cpuinputbase.h"

struct VoteColour {
    std::uint8_t r, g, b;
};

// Where the chairman draws: the game gives it a view of its frame buffer.
class VoteDisplay {
public:
    virtual ~VoteDisplay();
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void begin() = 0;  // lock and clear to black
    virtual void line(int x1, int y1, int x2, int y2, const VoteColour& colour) = 0;
    virtual void end() = 0;    // unlock
};

// What the game hands a new committee besides the word list.
struct CpuSetup {
    MSDL::InputBase* human = nullptr;     // the person's input for "human"; not owned
    int humanInfluence = 100;             // weight while the person holds button 0
    std::function<std::uint32_t()> ticks; // milliseconds, for the inspector's timing
    std::unique_ptr<VoteDisplay> display; // none in the small layout
};

// Builds one voter for a word of the list, reading `view` (which must
// outlive it); null for a word that names none.
std::unique_ptr<CpuInputBase> makeVoter(const std::string& word, CpuInfo& view, const CpuSetup& setup);
// Whether makeVoter knows the word.
bool isVoterName(const std::string& word);
// Every word makeVoter knows, in its table's order (the README documents each).
std::vector<std::string> voterNames();
// The "warn: " line for a word of the list at `source` that names no voter.
std::string unknownVoterWarning(const std::string& source, const std::string& word);

class ChairmanCpu : public CpuInputBase {
public:
    static constexpr std::size_t maxVoters = 10;

    // The committee plays the game `view` shows (the world's, or a test's;
    // it must outlive the committee). A file that cannot be opened gives a
    // committee without voters.
    ChairmanCpu(CpuInfo& view, const std::string& confPath, CpuSetup setup);
    // The same from words already at hand; `source` names them in warnings.
    ChairmanCpu(CpuInfo& view, std::istream& words, const std::string& source, CpuSetup setup);
    ~ChairmanCpu() override;

    void onShotCreated(const BulletState& shot) override;
    void onEnemyCreated(const BulletState& enemy) override;
    void onGameEnd() override;
    // Ask each voter, weigh, pick, draw.
    void think() override;

    // Appends a voter after those of the list; false (and the voter dropped)
    // once there are maxVoters.
    bool addVoter(std::unique_ptr<CpuInputBase> voter);
    // What the list's voters are made with: the committee's view, the
    // field's bullets read once per think however many voters ask.
    CpuInfo& votersView();

    std::size_t voterCount() const { return voters.size(); }
    CpuInputBase& voter(std::size_t i) { return *voters.at(i); }
    // The first voter of this name, or null.
    CpuInputBase* findVoter(const std::string& voterName) const;
    const std::array<int, 9>& weightedVotesOf(std::size_t i) const { return voterVotes.at(i); }

private:
    class ThinkingView;

    void readWords(std::istream& words, const std::string& source, const CpuSetup& setup);
    void collectVotes();
    void askVoters();
    void chooseDirection();
    void drawVotes();

    std::unique_ptr<ThinkingView> thinking;  // the voters read it: made before them, gone after
    std::vector<std::unique_ptr<CpuInputBase>> voters;
    std::array<std::array<int, 9>, maxVoters> voterVotes{};
    std::unique_ptr<VoteDisplay> display;
};
