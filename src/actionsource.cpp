/*
 * Yields no enemy commands: listed and random requests both return null without touching the
 * enemy, and no entry is reported as chosen.
 */
#include "actionsource.h"

#include "enemycommand.h"

// Pattern loading arrives with the BulletML engine.
class BulletMLParser {
public:
    virtual ~BulletMLParser() = default;
};

ActionSource::ActionSource() = default;
// Defined here, where BulletMLParser is a complete type.
ActionSource::~ActionSource() = default;

std::unique_ptr<EnemyCommand> ActionSource::nextInList(Enemy&) { return nullptr; }
std::unique_ptr<EnemyCommand> ActionSource::drawRandom(Enemy&) { return nullptr; }
std::optional<int> ActionSource::lastChosenEntry() const { return std::nullopt; }
