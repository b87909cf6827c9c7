#include "world/cpuinfotorvex.h"

#include "media/clock.h"
#include "media/surface.h"
#include "world/enemy.h"
#include "world/player.h"
#include "world/shot.h"
#include "world/world.h"

namespace {

// The lower left panel less a 4-pixel margin on each side.
const Rect kVotePanel(325, 238, 148, 200, true);

}  // namespace

double CpuInfoTorvex::getPlayerSize() { return world.settings().playerSize; }
Vector2 CpuInfoTorvex::getPlayerPosition() { return world.getPlayer()->position; }
double CpuInfoTorvex::getPlayerSpeed() { return world.settings().playerSpeed; }

Vector2 CpuInfoTorvex::getFieldSize() {
    const Player& ship = *world.getPlayer();
    return ship.target->getSize() - ship.image->getSize();
}

namespace {

// A crowded field does not fit the cache: each object is asked for a few
// places ahead of its copy (position and velocity share its first line), so
// the copy does not wait on every object in turn.
template <class Object>
void appendStates(const std::vector<Object*>& objects, std::vector<BulletState>& list) {
    constexpr std::size_t kAhead = 16;
    const std::size_t n = objects.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n)
            __builtin_prefetch(objects[i + kAhead]);
        const Object& o = *objects[i];
        list.push_back({o.position.x, o.position.y, o.velocity.x, o.velocity.y});
    }
}

}  // namespace

void CpuInfoTorvex::getBullets(std::vector<BulletState>& list) {
    appendStates(world.enemies(), list);
    appendStates(world.shots(), list);
}

double CpuInfoTorvex::getFps() { return world.settings().fps; }
int CpuInfoTorvex::getTurn() { return static_cast<int>(world.framesStepped()); }
double CpuInfoTorvex::getTurnTime() { return world.getTimeStep(); }

SurfaceVoteDisplay::SurfaceVoteDisplay(Surface& frameBuffer_)
    : frameBuffer(frameBuffer_), view(std::make_unique<Surface>(frameBuffer_, kVotePanel)) {}

SurfaceVoteDisplay::~SurfaceVoteDisplay() = default;
int SurfaceVoteDisplay::width() const { return static_cast<int>(view->getSize().x); }
int SurfaceVoteDisplay::height() const { return static_cast<int>(view->getSize().y); }

// The view is a plain software surface over the frame buffer's pixels, so
// it is the frame buffer that is locked while they are written.
void SurfaceVoteDisplay::begin() {
    locked = SDL_MUSTLOCK(frameBuffer.sdl()) && SDL_LockSurface(frameBuffer.sdl()) == 0;
    view->fillRect(Colors::black);
}

void SurfaceVoteDisplay::line(int x1, int y1, int x2, int y2, const VoteColour& c) {
    view->drawLine(static_cast<Sint16>(x1), static_cast<Sint16>(y1), static_cast<Sint16>(x2), static_cast<Sint16>(y2),
                   SDL_Color{c.r, c.g, c.b, 0});
}

void SurfaceVoteDisplay::end() {
    if (locked)
        SDL_UnlockSurface(frameBuffer.sdl());
    locked = false;
}

std::unique_ptr<ChairmanCpu> makeChairman(World& world, CpuInfo& view, const std::string& confPath,
                                          MSDL::InputBase* human, Surface* voteScreen) {
    CpuSetup setup;
    setup.human = human;
    setup.humanInfluence = world.settings().cpuInfluence;
    Clock* clock = &world.getClock();
    setup.ticks = [clock] { return static_cast<std::uint32_t>(clock->ticks()); };
    if (voteScreen != nullptr)
        setup.display = std::make_unique<SurfaceVoteDisplay>(*voteScreen);
    return std::make_unique<ChairmanCpu>(view, confPath, std::move(setup));
}
