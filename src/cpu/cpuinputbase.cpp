/*
 * Reading the axis or a button first brings the turn's thinking up to date; vote() returns what
 * the last think left.
 */
#include "cpu/cpuinputbase.h"

CpuInputBase::~CpuInputBase() = default;

MSDL::Axis CpuInputBase::getAxis() {
    update();
    return decision;
}

bool CpuInputBase::isPressed(int n) {
    update();
    return button && n == 1;
}

void CpuInputBase::onShotCreated(const BulletState&) {}
void CpuInputBase::onEnemyCreated(const BulletState&) {}
int CpuInputBase::vote(MSDL::Axis direction) { return votes[static_cast<std::size_t>(MSDL::toSmallCode(direction))]; }
int CpuInputBase::weight() { return 100; }
void CpuInputBase::onGameEnd() {}

void CpuInputBase::update() {
    int turn = view.getTurn();
    if (turn == lastTurn)
        return;
    // Set before think(), because OblivionCpu takes lastTurn there as the current turn.
    lastTurn = turn;
    votes.fill(0);
    think();
}
