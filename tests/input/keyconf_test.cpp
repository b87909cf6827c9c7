#include "input/keyconf.h"

#include "fakes.h"
#include "util/error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using testinput::setKey;

class KeyConfTest : public testinput::InputTest {
protected:
    // The key file of a test, in this test program's scratch folder; named
    // after the test because ctest runs the cases side by side.
    std::string writeFile(const std::string& text) {
        const std::string name =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".conf";
        std::ofstream(name, std::ios::binary) << text;
        return name;
    }

    std::unique_ptr<MSDL::Input> load(const std::string& text) {
        return MSDL::loadKeyConfiguration(writeFile(text), &log);
    }

    std::ostringstream log;
};

// Whether the source made from word follows exactly the key code `code`.
void expectKey(const std::string& word, int code) {
    SCOPED_TRACE(word);
    std::unique_ptr<MSDL::ButtonInput> source = MSDL::generateButtonInputFromString(word);
    ASSERT_NE(nullptr, source);
    EXPECT_FALSE(source->isPressed());
    setKey(code, true);
    EXPECT_TRUE(source->isPressed());
    testinput::releaseAllKeys();
}

TEST_F(KeyConfTest, KeyNamesGiveSdlKeyCodes) {
    const std::pair<const char*, int> names[] = {
        {"KEY_tab", 9},        {"KEY_space", 32},    {"KEY_delete", 127},  {"KEY_return", 13},
        {"KEY_escape", 27},    {"KEY_up", 273},      {"KEY_down", 274},    {"KEY_left", 276},
        {"KEY_right", 275},    {"KEY_insert", 277},  {"KEY_rshift", 303},  {"KEY_ralt", 307},
        {"KEY_rctrl", 305},    {"KEY_lshift", 304},  {"KEY_lalt", 308},    {"KEY_lctrl", 306},
        {"KEY_f11", 292},      {"KEY_pageup", 280},  {"KEY_pagedown", 281},
        // A single character is its own code, so upper case is not the letter's key.
        {"KEY_z", 122},        {"KEY_Z", 90},        {"KEY_5", 53},        {"KEY__", 95},
        {"KEY_\xE9", 0xE9},
    };
    for (const auto& [word, code] : names)
        expectKey(word, code);
}

TEST_F(KeyConfTest, MalformedWordsThrowTheirTexts) {
    attachJoysticks({0});
    const std::pair<const char*, const char*> cases[] = {
        {"KEY_ESC", "ESC: unknown key"},
        {"KEY_UP", "UP: unknown key"},
        {"KEY_", ": unknown key"},
        {"KEY_Escape", "Escape: unknown key"},
        {"JOY_up", "up: unknown key"},
        {"JOY_12", "12: unknown key"},
        {"JOY_a", "a: unknown key"},
        {"JOY1_", ": unknown key"},
        {"ESCAPE", "generateButtonInputFromString: unknown string format"},
        {"key_up", "generateButtonInputFromString: unknown string format"},
        {"JOY3_0", "generateButtonInputFromString: unknown string format"},
        {"_up", "generateButtonInputFromString: unknown string format"},
    };
    for (const auto& [word, text] : cases) {
        try {
            MSDL::generateButtonInputFromString(word);
            ADD_FAILURE() << word << " gave no error";
        } catch (const MSDL::Error& e) {
            EXPECT_STREQ(text, e.what()) << word;
        }
    }
}

TEST_F(KeyConfTest, JoystickWordsPickJoystickAndSource) {
    testinput::FakeDriver& fake = attachJoysticks({0, 1});
    auto first = MSDL::generateButtonInputFromString("JOY_7");
    auto alsoFirst = MSDL::generateButtonInputFromString("JOY1_LEFT");
    auto second = MSDL::generateButtonInputFromString("JOY2_DOWN");
    fake.made[0]->buttons[7] = 1;
    fake.made[0]->axes = {{0, -9000}, {1, 0}};
    fake.made[1]->axes = {{0, 0}, {1, 9000}};
    EXPECT_TRUE(first->isPressed());
    EXPECT_TRUE(alsoFirst->isPressed());
    EXPECT_TRUE(second->isPressed());
    fake.made[1]->axes[1] = 0;
    EXPECT_FALSE(second->isPressed());
    EXPECT_TRUE(alsoFirst->isPressed()) << "joystick 1 moved, not 0";
}

TEST_F(KeyConfTest, AbsentJoystickWordsAreSkippedSilently) {
    attachJoysticks({});
    // Even a misspelt rest is not looked at when the joystick is missing.
    for (const char* word : {"JOY_UP", "JOY_0", "JOY2_LEFT", "JOY_nonsense"})
        EXPECT_EQ(nullptr, MSDL::generateButtonInputFromString(word)) << word;

    auto input = load("UP_AXIS = KEY_up KEY_k JOY_UP\nBUTTON_1 = JOY_0 KEY_z\n");
    EXPECT_EQ("", log.str());
    setKey(SDLK_k, true);
    EXPECT_EQ(MSDL::UP, input->getAxis());
    setKey(SDLK_k, false);
    setKey(SDLK_UP, true);
    EXPECT_EQ(MSDL::UP, input->getAxis());
    setKey(SDLK_z, true);
    EXPECT_TRUE(input->isPressed(0));
}

TEST_F(KeyConfTest, EveryKeyBindsItsDirectionOrButton) {
    attachJoysticks({});
    auto input = load(
        "UP_AXIS = KEY_w\nRIGHT_AXIS = KEY_d\nDOWN_AXIS = KEY_s\nLEFT_AXIS = KEY_a\n"
        "BUTTON_1 = KEY_1\nBUTTON_2 = KEY_2\nBUTTON_3 = KEY_3\nBUTTON_4 = KEY_4\n"
        "BUTTON_5 = KEY_5\nBUTTON_6 = KEY_6\nup_axis = KEY_7\n");
    const std::pair<int, MSDL::Axis> pad[] = {
        {SDLK_w, MSDL::UP}, {SDLK_d, MSDL::RIGHT}, {SDLK_s, MSDL::DOWN}, {SDLK_a, MSDL::LEFT}};
    for (const auto& [key, axis] : pad) {
        setKey(key, true);
        EXPECT_EQ(axis, input->getAxis()) << MSDL::axisName(axis);
        setKey(key, false);
    }
    EXPECT_EQ((MSDL::ButtonMap{{0, false}, {1, false}, {2, false}, {3, false}, {4, false}}),
              input->getButtons());
    for (int button = 0; button < 5; ++button) {
        setKey(SDLK_1 + button, true);
        for (const auto& [number, pressed] : input->getButtons())
            EXPECT_EQ(number == button, pressed) << "key " << button + 1 << ", button " << number;
        setKey(SDLK_1 + button, false);
    }
    setKey(SDLK_6, true);
    setKey(SDLK_7, true);
    EXPECT_FALSE(input->isAnyPressed()) << "unknown keys bind nothing";
}

TEST_F(KeyConfTest, EndIsButtonThreeAsWell) {
    attachJoysticks({});
    auto input = load("BUTTON_4 = KEY_x\nEND = KEY_escape\n");
    EXPECT_EQ((MSDL::ButtonMap{{3, false}}), input->getButtons());
    setKey(SDLK_ESCAPE, true);
    EXPECT_TRUE(input->isPressed(3));
    setKey(SDLK_ESCAPE, false);
    setKey(SDLK_x, true);
    EXPECT_TRUE(input->isPressed(3));
}

TEST_F(KeyConfTest, RunsOfBlanksBetweenWordsDoNotMatter) {
    attachJoysticks({});
    auto input = load("BUTTON_1 =   KEY_z \t  KEY_space   \r\n");
    setKey(SDLK_SPACE, true);
    EXPECT_TRUE(input->isPressed(0));
    setKey(SDLK_SPACE, false);
    setKey(SDLK_z, true);
    EXPECT_TRUE(input->isPressed(0));
}

TEST_F(KeyConfTest, MalformedWordInTheFileStopsTheLoad) {
    attachJoysticks({});
    try {
        load("BUTTON_1 = KEY_z\nBUTTON_3 = ESCAPE\n");
        FAIL() << "no error";
    } catch (const MSDL::Error& e) {
        EXPECT_STREQ("generateButtonInputFromString: unknown string format", e.what());
    }
}

TEST_F(KeyConfTest, MissingFileGivesAnUnboundInputAndOneLine) {
    std::filesystem::remove("absent.conf");
    auto input = MSDL::loadKeyConfiguration("absent.conf", &log);
    EXPECT_EQ("absent.conf: file not found in generateConfMap\n", log.str());
    EXPECT_TRUE(input->getButtons().empty());
    for (int key : {SDLK_UP, SDLK_z, SDLK_ESCAPE})
        setKey(key, true);
    EXPECT_FALSE(input->isAnyPressed());
}

// The file the game ships with, and what each of its bindings does.
TEST_F(KeyConfTest, ShippedFileBindsArrowsStickAndFiveButtons) {
    testinput::FakeDriver& fake = attachJoysticks({0});
    auto input = MSDL::loadKeyConfiguration(TORVEX_SOURCE_DIR "/gamedata/tree/save/key.conf", &log);
    EXPECT_EQ("", log.str());
    testinput::FakeJoystick& stick = *fake.made.at(0);
    stick.axes = {{0, 0}, {1, 0}};
    EXPECT_EQ((MSDL::ButtonMap{{0, false}, {1, false}, {2, false}, {3, false}, {4, false}}),
              input->getButtons());

    const std::pair<int, MSDL::Axis> arrows[] = {{SDLK_UP, MSDL::UP},
                                                 {SDLK_DOWN, MSDL::DOWN},
                                                 {SDLK_LEFT, MSDL::LEFT},
                                                 {SDLK_RIGHT, MSDL::RIGHT}};
    for (const auto& [key, axis] : arrows) {
        setKey(key, true);
        EXPECT_EQ(axis, input->getAxis()) << MSDL::axisName(axis);
        EXPECT_FALSE(input->isAnyButtonPressed());
        setKey(key, false);
    }
    const struct {
        int horizontal, vertical;
        MSDL::Axis axis;
    } stickCases[] = {{0, -30000, MSDL::UP},     {0, 30000, MSDL::DOWN},
                      {-30000, 0, MSDL::LEFT},   {30000, 0, MSDL::RIGHT},
                      {30000, -30000, MSDL::UPRIGHT}, {8192, -8192, MSDL::NONE}};
    for (const auto& c : stickCases) {
        stick.axes = {{0, c.horizontal}, {1, c.vertical}};
        EXPECT_EQ(c.axis, input->getAxis()) << c.horizontal << ", " << c.vertical;
    }
    stick.axes = {{0, 0}, {1, 0}};

    const std::pair<int, int> keys[] = {{SDLK_z, 0},      {SDLK_x, 1},        {SDLK_ESCAPE, 2},
                                        {SDLK_PAGEUP, 3}, {SDLK_PAGEDOWN, 4}};
    for (const auto& [key, button] : keys) {
        setKey(key, true);
        for (const auto& [number, pressed] : input->getButtons())
            EXPECT_EQ(number == button, pressed) << "key " << key << ", button " << number;
        EXPECT_EQ(MSDL::NONE, input->getAxis());
        setKey(key, false);
    }
    stick.buttons[0] = 1;
    EXPECT_TRUE(input->isPressed(0));
    EXPECT_FALSE(input->isPressed(1));
}

}  // namespace
