#pragma once
// The game's side of the computer players: the view they read (the ship,
// the field and the objects of the running game) and the small panel of the
// large layout on which the committee draws its votes.

#include <memory>

#include "cpu/chairmancpu.h"
#include "cpu/cpuinfo.h"

class Clock;
class Surface;
class World;
namespace MSDL {
class InputBase;
}

class CpuInfoTorvex : public CpuInfo {
public:
    explicit CpuInfoTorvex(World& world) : world(world) {}
    double getPlayerSize() override;
    Vector2 getPlayerPosition() override;
    double getPlayerSpeed() override;
    Vector2 getFieldSize() override;
    void getBullets(std::vector<BulletState>& list) override;
    double getFps() override;
    int getTurn() override;
    double getTurnTime() override;

private:
    World& world;  // not owned: owns the view
};

// Draws into a view of the frame buffer; the screen must outlive it.
class SurfaceVoteDisplay : public VoteDisplay {
public:
    explicit SurfaceVoteDisplay(Surface& frameBuffer);
    ~SurfaceVoteDisplay() override;
    int width() const override;
    int height() const override;
    void begin() override;
    void line(int x1, int y1, int x2, int y2, const VoteColour& colour) override;
    void end() override;

private:
    Surface& frameBuffer;  // not owned: the screen
    std::unique_ptr<Surface> view;
    bool locked = false;
};

// A committee for the world's game from the word list at confPath, reading
// `view` (the world's; it must outlive the committee): with the person's
// input as the human voter and, when there is a frame buffer to show them
// on (the large layout), the panel of votes.
std::unique_ptr<ChairmanCpu> makeChairman(World& world, CpuInfo& view, const std::string& confPath,
                                          MSDL::InputBase* human, Surface* voteScreen);
