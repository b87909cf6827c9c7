#pragma once
// Every setting the game keeps in "save/conf" (and a replay's "-conf.dat"),
// declared once: how its text reads, the value it takes when it is missing
// or damaged, the values it may hold, and which settings page offers it.
// The readers of the menus take their defaults and checks from here; the
// item files, the shipped "save/conf" and the README's list are data and
// text of their own, held to this table by its test.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "util/confmap.h"

enum class SettingKind {
    Text,      // the value as it is
    Unsigned,  // a decimal unsigned 32-bit number
    Number,    // a decimal signed 32-bit number
    Real,      // a decimal real number
    Flag,      // false for "", "false", "off" and "0", true for anything else
    Size,      // width "x" height, or width blank height; one number is both
};

// Where a setting shows; a bit each, since LEVEL and PLAYER show on both.
enum SettingPage : unsigned { NoPage = 0, ConfigPage = 1, PatternPage = 2 };

struct Setting {
    const char* key;
    SettingKind kind;
    const char* defaultValue;
    // The values it may hold, written as the item files write them after
    // the default: "RANGE from to step", "ENUM words...", "DIR folder", or
    // empty for any text of its kind. A RANGE bounds the number (a value
    // between two steps still reads), an ENUM of sizes bounds each side by
    // the smallest and largest of its sizes, a DIR names the folder whose
    // sub-folders holding a "ball_w.bmp" are the choices.
    const char* choices;
    unsigned pages;
    // The special mode plays a fixed value instead of this one.
    bool fixedInSpecial = false;
    // The CONFIG page offers fewer of the choices than a pattern's page
    // does (it has no model replay to play); null when it offers them all.
    const char* configChoices = nullptr;
};

const std::vector<Setting>& settingTable();

// The setting of key, or null for a key the game does not read.
const Setting* findSetting(const std::string& key);

// Why text is not a value of the setting, as the end of a sentence that
// starts with the value ("is not a number", "lies outside 50 to 200");
// none when it is one.
std::optional<std::string> settingValueProblem(const Setting& setting, const std::string& text);

// Why a number is outside the setting's RANGE (none when it is inside, or
// the setting has no RANGE); a NaN is outside every range.
std::optional<std::string> settingRangeProblem(const Setting& setting, double value);

// The text key reads as from map, which was read from fileName: a missing
// key reads as its default, and so does a value that is none of the
// setting's values, after one warning line on log (not owned, may be null)
// naming the file, the key and the value; that entry is dropped, so the
// warning comes once and the next save mends the file. A key the table does
// not know reads as it is, or empty when missing.
std::string readSetting(ConfMap& map, const std::string& key, const std::string& fileName, std::ostream* log);

// Drops the entry of key from map after the warning line saying why its
// value cannot be used and which value is used instead.
void dropSetting(ConfMap& map, const std::string& key, const std::string& problem, const std::string& fallback,
                 const std::string& fileName, std::ostream* log);

// The readings of a text of each kind; the text must be a value of its
// setting (checked above), or what the reading gives is unspecified.
bool flagValue(const std::string& text);
// Width and height; false when either side is no number.
bool sizeValue(const std::string& text, int& width, int& height);
