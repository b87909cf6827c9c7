/*
 * Checks how a key file turns into a working Input. Words such as KEY_z or JOY2_DOWN become button
 * sources, the loader gathers the sources under an axis or a button, and names left without a
 * source get the shipped keys and a warning. The tests write a small file, load it, then change
 * the faked key and stick state and ask the Input again, since a source answers from the state at
 * the time of the call. Joysticks have to be attached before a word is turned into a source,
 * because a word for a missing stick yields none.
 */
#include "input/keyconf.h"

#include "fakes.h"
#include "util/error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
        // Binary mode keeps the bytes as given, which the tests with \r\n and with a NUL rely on.
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a load reads it.
        std::ofstream(name, std::ios::binary) << text;
        return name;
    }

    // Sources made here belong to the manager that joysticks() returns, so attachJoysticks has to
    // come first in a test that cares which sticks exist.
    std::unique_ptr<MSDL::Input> load(const std::string& text) {
        return MSDL::loadKeyConfiguration(writeFile(text), joysticks(), &log);
    }

    // Takes the loader's warnings, apart from joystickLog, where the manager reports. It keeps
    // growing over several loads, so a test that loads twice empties it in between.
    std::ostringstream log;
};

// Whether the source made from word follows exactly the key code `code`.
void expectKey(const std::string& word, int code, MSDL::JoystickMgr& joysticks) {
    SCOPED_TRACE(word);
    std::unique_ptr<MSDL::ButtonInput> source = MSDL::generateButtonInputFromString(word, joysticks);
    ASSERT_NE(nullptr, source);
    // Asked before the key goes down, so that a source stuck at pressed fails here instead of
    // passing the check below.
    EXPECT_FALSE(source->isPressed());
    setKey(code, true);
    EXPECT_TRUE(source->isPressed());
    // Leaves no key held for the next word, whose first check expects an idle keyboard.
    testinput::releaseAllKeys();
}

// Named keys map to the SDL codes written out as numbers here, so a change in the name table shows
// up. A one-character name is its own byte value: KEY__ drops the prefix KEY_ and leaves an
// underscore, 95. The byte 0xE9 has to come out as 233; read through a signed char it would be
// -23.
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
        expectKey(word, code, joysticks());
}

TEST_F(KeyConfTest, MalformedWordsThrowTheirTexts) {
    // Joystick 0 has to be present, or the JOY_ words would give a null source before their rest
    // is read, and no error. The button number is a single digit, so JOY_12 is an unknown key, and
    // the prefix and the names are matched by exact case.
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
            MSDL::generateButtonInputFromString(word, joysticks());
            // Reached if no exception came; without it a word that is wrongly accepted would pass
            // the test unnoticed.
            ADD_FAILURE() << word << " gave no error";
        } catch (const MSDL::Error& e) {
            EXPECT_STREQ(text, e.what()) << word;
        }
    }
}

TEST_F(KeyConfTest, JoystickWordsPickJoystickAndSource) {
    testinput::FakeDriver& fake = attachJoysticks({0, 1});
    // JOY_ and JOY1_ both mean device 0 and JOY2_ means device 1: the number in the word counts
    // from one, the driver's from zero.
    auto first = MSDL::generateButtonInputFromString("JOY_7", joysticks());
    auto alsoFirst = MSDL::generateButtonInputFromString("JOY1_LEFT", joysticks());
    auto second = MSDL::generateButtonInputFromString("JOY2_DOWN", joysticks());
    fake.made[0]->buttons[7] = 1;
    // Axis 0 is horizontal with left negative, axis 1 vertical with down positive. A deflection of
    // 9000 is enough to count as pressed.
    fake.made[0]->axes = {{0, -9000}, {1, 0}};
    fake.made[1]->axes = {{0, 0}, {1, 9000}};
    EXPECT_TRUE(first->isPressed());
    EXPECT_TRUE(alsoFirst->isPressed());
    EXPECT_TRUE(second->isPressed());
    // Centring device 1 has to release the JOY2_ source alone; device 0 is still held left.
    fake.made[1]->axes[1] = 0;
    EXPECT_FALSE(second->isPressed());
    EXPECT_TRUE(alsoFirst->isPressed()) << "joystick 1 moved, not 0";
}

// A key configuration reads the devices of the manager it was made with,
// whatever another manager beside it holds.
TEST_F(KeyConfTest, JoystickWordsFollowTheManagerTheyWereMadeWith) {
    testinput::FakeDriver& mine = attachJoysticks({0});
    auto otherDriver = std::make_unique<testinput::FakeDriver>(std::set<int>{});
    std::ostringstream otherLog;
    MSDL::JoystickMgr other(std::move(otherDriver), &otherLog);
    // The same word gives no source from the manager without devices and a live one from the
    // manager that has joystick 0, so the manager passed in decides, not some shared state.
    EXPECT_EQ(nullptr, MSDL::generateButtonInputFromString("JOY_3", other));
    auto button = MSDL::generateButtonInputFromString("JOY_3", joysticks());
    ASSERT_NE(nullptr, button);
    mine.made[0]->buttons[3] = 1;
    EXPECT_TRUE(button->isPressed());

    // The same holds for a whole file: load() hands over the fixture's manager, and the bound
    // button follows that manager's device while the other manager is still alive.
    auto input = load("BUTTON_1 = JOY_0\n");
    mine.made[0]->buttons[0] = 1;
    EXPECT_TRUE(input->isPressed(0));
}

TEST_F(KeyConfTest, AbsentJoystickWordsAreSkippedSilently) {
    attachJoysticks({});
    // Even a misspelt rest is not looked at when the joystick is missing.
    for (const char* word : {"JOY_UP", "JOY_0", "JOY2_LEFT", "JOY_nonsense"})
        EXPECT_EQ(nullptr, MSDL::generateButtonInputFromString(word, joysticks())) << word;

    // Each line mixes a word for the missing stick with key words. The null source is dropped and
    // the others still bind, so neither name counts as unbound.
    auto input = load("UP_AXIS = KEY_up KEY_k JOY_UP\nBUTTON_1 = JOY_0 KEY_z\n");
    // Only what the file leaves unbound is named.
    EXPECT_EQ(std::string::npos, log.str().find("UP_AXIS")) << log.str();
    EXPECT_EQ(std::string::npos, log.str().find("BUTTON_1")) << log.str();
    // Two keys on one axis work independently: k is pressed and released before the arrow is
    // tried, so each has to move the axis by itself.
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
    // BUTTON_6 and the lower-case up_axis are deliberate strangers: there are five buttons, and
    // names are matched by exact case. The file still loads, and the two lines bind nothing.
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
    // Buttons are numbered from zero, so BUTTON_1 in the file is number 0 here, and the map lists
    // a button even while it is not pressed.
    EXPECT_EQ((MSDL::ButtonMap{{0, false}, {1, false}, {2, false}, {3, false}, {4, false}}),
              input->getButtons());
    for (int button = 0; button < 5; ++button) {
        // The digit keys have consecutive codes, so button 2 is tested with SDLK_1 + 2, the 3 key,
        // which the file gives to BUTTON_3. Of the five buttons, exactly that one may read as
        // pressed.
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
    // BUTTON_4 and END feed the same button, number 3. Escape and x are pressed one after the
    // other, so a name that replaced the other's binding instead of adding to it would fail.
    auto input = load("BUTTON_4 = KEY_x\nEND = KEY_escape\n");
    EXPECT_EQ(5u, input->getButtons().size()) << "a sixth button";
    setKey(SDLK_ESCAPE, true);
    EXPECT_TRUE(input->isPressed(3));
    setKey(SDLK_ESCAPE, false);
    setKey(SDLK_x, true);
    EXPECT_TRUE(input->isPressed(3));
    setKey(SDLK_x, false);
    // END alone binds button 3, so the shipped keys stand in only for the others.
    log.str("");
    auto endOnly = load("END = KEY_q\n");
    EXPECT_EQ(std::string::npos, log.str().find("BUTTON_4")) << log.str();
    // Page up is the shipped key of button 3. It must stay dead here, because the fallback works
    // by button and END has already given this one a key.
    setKey(SDLK_PAGEUP, true);
    EXPECT_FALSE(endOnly->isPressed(3));
}

TEST_F(KeyConfTest, RunsOfBlanksBetweenWordsDoNotMatter) {
    attachJoysticks({});
    // Spaces, a tab and the carriage return all separate words. If the \r stuck to the last word,
    // its name would be no known key and the load would throw.
    auto input = load("BUTTON_1 =   KEY_z \t  KEY_space   \r\n");
    setKey(SDLK_SPACE, true);
    EXPECT_TRUE(input->isPressed(0));
    setKey(SDLK_SPACE, false);
    setKey(SDLK_z, true);
    EXPECT_TRUE(input->isPressed(0));
}

// The player is told which file and which line to mend; a NUL in a line
// is that line's fault, not a word cut short where the text is shown.
TEST_F(KeyConfTest, MalformedWordInTheFileStopsTheLoadNamingFileAndLine) {
    attachJoysticks({});
    // Has to be built the same way as in writeFile, since the messages begin with this name.
    const std::string file = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".conf";
    const std::pair<const char*, std::string> cases[] = {
        {"BUTTON_1 = KEY_z\n# the cancel key\nBUTTON_3 = ESCAPE\n",
         file + ": line 3: generateButtonInputFromString: unknown string format"},
        {"UP_AXIS = KEY_up KEY_zz\n", file + ": line 1: zz: unknown key"},
        {"UP_AXIS = KEY_up\nUP_AXIS = KEY_esc\n", file + ": line 2: esc: unknown key"},
    };
    for (const auto& [text, message] : cases) {
        try {
            load(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const MSDL::Error& e) {
            EXPECT_EQ(message, e.what());
        }
    }
    log.str("");
    auto input = load(std::string("UP_AXIS = KEY_w\nBUTTON_1 = KEY_z\0zz\nBUTTON_2 = KEY_x\n", 46));
    EXPECT_EQ(0u, log.str().find("warn: " + file + ": line 2 skipped")) << log.str();
    // UP_AXIS is not in the list, because the line before the skipped one was kept. BUTTON_1 is,
    // because its only line was skipped.
    EXPECT_NE(std::string::npos, log.str().find("no key for RIGHT_AXIS, DOWN_AXIS, LEFT_AXIS, BUTTON_1, ")) << log.str();
    setKey(SDLK_z, true);
    EXPECT_TRUE(input->isPressed(0)) << "the shipped z stands in for the line that did not read";
}

// A file that binds nothing leaves nobody able to steer or leave a menu:
// whatever it does not bind gets the shipped keys, said in one line.
TEST_F(KeyConfTest, WhatTheFileDoesNotBindGetsTheShippedKeys) {
    attachJoysticks({});
    // A file left by an earlier run would turn the missing case into a different one. The folder
    // below needs no such care, as create_directory accepts one that is already there.
    std::filesystem::remove("absent.conf");
    std::filesystem::create_directory("a-folder.conf");
    // Each case keeps its load as a function, so that it runs inside the loop after the log is
    // emptied and not while the table is built. The warning is the part after the file name.
    const struct {
        const char* name;
        std::function<std::unique_ptr<MSDL::Input>()> load;
        std::string warning;
    } cases[] = {
        {"empty", [&] { return load(""); },
         ": no key for UP_AXIS, RIGHT_AXIS, DOWN_AXIS, LEFT_AXIS, BUTTON_1, BUTTON_2, BUTTON_3, BUTTON_4, BUTTON_5; "
         "the shipped keys are used for them\n"},
        {"comments and unknown keys only", [&] { return load("# nothing\nJUMP = KEY_j\nUP_AXIS =\n"); },
         ": no key for UP_AXIS, RIGHT_AXIS, DOWN_AXIS, LEFT_AXIS, BUTTON_1, BUTTON_2, BUTTON_3, BUTTON_4, BUTTON_5; "
         "the shipped keys are used for them\n"},
        {"missing", [&] { return MSDL::loadKeyConfiguration("absent.conf", joysticks(), &log); },
         ": cannot be read (No such file or directory); the shipped keys are used\n"},
        {"a folder", [&] { return MSDL::loadKeyConfiguration("a-folder.conf", joysticks(), &log); },
         ": cannot be read (the file is a folder); the shipped keys are used\n"},
        {"only an absent joystick for down",
         [&] {
             // JOY_DOWN finds no stick and gives no source, so DOWN_AXIS counts as unbound
             // although its line is well formed. A single missing name also turns the wording from
             // "them" to "it".
             return load("UP_AXIS = KEY_up\nRIGHT_AXIS = KEY_right\nDOWN_AXIS = JOY_DOWN\nLEFT_AXIS = KEY_left\n"
                         "BUTTON_1 = KEY_z\nBUTTON_2 = KEY_x\nBUTTON_3 = KEY_escape\nBUTTON_4 = KEY_pageup\n"
                         "BUTTON_5 = KEY_pagedown\n");
         },
         ": no key for DOWN_AXIS; the shipped keys are used for it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.str("");
        auto input = c.load();
        const std::string warning = log.str();
        EXPECT_EQ(0u, warning.find("warn: ")) << warning;
        EXPECT_NE(std::string::npos, warning.find(c.warning)) << warning;
        // One newline means one warning, however many names it lists.
        EXPECT_EQ(1, std::count(warning.begin(), warning.end(), '\n')) << warning;
        // Whatever the cause, the result has to play the same: arrows steer and the five buttons
        // answer, whether a key came from the file or from the fallback.
        const std::pair<int, MSDL::Axis> arrows[] = {
            {SDLK_UP, MSDL::UP}, {SDLK_DOWN, MSDL::DOWN}, {SDLK_LEFT, MSDL::LEFT}, {SDLK_RIGHT, MSDL::RIGHT}};
        for (const auto& [key, axis] : arrows) {
            setKey(key, true);
            EXPECT_EQ(axis, input->getAxis()) << MSDL::axisName(axis);
            setKey(key, false);
        }
        const std::pair<int, int> keys[] = {
            {SDLK_z, 0}, {SDLK_x, 1}, {SDLK_ESCAPE, 2}, {SDLK_PAGEUP, 3}, {SDLK_PAGEDOWN, 4}};
        for (const auto& [key, button] : keys) {
            setKey(key, true);
            EXPECT_TRUE(input->isPressed(button)) << "button " << button;
            setKey(key, false);
        }
    }
}

// The keys that stand in are the ones the game ships in its file.
TEST_F(KeyConfTest, TheStandInKeysAreTheShippedFilesBindings) {
    // Reads the shipped file with the plain parser and compares it with the built-in table. A
    // change to one has to be made in the other as well, or the fallback would differ from the
    // file.
    ConfMap shipped;
    generateConfMap(&log, TORVEX_SOURCE_DIR "/gamedata/tree/save/key.conf", shipped);
    EXPECT_EQ(shipped, MSDL::shippedKeyConfiguration());
}

// The file the game ships with, and what each of its bindings does.
TEST_F(KeyConfTest, ShippedFileBindsArrowsStickAndFiveButtons) {
    // With joystick 0 attached, the joystick words in the file give live sources, which the stick
    // checks below need.
    testinput::FakeDriver& fake = attachJoysticks({0});
    auto input = MSDL::loadKeyConfiguration(TORVEX_SOURCE_DIR "/gamedata/tree/save/key.conf", joysticks(), &log);
    // An empty log shows that the file binds all the axes and buttons itself, with no fallback.
    EXPECT_EQ("", log.str());
    // at() throws if device 0 was never opened, where [] could hand back something that is no
    // joystick.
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
    // Up is negative on the vertical axis, and both axes together give a diagonal. The last case
    // stays at rest: 8192 on either axis is not yet a deflection, while the 9000 used in an
    // earlier test is.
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
    // Centred again, because the key loop below expects getAxis to be NONE while buttons are
    // pressed.
    stick.axes = {{0, 0}, {1, 0}};

    const std::pair<int, int> keys[] = {{SDLK_z, 0},      {SDLK_x, 1},        {SDLK_ESCAPE, 2},
                                        {SDLK_PAGEUP, 3}, {SDLK_PAGEDOWN, 4}};
    for (const auto& [key, button] : keys) {
        setKey(key, true);
        // Walks the whole map, so that a key which also triggers a second button is caught.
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
