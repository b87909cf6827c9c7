#pragma once
// The common base of every computer player: an input the ship reads like a
// keyboard, that thinks at most once per turn however often it is asked, and
// that a chairman can ask for a weighted vote on each of the nine moves.
// Each is handed, when made, the view of the one game it plays in.

#include <array>
#include <string>

#include "cpu/cpuinfo.h"
#include "input/input.h"

class CpuInputBase : public MSDL::InputBase {
public:
    // The view must outlive the player.
    CpuInputBase(std::string name, CpuInfo& view) : view(view), name(std::move(name)) {}
    ~CpuInputBase() override;

    MSDL::Axis getAxis() override;
    // Only button 1 can ever be pressed, so the ship never slows down.
    bool isPressed(int button) override;

    // A plain shot just fired, and a scripted enemy or bullet just made.
    virtual void onShotCreated(const BulletState& shot);
    virtual void onEnemyCreated(const BulletState& enemy);
    virtual int vote(MSDL::Axis direction);
    virtual int weight();
    virtual void onGameEnd();
    // Fills votes for this turn; they were cleared just before.
    virtual void think() = 0;

    // Thinks when the view's turn has moved on since the last think.
    void update();

    const std::string& getName() const { return name; }
    const std::array<int, 9>& getVotes() const { return votes; }  // by small code

protected:
    CpuInfo& view;  // not owned: the world's, its chairman's, or a test's
    int lastTurn = -1;
    MSDL::Axis decision = MSDL::NONE;
    bool button = false;
    std::array<int, 9> votes{};
    std::string name;
};
