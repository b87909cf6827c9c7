/*
 * Holds the table of settings and judges texts against it, so that a bad value is replaced by its
 * default. The first word of a setting's choices (RANGE, ENUM or DIR) tells how the words after it
 * are read, except that a size takes its choices as bounds. readSetting finds the key in the
 * caller's map, has settingValueProblem judge the text and on a problem calls dropSetting, which
 * warns and erases the entry. A problem is the tail of a sentence that the warning puts after the
 * key and value; nullopt means the value is accepted.
 */
#include "util/settingtable.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <ostream>

#include "util/regularfile.h"

namespace {

// The order is that of "save/conf", which sorts its keys.
const std::vector<Setting> kTable = {
    {"bullet", SettingKind::Unsigned, "0", "", NoPage},
    {"bullet_density", SettingKind::Number, "100", "RANGE 10 100 10", PatternPage, true},
    {"cpu_influence", SettingKind::Text, "中", "ENUM 弱 中 強", ConfigPage},
    {"enemy_num", SettingKind::Number, "1", "RANGE 1 5 1", PatternPage, true},
    {"english", SettingKind::Flag, "off", "ENUM off on", ConfigPage},
    {"fix_large", SettingKind::Flag, "off", "ENUM off on", ConfigPage},
    {"fps", SettingKind::Number, "60", "RANGE 30 120 10", ConfigPage},
    {"full_screen", SettingKind::Flag, "off", "ENUM off on", ConfigPage},
    {"group", SettingKind::Text, "", "", NoPage},
    {"level", SettingKind::Number, "50", "RANGE 0 100 10", ConfigPage | PatternPage, true},
    {"mini_display", SettingKind::Size, "300x400", "ENUM 300x400 450x600 600x800", ConfigPage},
    {"mode", SettingKind::Unsigned, "0", "RANGE 0 6 1", NoPage},
    {"name", SettingKind::Text, "", "", NoPage},
    {"normal_display", SettingKind::Size, "600x450", "ENUM 600x450 800x600 1024x768 1200x900", ConfigPage},
    {"player_input", SettingKind::Text, "human", "ENUM human cpu model", ConfigPage | PatternPage, true,
     "ENUM human cpu"},
    {"player_size", SettingKind::Real, "2", "RANGE 0.5 4 0.5", PatternPage, true},
    {"player_speed", SettingKind::Number, "110", "RANGE 50 200 10", ConfigPage},
    {"player_speed2", SettingKind::Number, "55", "RANGE 20 100 5", ConfigPage},
    {"preload_shots", SettingKind::Flag, "off", "ENUM off on", ConfigPage},
    {"replay_num", SettingKind::Text, "", "", NoPage},
    {"skin", SettingKind::Text, "default", "DIR bmp", ConfigPage},
    {"sp", SettingKind::Flag, "off", "ENUM off on", PatternPage},
    {"speed", SettingKind::Real, "100", "RANGE 50 200 10", PatternPage, true},
    {"string_dimmed", SettingKind::Flag, "on", "ENUM off on", ConfigPage},
};

// The whole text must convert: "", "12abc" and a number too large for T are refused. out is
// assigned only after the cast succeeds, so a failure leaves it as it was.
template <class T>
bool convert(const std::string& text, T& out) {
    try {
        out = boost::lexical_cast<T>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

// The number of the text as its kind reads it.
bool numberOf(SettingKind kind, const std::string& text, double& value) {
    switch (kind) {
    case SettingKind::Unsigned: {
        // lexical_cast takes "-1" for an unsigned and wraps it round.
        unsigned v = 0;
        if (text.find('-') != std::string::npos || !convert(text, v))
            return false;
        value = v;
        return true;
    }
    // Read as an int, so "99.5" is refused here although a Real would take it.
    case SettingKind::Number: {
        int v = 0;
        if (!convert(text, v))
            return false;
        value = v;
        return true;
    }
    // lexical_cast also reads "nan" and "inf" as doubles; the range test that follows is what
    // turns them away.
    default: return convert(text, value);
    }
}

const char* kindName(SettingKind kind) {
    switch (kind) {
    case SettingKind::Unsigned: return "an unsigned number";
    case SettingKind::Number: return "a number";
    case SettingKind::Real: return "a real number";
    case SettingKind::Size: return "a size";
    default: return "a text";
    }
}

// A skin is a folder of "bmp/" by its own name, never a path that leads
// out of it.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Starting at 1 skips the leading keyword: the words of "ENUM off on" become "off on".
std::string joined(const std::vector<std::string>& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i)
        text += (text.empty() ? "" : " ") + words[i];
    return text;
}

}  // namespace

const std::vector<Setting>& settingTable() { return kTable; }

// Null for a key the table does not have. The pointer leads into the constant table, so it stays
// good and is not the caller's to free.
const Setting* findSetting(const std::string& key) {
    for (const Setting& s : kTable)
        if (key == s.key)
            return &s;
    return nullptr;
}

// The comparison is exact, so any other text, "OFF" included, counts as on.
bool flagValue(const std::string& text) { return !(text.empty() || text == "false" || text == "off" || text == "0"); }

// Takes "600x450" or "600 450"; without a separator one number serves for both sides, so "600" is
// 600 by 600. When only the height fails, width has already been overwritten.
bool sizeValue(const std::string& text, int& width, int& height) {
    std::size_t cut = text.find('x');
    if (cut == std::string::npos)
        cut = text.find(' ');
    const std::string w = cut == std::string::npos ? text : text.substr(0, cut);
    const std::string h = cut == std::string::npos ? text : text.substr(cut + 1);
    return convert(w, width) && convert(h, height);
}

// Both bounds are allowed, and the step is not checked: with "RANGE 50 200 10", 55 passes and 201
// "lies outside 50 to 200". A setting without a range accepts every value.
std::optional<std::string> settingRangeProblem(const Setting& setting, double value) {
    const std::vector<std::string> choices = splitWords(setting.choices);
    if (choices.size() < 3 || choices[0] != "RANGE")
        return std::nullopt;
    // A NaN is outside every range, as neither comparison holds.
    if (!(std::stod(choices[1]) <= value && value <= std::stod(choices[2])))
        return "lies outside " + choices[1] + " to " + choices[2];
    return std::nullopt;
}

std::optional<std::string> settingValueProblem(const Setting& setting, const std::string& text) {
    const std::vector<std::string> choices = splitWords(setting.choices);
    const std::string kind = choices.empty() ? "" : choices[0];
    switch (setting.kind) {
    case SettingKind::Flag: return std::nullopt;  // every text is on or off
    case SettingKind::Text:
        // The search starts after the keyword, so the text "ENUM" does not match it.
        if (kind == "ENUM" && std::find(choices.begin() + 1, choices.end(), text) == choices.end())
            return "is none of " + joined(choices, 1);
        // The name is checked first, so a text with a separator or ".." never becomes part of a
        // path that is opened.
        if (kind == "DIR" && !(isPlainName(text) &&
                               opensAsRegularFile(choices.at(1) + "/" + text + "/ball_w.bmp")))
            return "is no folder of " + choices.at(1) + " holding ball_w.bmp";
        return std::nullopt;
    case SettingKind::Size: {
        int width = 0, height = 0;
        if (!sizeValue(text, width, height))
            return std::string("is not a size");
        int least[2] = {0, 0}, most[2] = {0, 0};
        // The listed sizes serve as bounds, width and height apart, not as the only choices: for
        // 300x400, 450x600 and 600x800 a text of 500x500 passes, while 700x500 is too wide. The
        // first size sets the least values, since a minimum taken from 0 would stay 0.
        for (std::size_t i = 1; i < choices.size(); ++i) {
            int w = 0, h = 0;
            sizeValue(choices[i], w, h);
            least[0] = i == 1 ? w : std::min(least[0], w);
            least[1] = i == 1 ? h : std::min(least[1], h);
            most[0] = std::max(most[0], w);
            most[1] = std::max(most[1], h);
        }
        if (choices.size() > 1 &&
            (width < least[0] || width > most[0] || height < least[1] || height > most[1]))
            return "lies outside " + std::to_string(least[0]) + "x" + std::to_string(least[1]) + " to " +
                   std::to_string(most[0]) + "x" + std::to_string(most[1]);
        return std::nullopt;
    }
    default: {
        double value = 0;
        if (!numberOf(setting.kind, text, value))
            return std::string("is not ") + kindName(setting.kind);
        return settingRangeProblem(setting, value);
    }
    }
}

// The warning quotes the refused text, so it is written before the entry is erased. With a null
// log the entry goes silently.
void dropSetting(ConfMap& map, const std::string& key, const std::string& problem, const std::string& fallback,
                 const std::string& fileName, std::ostream* log) {
    if (log != nullptr)
        *log << "warn: " << fileName << ": \"" << key << "\" = \"" << map[key] << "\" " << problem << "; its default \""
             << fallback << "\" is used" << std::endl;
    map.erase(key);
}

// A key outside the table gives its text unjudged, or an empty one when absent. A known key that
// is absent gives its default without a warning and is not added to the map.
std::string readSetting(ConfMap& map, const std::string& key, const std::string& fileName, std::ostream* log) {
    const Setting* setting = findSetting(key);
    const auto found = map.find(key);
    if (setting == nullptr)
        return found != map.end() ? found->second : std::string();
    if (found == map.end())
        return setting->defaultValue;
    if (const auto problem = settingValueProblem(*setting, found->second)) {
        // This erases the entry found points to, so the default is returned from the table and
        // found is not used again. A later read of the key finds it absent and does not warn
        // twice.
        dropSetting(map, key, *problem, setting->defaultValue, fileName, log);
        return setting->defaultValue;
    }
    return found->second;
}
