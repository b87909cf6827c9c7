#include "input/keyconf.h"

#include "input/joystick.h"
#include "util/confmap.h"
#include "util/error.h"

#include <SDL.h>

#include <iostream>
#include <sstream>
#include <utility>
#include <vector>

namespace MSDL {

namespace {

constexpr std::pair<const char*, int> keyNames[] = {
    {"tab", SDLK_TAB},       {"space", SDLK_SPACE},       {"delete", SDLK_DELETE},
    {"return", SDLK_RETURN}, {"escape", SDLK_ESCAPE},     {"up", SDLK_UP},
    {"down", SDLK_DOWN},     {"left", SDLK_LEFT},         {"right", SDLK_RIGHT},
    {"insert", SDLK_INSERT}, {"rshift", SDLK_RSHIFT},     {"ralt", SDLK_RALT},
    {"rctrl", SDLK_RCTRL},   {"lshift", SDLK_LSHIFT},     {"lalt", SDLK_LALT},
    {"lctrl", SDLK_LCTRL},   {"f11", SDLK_F11},           {"pageup", SDLK_PAGEUP},
    {"pagedown", SDLK_PAGEDOWN},
};

constexpr std::pair<const char*, Axis> joystickDirections[] = {
    {"UP", UP}, {"RIGHT", RIGHT}, {"DOWN", DOWN}, {"LEFT", LEFT}};

// The pad's keys in the order their sources are added.
constexpr std::pair<const char*, Axis> padKeys[] = {
    {"UP_AXIS", UP}, {"RIGHT_AXIS", RIGHT}, {"DOWN_AXIS", DOWN}, {"LEFT_AXIS", LEFT}};

// "END" is an older name of button 3, not a sixth button.
constexpr std::pair<const char*, int> buttonKeys[] = {
    {"BUTTON_1", 0}, {"BUTTON_2", 1}, {"BUTTON_3", 2}, {"BUTTON_4", 3}, {"BUTTON_5", 4}, {"END", 3}};

[[noreturn]] void unknownKey(const std::string& rest) {
    throw Error(rest + ": unknown key");
}

// A single character is its own code; the byte is read unsigned so that a
// Shift-JIS byte never becomes a negative index.
std::unique_ptr<ButtonInput> keySource(const std::string& rest) {
    if (rest.size() == 1)
        return std::make_unique<KeyButtonInput>(static_cast<unsigned char>(rest[0]));
    for (const auto& [name, code] : keyNames)
        if (rest == name)
            return std::make_unique<KeyButtonInput>(code);
    unknownKey(rest);
}

std::unique_ptr<ButtonInput> joystickSource(JoystickMgr& joysticks, int number, const std::string& rest) {
    Joystick* joystick = joysticks.getJoystick(number);
    if (joystick == nullptr)
        return nullptr;
    if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9')
        return std::make_unique<JoystickButtonInput>(joystick, rest[0] - '0');
    for (const auto& [name, direction] : joystickDirections)
        if (rest == name)
            return std::make_unique<JoystickAxisButtonInput>(joystick, direction);
    unknownKey(rest);
}

// What the game ships in "save/key.conf", for whatever a player's file
// leaves without a key: a game nobody can steer ends only by closing its
// window.
constexpr std::pair<const char*, const char*> shippedKeys[] = {
    {"UP_AXIS", "KEY_up JOY_UP"},       {"DOWN_AXIS", "KEY_down JOY_DOWN"},
    {"LEFT_AXIS", "KEY_left JOY_LEFT"}, {"RIGHT_AXIS", "KEY_right JOY_RIGHT"},
    {"BUTTON_1", "KEY_z JOY_0"},        {"BUTTON_2", "KEY_x"},
    {"BUTTON_3", "KEY_escape"},         {"BUTTON_4", "KEY_pageup"},
    {"BUTTON_5", "KEY_pagedown"},
};

// The sources the words of text make; words for absent joysticks give
// nothing. A malformed word throws, its text led by where names where it
// stands.
std::vector<std::unique_ptr<ButtonInput>> sourcesOf(const std::string& text, const std::string& where,
                                                    JoystickMgr& joysticks) {
    std::vector<std::unique_ptr<ButtonInput>> sources;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        std::unique_ptr<ButtonInput> source;
        try {
            source = generateButtonInputFromString(word, joysticks);
        } catch (const Error& e) {
            throw Error(where + e.what());
        }
        if (source != nullptr)
            sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace

ConfMap shippedKeyConfiguration() {
    ConfMap map;
    for (const auto& [key, words] : shippedKeys)
        map[key] = words;
    return map;
}

std::unique_ptr<ButtonInput> generateButtonInputFromString(const std::string& word, JoystickMgr& joysticks) {
    const std::size_t underscore = word.find('_');
    const std::string prefix = underscore == std::string::npos ? "" : word.substr(0, underscore + 1);
    const std::string rest = underscore == std::string::npos ? word : word.substr(underscore + 1);
    if (prefix == "KEY_")
        return keySource(rest);
    if (prefix == "JOY_" || prefix == "JOY1_")
        return joystickSource(joysticks, 0, rest);
    if (prefix == "JOY2_")
        return joystickSource(joysticks, 1, rest);
    throw Error("generateButtonInputFromString: unknown string format");
}

std::unique_ptr<Input> loadKeyConfiguration(const std::string& fileName, JoystickMgr& joysticks, std::ostream* log) {
    std::ostream& out = log != nullptr ? *log : std::cerr;
    const ConfMapFile file = readConfMapFile(fileName);
    if (file.unreadCount > 0)
        out << unreadLinesWarning(fileName, file) << std::endl;
    const ConfMap shipped = shippedKeyConfiguration();
    // What the file binds to one direction or button, or the shipped keys
    // when it binds nothing there; those are named in the one warning.
    std::vector<std::string> fallbacks;
    auto sources = [&](std::initializer_list<const char*> keys) {
        std::vector<std::unique_ptr<ButtonInput>> made;
        for (const char* key : keys)
            if (const auto found = file.entries.find(key); found != file.entries.end())
                for (auto& source :
                     sourcesOf(found->second, fileName + ": line " + std::to_string(file.lineOf.at(key)) + ": ",
                               joysticks))
                    made.push_back(std::move(source));
        if (made.empty()) {
            fallbacks.push_back(*keys.begin());
            made = sourcesOf(shipped.at(*keys.begin()), "", joysticks);
        }
        return made;
    };

    auto input = std::make_unique<Input>();
    auto pad = std::make_unique<ButtonAxisInput>();
    for (const auto& [key, direction] : padKeys)
        for (auto& source : sources({key}))
            pad->addButtonInput(direction, std::move(source));
    input->addAxisInput(std::move(pad));
    for (const auto& [key, button] : buttonKeys) {
        if (std::string(key) == "END")
            continue;  // read with BUTTON_4, whose button it binds
        for (auto& source : button == 3 ? sources({key, "END"}) : sources({key}))
            input->addButtonInput(button, std::move(source));
    }

    if (!file.opened) {
        out << "warn: " << fileName << ": cannot be read (" << file.whyNot << "); the shipped keys are used"
            << std::endl;
    } else if (!fallbacks.empty()) {
        std::string names;
        for (const std::string& name : fallbacks)
            names += (names.empty() ? "" : ", ") + name;
        out << "warn: " << fileName << ": no key for " << names << "; the shipped keys are used for "
            << (fallbacks.size() > 1 ? "them" : "it") << std::endl;
    }
    return input;
}

}  // namespace MSDL
