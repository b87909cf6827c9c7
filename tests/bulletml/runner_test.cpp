/*
 * Drives a BulletML runner turn by turn with small inline documents and compares what it reports
 * with a list of expected log lines. A test sets the recorder's fields first (bearing, heading,
 * speed, queued random numbers), then steps it, since the runner reads its world through those
 * callbacks while it runs. A log line holds the turn, the callback and its values, so one
 * comparison checks order, timing and numbers together. Scripted bullets are recorded as states,
 * which some tests hand to a second recorder to play on. The later tests cover the limits on
 * commands and reference depth and the sharing of start actions.
 */
#include "bulletml/runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulletml/interpreter.h"
#include "fixture.h"
#include "recording_runner.h"
#include "util/error.h"

namespace {

using fixture::document;
using Log = std::vector<std::string>;

// A loaded document and a runner on it; the parser outlives the runner.
struct Play {
    explicit Play(const std::string& body, const std::string& rootAttributes = "")
        : parser(fixture::load(document(body, rootAttributes))), runner(*parser) {}
    // Must stay declared above the runner: members are built in this order, and the runner's
    // initializer dereferences this pointer. They are destroyed in reverse, so the runner goes
    // first.
    std::unique_ptr<BulletMLParserTinyXML> parser;
    RecordingRunner runner;
};

// Runs the given turns and turns a BulletMLError into its text, so that callers can compare
// messages as strings. Other exception types pass through and fail the test by themselves. With
// zero turns nothing is stepped.
std::string stepError(RecordingRunner& runner, int turns = 1) {
    try {
        runner.run(turns);
    } catch (const BulletMLError& e) {
        return e.what();
    }
    return "(no error)";
}

// The repeat holds no wait, so all three fires fall on the same turn.
const char* const kFireThrice = R"(
<action label="top"><repeat><times>3</times><action>
  <fire><direction type="sequence">10</direction><speed type="sequence">0.5</speed><bullet/></fire>
</action></repeat></action>)";

// The label "main" does not make an action a start action, while labels such as "top" and "top1"
// do. run() steps without asking finished(), so this also checks that stepping an ended runner
// does nothing.
TEST(Runner, DocumentWithoutStartActionsIsFinishedAtOnce) {
    Play play("<action label=\"main\"><fire><bullet/></fire></action>");
    EXPECT_TRUE(play.runner.finished());
    play.runner.run(3);
    EXPECT_EQ(Log{}, play.runner.log);
}

// The first sequence value has no earlier shot to add to, so its own 10 and 0.5 are not used: the
// shot goes at the bearing, 100, with speed 1. The next two add to the shot before: 110 and 1.5,
// then 120 and 2.
TEST(Runner, SequenceStartsAtThePlayerAndAtOneThenAdds) {
    Play play(kFireThrice);
    play.runner.bearing = 100;
    play.runner.run(1);
    EXPECT_EQ((Log{"t0 fire 100 1", "t0 fire 110 1.5", "t0 fire 120 2"}), play.runner.log);
}

// With the bearing at 100 and the heading at 30, a direction without a type counts from the
// bearing (100 + 10 = 110) and a relative one from the heading (30 + 10 = 40). Values outside the
// circle are brought back, 725 - 720 = 5 and -10 + 360 = 350, but exactly 360 stays 360. A
// division by zero gives 0.
TEST(Runner, DirectionTypes) {
    struct Case { const char* direction; double expected; } cases[] = {
        {"<direction>0</direction>", 100},
        {"<direction>10</direction>", 110},
        {"<direction type=\"aim\">-10</direction>", 90},
        {"<direction type=\"absolute\">90</direction>", 90},
        {"<direction type=\"absolute\">370</direction>", 10},
        {"<direction type=\"absolute\">-10</direction>", 350},
        {"<direction type=\"absolute\">360</direction>", 360},
        {"<direction type=\"absolute\">725</direction>", 5},
        {"<direction type=\"relative\">10</direction>", 40},
        {"<direction type=\"absolute\">1/0</direction>", 0},
        {"<direction type=\"absolute\"></direction>", 0},  // no text: no value
        {"<direction type=\"absolute\">7200045</direction>", 45},
    };
    for (const auto& c : cases) {
        // The capture spans only the loading, so whatever the parser prints about the odd
        // expressions stays out of the test output. It has to end before the next round starts
        // another one.
        testing::internal::CaptureStdout();
        Play play(std::string("<action label=\"top\"><fire>") + c.direction + "<bullet/></fire></action>");
        testing::internal::GetCapturedStdout();
        play.runner.bearing = 100;
        play.runner.heading = 30;
        play.runner.run(1);
        ASSERT_EQ(1u, play.runner.log.size()) << c.direction;
        // Skips the "t0 fire " prefix; stod then stops at the space before the speed, leaving just
        // the direction.
        double direction = std::stod(play.runner.log[0].substr(std::string("t0 fire ").size()));
        EXPECT_NEAR(c.expected, direction, 1e-6) << c.direction;
    }
}

// No speed at all takes the fallback, 0.7. Relative adds to the runner's own speed, 2 + 1 = 3, and
// sequence adds to the shot before, 3 + 1 = 4. In the last fire the bullet's own speed, 4, wins
// over the 3 of the fire element.
TEST(Runner, SpeedTypesAndTheFallback) {
    Play play(R"(<action label="top">
      <fire><bullet/></fire>
      <fire><speed type="relative">1</speed><bullet/></fire>
      <fire><speed type="sequence">1</speed><bullet/></fire>
      <fire><speed>3</speed><bullet><speed>4</speed></bullet></fire>
    </action>)");
    play.runner.bearing = 20;
    play.runner.speed = 2;
    play.runner.fallback = 0.7;
    play.runner.run(1);
    EXPECT_EQ((Log{"t0 fire 20 0.7", "t0 fire 20 3", "t0 fire 20 4", "t0 fire 20 4"}), play.runner.log);
}

// The new speed counts for sequence as soon as the command is read: the shot on turn 0 already has
// 2 + 0.5 = 2.5, although the runner's own speed changes only on turn 1.
TEST(Runner, ChangeSpeedSetsThePreviousSpeedForSequence) {
    Play play(R"(<action label="top">
      <changeSpeed><speed>2</speed><term>0</term></changeSpeed>
      <fire><speed type="sequence">0.5</speed><bullet/></fire>
    </action>)");
    play.runner.run(2);
    EXPECT_EQ((Log{"t0 fire 0 2.5", "t1 speed 2"}), play.runner.log);
}

// From 350 to 10 the short way is +20, so a term of 20 turns gives one degree a turn: 351 first
// and 370 at the end. The heading is not wrapped on the way, hence also -10 and -180. A sequence
// value is a step per turn instead, 100 + 20 * 2 = 140.
TEST(Runner, HeadingChangesTakeTheShorterWayRound) {
    struct Case { double from; const char* direction; double firstStep; double end; } cases[] = {
        {350, "<direction type=\"absolute\">10</direction>", 351, 370},
        {10, "<direction type=\"absolute\">350</direction>", 9, -10},
        {0, "<direction type=\"absolute\">180</direction>", -9, -180},  // equal ways: the other one
        {0, "<direction type=\"absolute\">179.5</direction>", 8.975, 179.5},
        {100, "<direction type=\"sequence\">2</direction>", 102, 140},
    };
    for (const auto& c : cases) {
        Play play(std::string("<action label=\"top\"><changeDirection>") + c.direction +
                  "<term>20</term></changeDirection></action>");
        play.runner.heading = c.from;
        // Five turns more than the term needs, so that a change running on past its end would show
        // up as extra log lines.
        play.runner.run(25);
        ASSERT_EQ(20u, play.runner.log.size()) << c.direction;
        // "t1 heading" is 10 characters long, so the number starts at 11, after the space. The
        // last line is checked for turn 20: the command is read on turn 0 and the first change
        // comes on turn 1.
        EXPECT_EQ("t1 heading", play.runner.log[0].substr(0, 10));
        EXPECT_NEAR(c.firstStep, std::stod(play.runner.log[0].substr(11)), 1e-9) << c.direction;
        EXPECT_EQ("t20 heading", play.runner.log[19].substr(0, 11));
        EXPECT_NEAR(c.end, play.runner.heading, 1e-9) << c.direction;
        EXPECT_TRUE(play.runner.finished());
    }
}

// Turn 0 only reads the command and turns 1 to 30 each add 2 degrees: 31 steps in all, and 15 + 60
// = 75.
TEST(Runner, SequenceTurnOverThirtyTurnsEndsSixtyDegreesOn) {
    Play play("<action label=\"top\"><changeDirection><direction type=\"sequence\">2</direction>"
              "<term>30</term></changeDirection></action>");
    play.runner.heading = 15;
    EXPECT_EQ(31, play.runner.runToEnd());
    EXPECT_DOUBLE_EQ(75, play.runner.heading);
}

// In a horizontal document the two axes trade places: the vertical part moves vx (0.5 + 2 = 2.5)
// and the horizontal part moves vy with its sign turned (1 becomes -1). In both orientations vx is
// reported before vy.
TEST(Runner, AccelInBothOrientations) {
    const char* body = R"(<action label="top"><accel><horizontal>1</horizontal>
        <vertical type="relative">2</vertical><term>0</term></accel></action>)";
    Play vertical(body);
    vertical.runner.vy = 0.5;
    vertical.runner.run(2);
    EXPECT_EQ((Log{"t1 vx 1", "t1 vy 2.5"}), vertical.runner.log);

    Play horizontal(body, " type=\"horizontal\"");
    horizontal.runner.vx = 0.5;
    horizontal.runner.run(2);
    EXPECT_EQ((Log{"t1 vx 2.5", "t1 vy -1"}), horizontal.runner.log);

    // A sequence value is added on each turn of the term, 1 + 4 * 0.5 = 3. With no vertical part
    // vy is never set, and the two turns after the term log nothing.
    Play sequence("<action label=\"top\"><accel><horizontal type=\"sequence\">0.5</horizontal>"
                  "<term>4</term></accel></action>");
    sequence.runner.vx = 1;
    sequence.runner.run(6);
    EXPECT_EQ((Log{"t1 vx 1.5", "t2 vx 2", "t3 vx 2.5", "t4 vx 3"}), sequence.runner.log);
}

// An absolute 90 comes out as 0: the horizontal layout shifts absolute directions by a quarter
// turn.
TEST(Runner, HorizontalDocumentTurnsAbsoluteDirections) {
    Play play("<action label=\"top\"><fire><direction type=\"absolute\">90</direction><bullet/></fire></action>",
              " type=\"horizontal\"");
    play.runner.run(1);
    EXPECT_EQ(Log{"t0 fire 0 1"}, play.runner.log);
}

// A param is worked out with the caller's parameters before the new list takes over, so $1*2
// inside "a" is 5 * 2 = 10. In the bullet's speed $0 adds nothing, which leaves 3.
TEST(Runner, ReferencesPassParametersAndRestoreTheCallers) {
    Play play(R"(
<action label="top"><actionRef label="a"><param>5</param></actionRef>
  <fire><direction type="absolute">$1</direction><bullet/></fire></action>
<action label="a">
  <fireRef label="f"><param>$1*2</param><param>3</param></fireRef>
  <fire><direction type="absolute">$1</direction><speed>$2</speed><bullet/></fire>
</action>
<fire label="f"><direction type="absolute">$1</direction><bullet><speed>$2+$0</speed></bullet></fire>)");
    play.runner.run(1);
    // In the fire: $1 = 10, $2 = 3; back in "a": $1 = 5 and no $2; back at
    // the top: no parameters at all, so $1 reads 1.
    EXPECT_EQ((Log{"t0 fire 10 3", "t0 fire 5 1", "t0 fire 1 1"}), play.runner.log);
}

// Only $0 to $9 can be read, but every param is evaluated: a $rand past the
// tenth still draws, or a replay would fall out of step.
TEST(Runner, ParametersPastTheTenthStillDraw) {
    std::string params;
    // Gives the values 10, 20 and so on up to 100, with $rand as the eleventh, so $9 in the fire
    // reads 90.
    for (int i = 1; i <= 11; ++i)
        params += "<param>" + std::string(i == 11 ? "$rand" : std::to_string(i * 10)) + "</param>";
    Play play("<action label=\"top\"><fireRef label=\"f\">" + params + "</fireRef>"
              "<fire><direction type=\"absolute\">$rand</direction><bullet/></fire></action>"
              "<fire label=\"f\"><direction type=\"absolute\">$9</direction><speed>$0+$1</speed><bullet/></fire>");
    // The eleventh param uses up 0.25 although nothing reads it, and the next fire gets 0.75. If
    // that param were skipped, the second shot would go at 0.25 and only one number would be
    // drawn.
    play.runner.randoms = {0.25, 0.75};
    play.runner.run(1);
    EXPECT_EQ((Log{"t0 fire 90 10", "t0 fire 0.75 1"}), play.runner.log);
    EXPECT_EQ(2u, play.runner.randomsDrawn);
}

// A scripted bullet takes the parameters of the reference that fired it and
// keeps them after the firing runner has moved on and changed its own.
TEST(Runner, ScriptedBulletsKeepTheParametersTheyWereFiredWith) {
    // The reference is evaluated anew in each round, giving 0.1 * 100 = 10 for the first bullet
    // and 20 for the second. Both bullets are played only after the firing runner has done both
    // rounds, so a list shared with it would show up here.
    Play play(R"(
<action label="top"><repeat><times>2</times><action>
  <fireRef label="f"><param>$rand*100</param></fireRef><wait>1</wait></action></repeat></action>
<fire label="f"><bullet><action><fire><direction type="absolute">$1</direction><bullet/></fire></action></bullet></fire>)");
    play.runner.randoms = {0.1, 0.2};
    play.runner.run(2);
    ASSERT_EQ(2u, play.runner.spawnedStates.size());
    Log fired;
    for (auto& state : play.runner.spawnedStates) {
        // The new recorder starts at turn 0, so both shots are stamped t0 although the second
        // bullet was fired on turn 1. The states are moved out, leaving null pointers in
        // spawnedStates.
        RecordingRunner bullet(std::move(state));
        bullet.run(1);
        fired.insert(fired.end(), bullet.log.begin(), bullet.log.end());
    }
    EXPECT_EQ((Log{"t0 fire 10 1", "t0 fire 20 1"}), fired);
}

// Nothing in the loop waits, so all rounds fit in one step and the log length is the number of
// rounds. 2.9 is cut to 2 and $rank*8 is 0.5 * 8 = 4; a zero, negative, empty or missing count
// still gives one round.
TEST(Runner, RepeatCountsAreTruncatedAndRunAtLeastOnce) {
    struct Case { const char* times; std::size_t fires; } cases[] = {
        {"<times>0</times>", 1}, {"<times>2.9</times>", 2}, {"<times>-3</times>", 1},
        {"<times>1</times>", 1}, {"<times>$rank*8</times>", 4}, {"", 1}, {"<times></times>", 1},
    };
    for (const auto& c : cases) {
        Play play(std::string("<action label=\"top\"><repeat>") + c.times +
                  "<action><fire><bullet/></fire></action></repeat></action>");
        play.runner.run(1);
        EXPECT_EQ(c.fires, play.runner.log.size()) << c.times;
    }
}

// The fraction is cut, so 1.9 waits one turn. Zero, negative, empty and blank waits cost no turn,
// and the second shot follows on turn 0.
TEST(Runner, WaitsAreWholeTurns) {
    struct Case { const char* wait; int secondFireTurn; } cases[] = {
        {"0", 0}, {"-2", 0}, {"1.9", 1}, {"3", 3}, {"", 0}, {" ", 0},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        Play play(std::string("<action label=\"top\"><fire><bullet/></fire><wait>") + c.wait +
                  "</wait><fire><bullet/></fire></action>");
        testing::internal::GetCapturedStdout();
        play.runner.run(5);
        ASSERT_EQ(2u, play.runner.log.size()) << c.wait;
        EXPECT_EQ("t" + std::to_string(c.secondFireTurn) + " fire 0 1", play.runner.log[1]) << c.wait;
    }
}

// A wait counts from the turn the previous one was due, not from the turn of the step. After the
// shot on turn 0 the next ones are due on 2 and 4, so the step on turn 5 fires both; the following
// one is due on 6 and stays out.
TEST(Runner, StepsThatComeLateCatchUp) {
    Play play(R"(<action label="top"><repeat><times>4</times><action>
      <fire><bullet/></fire><wait>2</wait></action></repeat></action>)");
    play.runner.run(1);
    play.runner.turn = 5;
    play.runner.run(1);
    EXPECT_EQ((Log{"t0 fire 0 1", "t5 fire 0 1", "t5 fire 0 1"}), play.runner.log);
}

// The wait in top1 does not hold up top2, which fires on turn 0. This differs from the actions of
// a single bullet, which take turns.
TEST(Runner, TwoStartActionsRunSideBySide) {
    Play play(R"(<action label="top1"><wait>1</wait><fire><bullet/></fire></action>
      <action label="top2"><fire><speed>2</speed><bullet/></fire></action>)");
    EXPECT_FALSE(play.runner.finished());
    play.runner.run(2);
    EXPECT_EQ((Log{"t0 fire 0 2", "t1 fire 0 1"}), play.runner.log);
    play.runner.run(1);
    EXPECT_TRUE(play.runner.finished());
}

// The inline action runs first although the reference is written before it. It fires on turns 0
// and 2, and the reference starts on the turn after it ends, so its shot comes on turn 3 with the
// 7 passed to it.
TEST(Runner, ABulletWithTwoActionsRunsThemOneAfterTheOther) {
    Play play(R"(<action label="top"><fire><bullet>
        <actionRef label="second"><param>7</param></actionRef>
        <action><fire><bullet/></fire><wait>2</wait><fire><bullet/></fire></action>
      </bullet></fire></action>
      <action label="second"><fire><speed>$1</speed><bullet/></fire></action>)");
    play.runner.bearing = 45;
    play.runner.run(1);
    EXPECT_EQ(Log{"t0 fire-scripted 45 1"}, play.runner.log);
    ASSERT_EQ(1u, play.runner.spawnedStates.size());
    EXPECT_EQ(2u, play.runner.spawnedStates[0]->getNode().size());
    EXPECT_EQ(NodeKind::action, play.runner.spawnedStates[0]->getNode()[0]->kind());

    // Takes over the state; the new recorder has its own bearing of 0, which is why these shots go
    // at 0 and not at 45.
    RecordingRunner bullet(std::move(play.runner.spawnedStates[0]));
    EXPECT_EQ(4, bullet.runToEnd());
    EXPECT_EQ((Log{"t0 fire 0 1", "t2 fire 0 1", "t3 fire 0 7"}), bullet.log);
}

// The change and the wait run at the same time, so the longer one decides: turns 0 to 5 make 6
// steps. The speed goes up by a third each turn and is logged with the stream's usual six digits.
TEST(Runner, EndsOnlyOnceWaitsAndChangesAreOver) {
    Play play(R"(<action label="top"><changeSpeed><speed>1</speed><term>3</term></changeSpeed>
      <wait>5</wait></action>)");
    EXPECT_EQ(6, play.runner.runToEnd());
    EXPECT_EQ((Log{"t1 speed 0.333333", "t2 speed 0.666667", "t3 speed 1"}), play.runner.log);
}

// The game leaves out the steps of a runner that only waits: every step
// before quietUntil() must leave it as it was (no callback, not ended, due
// no sooner), and a runner that waits must say so.
TEST(Runner, StepsBeforeQuietUntilChangeNothing) {
    const char* const documents[] = {
        R"(<action label="top"><fire><bullet/></fire><wait>4</wait><fire><bullet/></fire></action>)",
        R"(<action label="top"><changeSpeed><speed>1</speed><term>3</term></changeSpeed><wait>6</wait>
           <changeDirection><direction type="relative">30</direction><term>2</term></changeDirection></action>)",
        R"(<action label="top"><repeat><times>3</times><action><wait>3</wait><fire><bullet/></fire>
           </action></repeat><accel><horizontal>1</horizontal><term>2</term></accel><wait>5</wait></action>)",
        R"(<action label="top1"><wait>7</wait><vanish/></action>
           <action label="top2"><wait>2</wait><fire><bullet/></fire><wait>9</wait></action>)",
    };
    for (const char* body : documents) {
        SCOPED_TRACE(body);
        Play play(body);
        int quietSteps = 0;
        // The bound of 40 turns keeps a runner that never ends from hanging the test; the check
        // after the loop then reports it.
        for (play.runner.turn = 0; play.runner.turn < 40 && !play.runner.finished(); ++play.runner.turn) {
            // Has to be read before the step, as the promise is about the step that follows. The
            // turn quietUntil() names is itself not quiet, hence the strict comparison below.
            const long long until = play.runner.quietUntil();
            const std::size_t logged = play.runner.log.size();
            play.runner.step();
            if (play.runner.turn < until) {
                ++quietSteps;
                EXPECT_EQ(logged, play.runner.log.size()) << "turn " << play.runner.turn;
                EXPECT_FALSE(play.runner.finished()) << "turn " << play.runner.turn;
                EXPECT_EQ(until, play.runner.quietUntil()) << "turn " << play.runner.turn;
            }
        }
        EXPECT_TRUE(play.runner.finished());
        // Without this, a quietUntil() that never promised a quiet turn would pass, since none of
        // the checks in the loop would run.
        EXPECT_GT(quietSteps, 0);
    }
}

// The callback does not end the script: what becomes of the bullet is up to the owner of the
// runner, and the commands after vanish still run on the same turn.
TEST(Runner, VanishCallsBackAndGoesOn) {
    Play play("<action label=\"top\"><vanish/><fire><bullet/></fire></action>");
    play.runner.run(1);
    EXPECT_EQ((Log{"t0 vanish", "t0 fire 0 1"}), play.runner.log);
}

// A stray term or speed and changes without a value are passed over, and an empty wait takes no
// time, so the shot still falls on turn 0. A changeSpeed without a term acts like one with term 0
// and applies on turn 1.
TEST(Runner, IncompleteCommandsNeitherStallNorFail) {
    testing::internal::CaptureStdout();
    Play play(R"(<action label="top">
      <term>5</term><speed>3</speed>
      <changeDirection><term>4</term></changeDirection>
      <changeSpeed><term>4</term></changeSpeed>
      <changeSpeed><speed>2</speed></changeSpeed>
      <accel/>
      <wait/>
      <fire><bullet/></fire></action>)");
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    play.runner.run(2);
    EXPECT_EQ((Log{"t0 fire 0 1", "t1 speed 2"}), play.runner.log);
}

// Each wait asks for 10 to the 14th turns, more than a 32-bit int can hold, and three follow one
// another. A due turn that wrapped round to a negative number would count as past and let the shot
// through.
TEST(Runner, HugeWaitsAreClampedNotOverflowed) {
    Play play("<action label=\"top\"><wait>10000000*10000000</wait><wait>10000000*10000000</wait>"
              "<wait>10000000*10000000</wait><fire><bullet/></fire></action>");
    play.runner.run(3);
    EXPECT_EQ(Log{}, play.runner.log);
    EXPECT_FALSE(play.runner.finished());
}

TEST(Runner, RandomAndRankComeFromTheCallbacks) {
    Play play(R"(<action label="top"><fire><direction type="absolute">$rand*100</direction>
      <speed>$rand+$rank</speed><bullet/></fire></action>)");
    // The speed takes the first number, 0.25 + 2 = 2.25, and the direction the second, 0.75 * 100
    // = 75.
    play.runner.randoms = {0.25, 0.75};
    play.runner.rank = 2;
    play.runner.run(1);
    // The speed is read before the direction.
    EXPECT_EQ(Log{"t0 fire 75 2.25"}, play.runner.log);
}

TEST(Runner, DefaultRandomStaysWithinZeroAndOne) {
    Play play("<action label=\"top\"/>");
    for (int i = 0; i < 1000; ++i) {
        // The qualified name calls the base class version; the recorder's override would return
        // 0.5 each time here, as no numbers are queued.
        double r = play.runner.BulletMLRunner::random01();
        ASSERT_GE(r, 0.0);
        ASSERT_LE(r, 1.0);
    }
}

// The count applies even when times stands after the action it repeats. A param or direction
// placed directly in an action is skipped.
TEST(Runner, ElementsThatAreNoCommandsArePassedOver) {
    Play play(R"(<action label="top"><repeat><action><fire><bullet/></fire></action><times>3</times></repeat>
      <param>1</param><direction>5</direction></action>)");
    play.runner.run(1);
    EXPECT_EQ((Log{"t0 fire 0 1", "t0 fire 0 1", "t0 fire 0 1"}), play.runner.log);
}

// top1 runs twice at once, as a start action and inside top2. The referenced run has to come back
// to top2, which fires after its wait, while the other simply ends.
TEST(Runner, ReferenceToAStartActionReturnsToItsCaller) {
    Play play(R"(<action label="top1"><wait>1</wait></action>
      <action label="top2"><actionRef label="top1"/><fire><bullet/></fire></action>)");
    play.runner.run(3);
    EXPECT_EQ(Log{"t1 fire 0 1"}, play.runner.log);
}

// Each round ends in the reference to itself, so no caller has anything left to do and the depth
// stays level. Running past kMaxReferenceDepth shows this: a level kept per round would reach the
// limit. $1 grows by one a turn, so turn 5 fires at 5.
TEST(Runner, SelfReferenceWithAWaitLoopsWithoutDeepening) {
    Play play(R"(<action label="top"><actionRef label="loop"><param>0</param></actionRef></action>
      <action label="loop"><fire><direction type="absolute">$1</direction><bullet/></fire><wait>1</wait>
        <action><actionRef label="loop"><param>$1+1</param></actionRef></action></action>)");
    play.runner.run(static_cast<int>(kMaxReferenceDepth) + 10);
    EXPECT_EQ(kMaxReferenceDepth + 10, play.runner.log.size());
    EXPECT_EQ("t5 fire 5 1", play.runner.log[5]);
}

TEST(Runner, BadDocumentsFailWithTheirMessages) {
    // Empty rounds and waits of 0 count as commands too, which is how 99999 rounds holding one
    // wait each go over. The reference depth case is different: its vanish after the reference
    // keeps every level open, and its wait allows one level a turn, so it needs more turns than
    // the limit has levels.
    const std::string commandLimit = "BulletML runner: more than 100000 commands in one step; a loop lacks a wait.";
    // Each message begins with the file, the line and the element running.
    struct Case { const char* body; std::string message; int turns; } cases[] = {
        {"<action label=\"top\"><fire><speed>1</speed></fire></action>",
         ":3: <fire>: <fire> must have contents bullet or bulletRef", 1},
        {"<action label=\"top\"><repeat><times>2</times><actionRefs/></repeat></action>",
         ":3: BulletML parser: unknown tag actionRefs.", 0},
        {"<action label=\"top\"><repeat><times>2</times></repeat></action>",
         ":3: <repeat>: repeat elem must have contents action or actionRef", 1},
        {"<action label=\"top\">\n<bulletRef label=\"x\"/></action>",
         ":4: <bulletRef label=\"x\">: bulletRef key doesn't exist.", 1},
        {"<action label=\"top\"><actionRef label=\"x\"/></action>",
         ":3: <actionRef label=\"x\">: actionRef key doesn't exist.", 1},
        {"<action label=\"top\"><fireRef label=\"x\"/></action>",
         ":3: <fireRef label=\"x\">: fireRef key doesn't exist.", 1},
        {"<action label=\"top\"><repeat><times>1000000000</times><action/></repeat></action>",
         ":3: <action>: " + commandLimit, 1},
        {"<action label=\"top\"><repeat><times>99999</times><action><wait>0</wait></action></repeat></action>",
         ":3: <action>: " + commandLimit, 1},
        {"<action label=\"top\"><actionRef label=\"top\"/></action>", ":3: <action label=\"top\">: " + commandLimit, 1},
        {"<action label=\"top\"><actionRef label=\"top\"/><vanish/></action>",
         ":3: <action label=\"top\">: " + commandLimit, 1},
        {"<action label=\"r\"><wait>1</wait><actionRef label=\"r\"/><vanish/></action>"
         "<action label=\"top\"><actionRef label=\"r\"/></action>",
         ":3: <actionRef label=\"r\">: BulletML runner: references nest deeper than 100000 levels.",
         static_cast<int>(kMaxReferenceDepth) + 5},
    };
    for (const auto& c : cases) {
        std::string message;
        std::string file;
        try {
            Play play(c.body);
            // Copied while play still exists. If loading throws, this is not reached and the name
            // stays empty, which the check below relies on.
            file = play.parser->sourceName();
            message = stepError(play.runner, c.turns);
        } catch (const BulletMLError& e) {
            message = e.what();
        }
        if (file.empty())  // refused at load: the name is the fixture's
            file = message.substr(0, message.find(':'));
        EXPECT_EQ(file + c.message, message) << c.body;
    }
}

// All 10000 shots fall on one turn, so they count against the same step's limit of 100000
// commands.
TEST(Runner, HeavyPatternWellWithinTheCommandLimit) {
    Play play(R"(<action label="top"><repeat><times>10000</times><action>
      <fire><direction type="sequence">0.036</direction><bullet/></fire></action></repeat></action>)");
    play.runner.run(1);
    EXPECT_EQ(10000u, play.runner.log.size());
}

}  // namespace

namespace {

// A reference that ends its definition reuses the caller's frame; what runs
// and which parameters it sees must not change for that.
TEST(Runner, TailReferencesReturnToTheRightCallerWithItsParameters) {
    // "a" fires at 5 and calls "b" twice with 5 + 1 = 6, and "b" ends by calling "c" with 60. The
    // second round gives 6 and 60 again only if "a" got its 5 back. At the top there are no
    // parameters, so $1 reads 1 and the last shot goes at 101.
    Play play(R"(
<action label="top"><actionRef label="a"><param>5</param></actionRef>
  <fire><direction type="absolute">$1+100</direction><bullet/></fire></action>
<action label="a"><fire><direction type="absolute">$1</direction><bullet/></fire>
  <repeat><times>2</times><actionRef label="b"><param>$1+1</param></actionRef></repeat></action>
<action label="b"><fire><direction type="absolute">$1</direction><bullet/></fire>
  <actionRef label="c"><param>$1*10</param></actionRef></action>
<action label="c"><fire><direction type="absolute">$1</direction><bullet/></fire></action>)");
    play.runner.run(1);
    EXPECT_EQ((Log{"t0 fire 5 1", "t0 fire 6 1", "t0 fire 60 1", "t0 fire 6 1", "t0 fire 60 1", "t0 fire 101 1"}),
              play.runner.log);
}


// Every bullet fired from one element runs the element's own list of start
// actions, never a copy of it, whatever its length; the order is the
// actions, then the action references.
TEST(Runner, BulletsFiredFromOneElementShareItsStartActions) {
    for (int count : {1, 4, 5, 1000, 90000}) {
        SCOPED_TRACE(count);
        std::string actions;
        // Actions and references alternate, starting with an action, so a list sorted by kind is
        // told apart from one in document order.
        for (int i = 0; i < count; ++i)
            actions += i % 2 == 0 ? "<action/>" : "<actionRef label=\"a\"/>";
        auto parser = fixture::load(document("<action label=\"top\"><repeat><times>3</times><action><fire>"
                                             "<bulletRef label=\"b\"/></fire></action></repeat></action>\n"
                                             "<bullet label=\"b\">" + actions + "</bullet><action label=\"a\"/>"));
        RecordingRunner runner(*parser);
        runner.run(1);
        ASSERT_EQ(3u, runner.spawnedStates.size());
        const BulletMLNode& bullet = *parser->bulletDefinition(0);
        const StartList& first = runner.spawnedStates[0]->getNode();
        ASSERT_EQ(static_cast<std::size_t>(count), first.size());
        // Compares addresses, not contents: each state points into the list held by the parser's
        // element. The parser therefore has to live as long as the states do.
        for (const auto& state : runner.spawnedStates)
            EXPECT_EQ(bullet.startActions().data(), state->getNode().begin());
        // Half the count, rounded up: a count of 5 gives 3 actions and then 2 references.
        const std::size_t actionsFirst = static_cast<std::size_t>(count + 1) / 2;
        for (std::size_t i = 0; i < first.size(); ++i)
            EXPECT_EQ(i < actionsFirst ? NodeKind::action : NodeKind::actionRef, first[i]->kind()) << i;
        EXPECT_TRUE(first.containsKind(NodeKind::action));
        // With a count of 1 the list holds just the one action and no reference.
        EXPECT_EQ(count > 1, first.containsKind(NodeKind::actionRef));
        EXPECT_FALSE(first.containsKind(NodeKind::fire));
    }
}

}  // namespace
