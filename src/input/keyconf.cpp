#include "input/keyconf.h"

#include "input/joystick.h"
#include "util/confmap.h"
#include "util/error.h"

#include <SDL.h>

#include <iostream>
#include <sstream>
#include <utility>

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

std::unique_ptr<ButtonInput> joystickSource(int number, const std::string& rest) {
    Joystick* joystick = JoystickMgr::instance()->getJoystick(number);
    if (joystick == nullptr)
        return nullptr;
    if (rest.size() == 1 && rest[0] >= '0' && rest[0] <= '9')
        return std::make_unique<JoystickButtonInput>(joystick, rest[0] - '0');
    for (const auto& [name, direction] : joystickDirections)
        if (rest == name)
            return std::make_unique<JoystickAxisButtonInput>(joystick, direction);
    unknownKey(rest);
}

// Every word of the key's value, made into sources; words for absent
// joysticks give nothing.
template <class Bind>
void bindWords(const ConfMap& map, const char* key, Bind bind) {
    const auto found = map.find(key);
    if (found == map.end())
        return;
    std::istringstream words(found->second);
    std::string word;
    while (words >> word)
        if (std::unique_ptr<ButtonInput> source = generateButtonInputFromString(word))
            bind(std::move(source));
}

}  // namespace

std::unique_ptr<ButtonInput> generateButtonInputFromString(const std::string& word) {
    const std::size_t underscore = word.find('_');
    const std::string prefix = underscore == std::string::npos ? "" : word.substr(0, underscore + 1);
    const std::string rest = underscore == std::string::npos ? word : word.substr(underscore + 1);
    if (prefix == "KEY_")
        return keySource(rest);
    if (prefix == "JOY_" || prefix == "JOY1_")
        return joystickSource(0, rest);
    if (prefix == "JOY2_")
        return joystickSource(1, rest);
    throw Error("generateButtonInputFromString: unknown string format");
}

std::unique_ptr<Input> loadKeyConfiguration(const std::string& fileName, std::ostream* log) {
    auto input = std::make_unique<Input>();
    ConfMap map;
    generateConfMap(log != nullptr ? log : &std::cerr, fileName, map);

    auto pad = std::make_unique<ButtonAxisInput>();
    for (const auto& [key, direction] : padKeys)
        bindWords(map, key, [&, direction = direction](std::unique_ptr<ButtonInput> source) {
            pad->addButtonInput(direction, std::move(source));
        });
    input->addAxisInput(std::move(pad));

    for (const auto& [key, button] : buttonKeys)
        bindWords(map, key, [&, button = button](std::unique_ptr<ButtonInput> source) {
            input->addButtonInput(button, std::move(source));
        });
    return input;
}

}  // namespace MSDL
