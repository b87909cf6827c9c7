#pragma once
// Item files describe a settings page: one line per setting with its label,
// description, settings key, default value, kind and the kind's arguments.
// Kinds: "RANGE" from to step, "ENUM" words..., "FILE" name (the file's
// words), "DIR" folder (its sub-folders that hold a "ball_w.bmp").

#include <optional>
#include <string>
#include <vector>

struct ItemTable {
    std::vector<std::string> labels;
    std::vector<std::string> descriptions;
    std::vector<std::string> keys;
    std::vector<std::string> defaults;
    std::vector<std::vector<std::string>> choices;
};

// Longest item line, without its line end; a longer line ends the reading.
constexpr std::size_t kItemLineLimit = 999;
// More choices than this in one RANGE means a mistyped step, not a setting.
constexpr std::size_t kMaxRangeChoices = 10000;

// Raises fileName + ": not found." when it cannot be opened, and names the
// file and line of a RANGE whose step is not positive or that would give
// more than kMaxRangeChoices choices.
ItemTable readItemFile(const std::string& fileName);

// The choices of "RANGE from to step": the running value is held in single
// precision and each is written with at most 6 significant digits. None
// when the step is not positive or the range would pass kMaxRangeChoices.
std::optional<std::vector<std::string>> rangeChoices(float from, float to, float step);
