#include "cpu/inspectioncpu.h"

#include <SDL/SDL.h>

#include <cmath>
#include <cstdint>
#include <iostream>

namespace {
constexpr double kDegree = 0.017453292222222222;

// A sum of absurd shot speeds may be infinite; it rates as no speed at all.
std::int64_t truncatedSum(double sum) {
    return std::isfinite(sum) && sum < 9.0e18 ? static_cast<std::int64_t>(sum) : 0;
}
}  // namespace

void writeInspectionReport(std::ostream& out, const InspectionReport& r) {
    out << "difficulty:\t" << r.difficulty << "\n"
        << "density:\t" << r.density << "\n"
        << "speed:\t" << r.speed << "\n"
        << "aim:\t" << r.aim << "\n"
        << "tricky:\t" << r.tricky << "\n";
}

InspectionCpu::InspectionCpu(CpuInfo& view, std::function<std::uint32_t()> ticks_)
    : CpuInputBase("inspection", view), ticks(ticks_ ? std::move(ticks_) : [] { return static_cast<std::uint32_t>(SDL_GetTicks()); }),
      startTicks(ticks()) {}

void InspectionCpu::onShotCreated(const BulletState& shot) {
    ++created;
    const double e = aimError(view, shot);
    if (e < 1 * kDegree)
        ++aimedClose;
    if (e < 30 * kDegree)
        ++aimedRoughly;
    shotSpeedSum += std::sqrt(shot.vx * shot.vx + shot.vy * shot.vy);
}

void InspectionCpu::onEnemyCreated(const BulletState&) {
    ++created;
    ++scripted;
}

// Integer arithmetic throughout, as the stored ratings were made: the
// difficulty's product is taken in 32 bits and may wrap, and a negative one
// rates 0. Sums that could pass int's range are taken in 64 bits first.
InspectionReport InspectionCpu::report(std::uint32_t now) const {
    InspectionReport r;
    const std::int64_t shots = created - scripted;
    if (shots != 0)
        r.aim = static_cast<int>((aimedRoughly / 5 + static_cast<std::int64_t>(aimedClose)) * 100 / shots);
    if (now != startTicks)
        r.density = static_cast<int>(static_cast<std::uint32_t>(created) * 1000u / (now - startTicks));
    if (created != 0)
        r.tricky = static_cast<int>(static_cast<std::int64_t>(scripted) * 100 / created);
    if (shots != 0)
        r.speed = static_cast<int>(truncatedSum(shotSpeedSum) / 2 / shots - 50);
    const std::uint32_t product = static_cast<std::uint32_t>(r.density) * static_cast<std::uint32_t>(r.aim + 100) *
                                  static_cast<std::uint32_t>(r.speed + 100) * static_cast<std::uint32_t>(r.tricky + 100);
    const auto p = static_cast<std::int32_t>(product);
    r.difficulty = p < 0 ? 0 : static_cast<int>(std::sqrt(std::sqrt(static_cast<double>(p)))) - 50;
    return r;
}

void InspectionCpu::onGameEnd() {
    writeInspectionReport(std::cout, report());
    std::cout.flush();
}
