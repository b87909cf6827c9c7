#pragma once
// What drives one enemy: advanced once per turn by its enemy, which owns it
// and drops it as soon as it reports that it has finished.

class EnemyCommand {
public:
    virtual ~EnemyCommand() = default;
    virtual void runTurn() = 0;
    virtual bool isFinished() = 0;
};
