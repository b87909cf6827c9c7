/*
 * Checks how held keys and joystick states become direction codes and pressed button numbers. Most
 * tests bind key sources to an Input, directly or through a pad, write SDL's key array with
 * setKey, then query the Input, which reads the keys afresh at each call. Others freeze an Input
 * in an InputState, subclass InputBase, or ask a joystick source about a FakeJoystick whose maps
 * the test fills. The key array is shared by the whole process, so the fixture clears it around
 * each test, and a test that reuses it must release keys itself.
 */
#include "input/input.h"

#include "fakes.h"
#include "util/error.h"

#include <gtest/gtest.h>

namespace {

using testinput::setKey;

// A pad on the arrow keys plus a second up key, as a player's file would give.
std::unique_ptr<MSDL::Input> arrowInput() {
    // Ownership moves inward: the pad takes the key sources, then the input takes the pad, so the
    // caller keeps only the input.
    auto pad = std::make_unique<MSDL::ButtonAxisInput>();
    pad->addButtonInput(MSDL::UP, std::make_unique<MSDL::KeyButtonInput>(SDLK_UP));
    pad->addButtonInput(MSDL::UP, std::make_unique<MSDL::KeyButtonInput>(SDLK_k));
    pad->addButtonInput(MSDL::DOWN, std::make_unique<MSDL::KeyButtonInput>(SDLK_DOWN));
    pad->addButtonInput(MSDL::LEFT, std::make_unique<MSDL::KeyButtonInput>(SDLK_LEFT));
    pad->addButtonInput(MSDL::RIGHT, std::make_unique<MSDL::KeyButtonInput>(SDLK_RIGHT));
    auto input = std::make_unique<MSDL::Input>();
    input->addAxisInput(std::move(pad));
    return input;
}

// TEST_F pastes the fixture's name into a class name, so it needs a plain identifier and not
// testinput::InputTest.
class InputTest : public testinput::InputTest {};

// Directions are bits that are ORed together, and opposites are not cancelled: up with down gives
// 1 + 2 = 3, and left, right and up give 4 + 8 + 1 = 13.
TEST_F(InputTest, HeldArrowsCombineIntoOneDirection) {
    const struct {
        std::vector<int> keys;
        MSDL::Axis axis;
    } cases[] = {
        {{}, MSDL::NONE},
        {{SDLK_UP}, MSDL::UP},
        {{SDLK_k}, MSDL::UP},
        {{SDLK_UP, SDLK_k}, MSDL::UP},
        {{SDLK_UP, SDLK_RIGHT}, MSDL::UPRIGHT},
        {{SDLK_DOWN, SDLK_LEFT}, MSDL::DOWNLEFT},
        {{SDLK_UP, SDLK_DOWN}, 3},
        {{SDLK_LEFT, SDLK_RIGHT, SDLK_k}, 13},
    };
    auto input = arrowInput();
    for (const auto& c : cases) {
        // The array keeps its state between cases; without this, keys of an earlier case would add
        // their bits to the next.
        testinput::releaseAllKeys();
        for (int key : c.keys)
            setKey(key, true);
        EXPECT_EQ(c.axis, input->getAxis()) << MSDL::axisName(c.axis);
    }
    testinput::releaseAllKeys();
    setKey(SDLK_UP, true);
    setKey(SDLK_DOWN, true);
    // The small code, unlike the axis, treats up with down as no direction: 3 becomes 0. Up stays
    // held below, so releasing down and pressing right gives UPRIGHT, whose small code is 2.
    EXPECT_EQ(0, MSDL::toSmallCode(input->getAxis()));
    setKey(SDLK_DOWN, false);
    setKey(SDLK_RIGHT, true);
    EXPECT_EQ(2, MSDL::toSmallCode(input->getAxis()));
}

TEST_F(InputTest, PadsOfOneInputAreOred) {
    MSDL::Input input;
    // With no pad attached there is nothing to OR, and the result is NONE.
    EXPECT_EQ(MSDL::NONE, input.getAxis());
    auto horizontal = std::make_unique<MSDL::ButtonAxisInput>();
    horizontal->addButtonInput(MSDL::RIGHT, std::make_unique<MSDL::KeyButtonInput>(SDLK_d));
    auto vertical = std::make_unique<MSDL::ButtonAxisInput>();
    vertical->addButtonInput(MSDL::DOWN, std::make_unique<MSDL::KeyButtonInput>(SDLK_s));
    input.addAxisInput(std::move(horizontal));
    input.addAxisInput(std::move(vertical));
    setKey(SDLK_d, true);
    setKey(SDLK_s, true);
    EXPECT_EQ(MSDL::DOWNRIGHT, input.getAxis());
    EXPECT_TRUE(input.isAnyPressed());
    // A direction counts for isAnyPressed but not for isAnyButtonPressed.
    EXPECT_FALSE(input.isAnyButtonPressed());
}

TEST_F(InputTest, ButtonsSharingANumberPressItWhileEitherIsHeld) {
    MSDL::Input input;
    input.addButtonInput(3, std::make_unique<MSDL::KeyButtonInput>(SDLK_x));
    input.addButtonInput(3, std::make_unique<MSDL::KeyButtonInput>(SDLK_ESCAPE));
    input.addButtonInput(0, std::make_unique<MSDL::KeyButtonInput>(SDLK_z));

    // Number 3 was bound twice yet has one entry, and bound buttons are listed even while
    // released.
    EXPECT_EQ((MSDL::ButtonMap{{0, false}, {3, false}}), input.getButtons());
    EXPECT_FALSE(input.isAnyButtonPressed());
    EXPECT_FALSE(input.isAnyPressed());
    setKey(SDLK_ESCAPE, true);
    EXPECT_TRUE(input.isPressed(3));
    // Escape is let go before x goes down, so each source is shown to press number 3 alone.
    setKey(SDLK_ESCAPE, false);
    setKey(SDLK_x, true);
    EXPECT_TRUE(input.isPressed(3));
    EXPECT_FALSE(input.isPressed(0));
    EXPECT_FALSE(input.isPressed(7)) << "a number nobody bound";
    EXPECT_EQ((MSDL::ButtonMap{{0, false}, {3, true}}), input.getButtons());
    EXPECT_TRUE(input.isAnyButtonPressed());
    EXPECT_TRUE(input.isAnyPressed());
}

TEST_F(InputTest, SnapshotKeepsWhatWasHeldWhenItWasTaken) {
    auto input = arrowInput();
    input->addButtonInput(0, std::make_unique<MSDL::KeyButtonInput>(SDLK_z));
    input->addButtonInput(1, std::make_unique<MSDL::KeyButtonInput>(SDLK_x));
    setKey(SDLK_z, true);
    setKey(SDLK_LEFT, true);
    MSDL::InputState snapshot(*input);
    // The keys change after the snapshot: z and left are let go and x goes down. The snapshot must
    // still show z and left held and x released.
    testinput::releaseAllKeys();
    setKey(SDLK_x, true);

    EXPECT_TRUE(snapshot.isPressed(0));
    EXPECT_FALSE(snapshot.isPressed(1));
    EXPECT_FALSE(snapshot.isPressed(4));
    EXPECT_EQ(MSDL::LEFT, snapshot.getAxis());
    EXPECT_EQ((MSDL::ButtonMap{{0, true}, {1, false}}), snapshot.getButtons());
    EXPECT_TRUE(snapshot.isAnyButtonPressed());
    // The live input does see the release, so the snapshot's answers above cannot come from
    // reading the keys again.
    EXPECT_FALSE(input->isPressed(0));

    // A snapshot of a snapshot is the same moment again.
    MSDL::InputState copy(snapshot);
    EXPECT_EQ(MSDL::LEFT, copy.getAxis());
    EXPECT_TRUE(copy.isPressed(0));
}

TEST_F(InputTest, SnapshotOfAnIdleInputShowsNothing) {
    auto input = arrowInput();
    input->addButtonInput(0, std::make_unique<MSDL::KeyButtonInput>(SDLK_z));
    MSDL::InputState snapshot(*input);
    EXPECT_FALSE(snapshot.isAnyPressed());
}

// The default getButtons of the base reports the numbers a subclass lists,
// which is what computer players rely on.
class ListedButtons : public MSDL::InputBase {
public:
    explicit ListedButtons(MSDL::Axis axis) : axis(axis) { buttonNumbers = {2, 0}; }
    MSDL::Axis getAxis() override { return axis; }
    bool isPressed(int button) override { return button == held; }
    MSDL::Axis axis;
    // Matches no listed number, so nothing is pressed until a test sets it.
    int held = -1;
};

TEST_F(InputTest, BaseReportsItsListedButtons) {
    ListedButtons input(MSDL::NONE);
    EXPECT_EQ((MSDL::ButtonMap{{0, false}, {2, false}}), input.getButtons());
    EXPECT_FALSE(input.isAnyPressed());
    input.held = 2;
    EXPECT_TRUE(input.isAnyButtonPressed());
    // isPressed(5) would now be true, but the base asks only about the numbers in buttonNumbers,
    // here 2 and 0.
    input.held = 5;
    EXPECT_FALSE(input.isAnyButtonPressed()) << "5 is not listed";
    input.axis = MSDL::UP;
    EXPECT_TRUE(input.isAnyPressed());
}

// One code lies past the end of SDL's key array and one before its start; both must read as
// released.
TEST_F(InputTest, KeyCodesBeyondSdlsTableAreNeverHeld) {
    MSDL::KeyButtonInput beyond(SDLK_LAST + 100);
    MSDL::KeyButtonInput negative(-1);
    EXPECT_FALSE(beyond.isPressed());
    EXPECT_FALSE(negative.isPressed());
}

// The bound is strict: a quarter of 32768 is 8192, which does not count, while 8193 does. Axis 0
// is horizontal and axis 1 vertical, with left and up negative, and a full push on the other axis
// must not count.
TEST_F(InputTest, JoystickAxisCountsBeyondAQuarterOfItsRange) {
    testinput::FakeJoystick stick;
    const struct {
        MSDL::Axis direction;
        int axis;
        int value;
        bool pressed;
    } cases[] = {
        {MSDL::RIGHT, 0, 8192, false}, {MSDL::RIGHT, 0, 8193, true},
        {MSDL::RIGHT, 0, 32767, true}, {MSDL::RIGHT, 1, 32767, false},
        {MSDL::LEFT, 0, -8192, false}, {MSDL::LEFT, 0, -8193, true},
        {MSDL::LEFT, 0, 8193, false},  {MSDL::UP, 1, -8192, false},
        {MSDL::UP, 1, -8193, true},    {MSDL::UP, 1, -32768, true},
        {MSDL::UP, 0, -32768, false},  {MSDL::DOWN, 1, 8192, false},
        {MSDL::DOWN, 1, 8193, true},   {MSDL::DOWN, 1, -8193, false},
    };
    for (const auto& c : cases) {
        stick.axes = {{0, 0}, {1, 0}};
        stick.axes[c.axis] = c.value;
        MSDL::JoystickAxisButtonInput source(&stick, c.direction);
        EXPECT_EQ(c.pressed, source.isPressed())
            << MSDL::axisName(c.direction) << " axis " << c.axis << " at " << c.value;
    }
}

// Only the first matching direction is tested. With axis 1 at -20000, UP | DOWN is taken as UP and
// is pressed; with axis 0 at -20000, LEFT | RIGHT is taken as RIGHT and is not. NONE and 16
// contain none of the four bits, so they are never pressed.
TEST_F(InputTest, JoystickAxisTestsRightLeftUpDownInThatOrder) {
    testinput::FakeJoystick stick;
    stick.axes = {{0, 0}, {1, -20000}};
    // UPRIGHT is tested as RIGHT only, so the stick held up does not press it.
    EXPECT_FALSE(MSDL::JoystickAxisButtonInput(&stick, MSDL::UPRIGHT).isPressed());
    EXPECT_TRUE(MSDL::JoystickAxisButtonInput(&stick, MSDL::UP | MSDL::DOWN).isPressed());
    stick.axes = {{0, -20000}, {1, 0}};
    EXPECT_TRUE(MSDL::JoystickAxisButtonInput(&stick, MSDL::LEFT | MSDL::UP).isPressed());
    EXPECT_FALSE(MSDL::JoystickAxisButtonInput(&stick, MSDL::LEFT | MSDL::RIGHT).isPressed());
    EXPECT_FALSE(MSDL::JoystickAxisButtonInput(&stick, MSDL::NONE).isPressed());
    EXPECT_FALSE(MSDL::JoystickAxisButtonInput(&stick, 16).isPressed());
}

TEST_F(InputTest, JoystickButtonIsHeldOnlyWhenSdlSaysExactlyOne) {
    testinput::FakeJoystick stick;
    MSDL::JoystickButtonInput source(&stick, 2);
    for (const auto& [state, pressed] : {std::pair{0, false}, {1, true}, {2, false}}) {
        // The source keeps a pointer to the stick, so it sees each new state without being
        // rebuilt.
        stick.buttons[2] = state;
        EXPECT_EQ(pressed, source.isPressed()) << state;
    }
}

// A pad takes one direction per source; a diagonal comes from two sources held together, as in the
// first test.
TEST_F(InputTest, PadRejectsACombinedDirection) {
    MSDL::ButtonAxisInput pad;
    EXPECT_THROW(pad.addButtonInput(MSDL::UPRIGHT, std::make_unique<MSDL::KeyButtonInput>(SDLK_a)),
                 MSDL::Error);
}

}  // namespace
