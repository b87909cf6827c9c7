/*
 * Runs small BulletML documents on enemies in a real game and checks the headings, speeds,
 * bullets, random draws and printed text that result. A test builds a GameHarness first, because
 * the documents go into its scratch folder, and calls newGame before it adds enemies to the world.
 * The loaded parser stays in a local while turns run, since the command receives it by reference.
 * Results are then read from the enemy, its command or the game's lists.
 */
#include "world/enemycommand.h"

#include <gtest/gtest.h>

#include "bulletml/parser_tinyxml.h"
#include "world/enemy.h"
#include "harness.h"
#include "world/player.h"
#include "world/replay.h"
#include "world/shot.h"

using testing_support::GameHarness;
using testing_support::writeFile;

namespace {

// The pattern holds nothing but a remark, so the catalogue boss fires nothing and adds no shots or
// random draws to the counts. It still takes the first place in enemies().
const std::pair<std::string, std::string> kRestingBoss{"bosses.d/main.act", "# no patterns\n"};

// Wraps the given actions in the one action labelled "top". The name is a relative path, and it is
// also the text that the announcement test expects to see printed.
std::unique_ptr<BulletMLParser> loadDocument(const std::string& name, const std::string& topAction) {
    writeFile(name, "<?xml version=\"1.0\" ?>\n<bulletml><action label=\"top\">" + topAction + "</action></bulletml>\n");
    auto parser = std::make_unique<BulletMLParserTinyXML>(name);
    parser->load();
    return parser;
}

// An enemy at (150, 100), at rest unless given a velocity, running the document.
Enemy& runEnemy(Game& game, const BulletMLParser& parser, const Vector2& velocity = {0, 0}) {
    auto enemy = std::make_unique<Enemy>(Vector2(150, 100), velocity, &game.ballImage(2), &game.drawingSurface(),
                                         false);
    enemy->vanishAtBorder = false;
    // Taken before the move below leaves the pointer empty. The object itself stays where it is,
    // so both the command and the caller can go on using this reference.
    Enemy& e = *enemy;
    enemy->setCommand(game.world(), std::make_unique<EnemyCommandBulletML>(game.world(), parser, e));
    game.addEnemy(std::move(enemy));
    return e;
}

// Headings run clockwise from up in a field whose y grows downwards, and 100 units of velocity
// make a speed of 1: (150, 0) gives 90 degrees and 1.5. No turn is run, so each velocity is still
// the one handed in.
TEST(EnemyCommand, AnglesAndSpeedsInGameUnits) {
    GameHarness h("units", {}, {kRestingBoss});
    h.newGame();
    auto parser = loadDocument("units.xml", "<wait>1000</wait>");
    struct Case { Vector2 velocity; double heading; double speed; } cases[] = {
        {{0, 0}, 270.0, 0.0},         // at rest: the zero vector's angle
        {{-100, -100}, -45.0, 1.4142135623730951},  // up and left is -45, not 315
        {{0, 200}, 180.0, 2.0},
        {{150, 0}, 90.0, 1.5},
    };
    for (const auto& c : cases) {
        Enemy& e = runEnemy(*h.game, *parser, c.velocity);
        auto& command = static_cast<EnemyCommandBulletML&>(*e.command);
        EXPECT_NEAR(c.heading, command.headingDegrees(), 1e-5) << c.velocity.x << "," << c.velocity.y;
        EXPECT_NEAR(c.speed, command.speedNow(), 1e-12);
    }
    // The ship sits below the enemy; from its own centre the bearing is 270.
    Enemy& e = runEnemy(*h.game, *parser);
    auto& command = static_cast<EnemyCommandBulletML&>(*e.command);
    EXPECT_NEAR(180.0, command.bearingToPlayer(), 1e-5);
    // The difference between the centres is now the zero vector, which gives the same 270 as the
    // enemy at rest in the table.
    e.setCenter(h.game->getPlayer()->center());
    EXPECT_NEAR(270.0, command.bearingToPlayer(), 1e-5);
}

TEST(EnemyCommand, SpeedChangeAtRestGoesLeftUnlessTurnedFirst) {
    GameHarness h("rest", {}, {kRestingBoss});
    h.newGame();
    auto left = loadDocument("left.xml", "<changeSpeed><speed>1</speed><term>1</term></changeSpeed><wait>100</wait>");
    auto down = loadDocument("down.xml",
                             "<changeDirection><direction type=\"absolute\">180</direction><term>1</term></changeDirection>"
                             "<changeSpeed><speed>1</speed><term>1</term></changeSpeed><wait>100</wait>");
    Enemy& a = runEnemy(*h.game, *left);
    Enemy& b = runEnemy(*h.game, *down);
    // Both changes have a term of 1, so five turns finish them, and the wait of 100 is still
    // running when the velocities are read.
    h.turns(5);
    // Not exactly axis-aligned: pi is taken as 3.1415926.
    EXPECT_NEAR(-100.0, a.velocity.x, 1e-4);
    EXPECT_NEAR(0.0, a.velocity.y, 1e-4);
    EXPECT_NEAR(0.0, b.velocity.x, 1e-4);
    EXPECT_NEAR(100.0, b.velocity.y, 1e-4);
}

// A bullet with an action of its own becomes an enemy, while an empty one becomes a shot. The odd
// flag flips from parent to child, and the speed of 2 comes out as 200 units of velocity.
TEST(EnemyCommand, BulletsAndTheirGenerations) {
    GameHarness h("generations", {}, {kRestingBoss});
    h.newGame();
    // The boss-level enemy fires one scripted bullet, which fires a plain shot at speed 2.
    auto parser = loadDocument("gen.xml",
                               "<fire><direction type=\"absolute\">90</direction><speed>0.5</speed><bullet><action>"
                               "<fire><direction type=\"absolute\">180</direction><speed>2</speed><bullet/></fire>"
                               "<wait>1000</wait></action></bullet></fire><wait>1000</wait>");
    Enemy& boss = runEnemy(*h.game, *parser);
    h.turns(2);
    ASSERT_EQ(3u, h.game->enemies().size());  // the resting boss, the enemy and its bullet
    Enemy& child = *h.game->enemies()[2];
    EXPECT_TRUE(child.oddGeneration);
    EXPECT_FALSE(boss.oddGeneration);
    EXPECT_EQ(&h.game->ballImage(2), child.image);  // it can fire
    ASSERT_EQ(1u, h.game->shots().size());
    Shot& shot = *h.game->shots()[0];
    EXPECT_EQ(&h.game->ballImage(5), shot.image);  // a shot of an odd parent
    EXPECT_NEAR(200.0, shot.velocity.length(), 1e-9);
    EXPECT_NEAR(0.0, shot.velocity.x, 1e-4);
}

// Ten fires at density 100 give ten shots and draw nothing; at density 0 each attempt draws a
// number and no shot appears.
TEST(EnemyCommand, BulletDensityDrawsOneNumberPerAttemptBelowFullDensity) {
    struct Case { int density; size_t shots; size_t randoms; } cases[] = {{100, 10, 0}, {0, 0, 10}};
    for (const auto& c : cases) {
        GameHarness h("density" + std::to_string(c.density), {}, {kRestingBoss},
                      [&](PlaySettings& conf) { conf.bulletDensity = c.density; });
        h.newGame();
        auto parser = loadDocument("ten.xml", "<repeat><times>10</times><action><fire><bullet/></fire></action></repeat>"
                                              "<wait>1000</wait>");
        runEnemy(*h.game, *parser);
        // One turn gets through the whole repeat, and the wait after it keeps the script from
        // firing more.
        h.turns(1);
        EXPECT_EQ(c.shots, h.game->shots().size()) << c.density;
        EXPECT_EQ(c.randoms, h.game->getRecorder().recordedRandoms().size()) << c.density;
    }
}

TEST(EnemyCommand, BossPatternStartIsAnnounced) {
    GameHarness h("announce", {}, {kRestingBoss});
    h.newGame();
    auto parser = loadDocument("named.xml", "<wait>1</wait>");
    // Capturing starts only after newGame, so start-up output cannot get into the exact
    // comparison. The line is printed within runEnemy, before any turn.
    testing::internal::CaptureStdout();
    runEnemy(*h.game, *parser);
    EXPECT_EQ("named.xml is next\n", testing::internal::GetCapturedStdout());
}

}  // namespace
