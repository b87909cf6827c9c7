/*
 * Turns an item file into parallel lists with one row per setting, working out the choices each
 * kind offers. The whole file is loaded first, then cut into lines and each line into words at
 * white space. RANGE lines go through rangeChoices, and no result from it becomes an error that
 * names the line. ENUM takes its choices from the line itself, while FILE and DIR go back to the
 * disk for theirs. Any other kind keeps its row with no choices.
 */
#include "select/itemfile.h"

#include <cstdio>
#include <sstream>

#include "catalogue/dir_ite.h"
#include "util/error.h"
#include "util/regularfile.h"

// The running value is single precision on purpose: the choices of a step
// like 0.1 must come out as players have always seen them (0 to 0.9, since
// the unrounded tenth sum lies just above 1). The count guard also ends a
// range whose float value stops growing (a step lost in rounding).
std::optional<std::vector<std::string>> rangeChoices(float from, float to, float step) {
    // Negated so that a NaN step, which fails every comparison, is refused as well.
    if (!(step > 0))
        return std::nullopt;
    std::vector<std::string> choices;
    float v = from;
    double u = from;
    while (u <= to) {
        // Tested only when another value still fits, so exactly kMaxRangeChoices choices pass and
        // one more refuses the range.
        if (choices.size() == kMaxRangeChoices)
            return std::nullopt;
        char text[64];
        // Six digits hide the rounding the sum gathers: 0.70000005 is written "0.7".
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        choices.push_back(text);
        // The end test sees the sum before rounding, the next step starts from it rounded. An
        // exact hit counts: 1 to 2 by 0.5 gives 1, 1.5 and 2.
        u = static_cast<double>(v) + static_cast<double>(step);
        v = static_cast<float>(u);
    }
    return choices;
}

ItemTable readItemFile(const std::string& fileName) {
    const FileRead read = readRegularFile(fileName, kMaxSettingsFileBytes);
    if (read.check.refused())
        raiseError(fileName + ": " + read.check.why, "select", __LINE__);
    if (!read.whole())
        raiseError(fileName + ": not found.", "select", __LINE__);
    std::istringstream in(read.bytes);
    ItemTable table;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line) && line.size() <= kItemLineLimit) {
        // Blank lines count too, so the number in the RANGE error matches the file.
        ++lineNumber;
        std::istringstream words(line);
        std::string label, description, key, value, kind;
        if (!(words >> label))
            continue;  // a blank line describes nothing
        // Words missing at the end of a line stay empty, and the row is still added.
        words >> description >> key >> value >> kind;
        table.labels.push_back(label);
        table.descriptions.push_back(description);
        table.keys.push_back(key);
        table.defaults.push_back(value);
        // Every row adds to all five lists, so one index fits them all.
        table.choices.emplace_back();
        std::vector<std::string>& choices = table.choices.back();
        if (kind == "RANGE") {
            float from = 0, to = 0, step = 0;
            words >> from >> to >> step;
            // The stream tests false if any of the three numbers is missing or malformed. A start
            // above the end gives an empty list, which is no error.
            auto made = words ? rangeChoices(from, to, step) : std::nullopt;
            if (!made)
                raiseError(fileName + ": line " + std::to_string(lineNumber) +
                               ": RANGE needs from, to and a positive step giving at most " +
                               std::to_string(kMaxRangeChoices) + " choices",
                           "select", __LINE__);
            choices = std::move(*made);
        } else if (kind == "ENUM") {
            for (std::string word; words >> word;)
                choices.push_back(word);
        } else if (kind == "FILE") {
            std::string name;
            words >> name;
            std::istringstream listed(readRegularFile(name, kMaxSettingsFileBytes).bytes);
            for (std::string word; listed >> word;)
                choices.push_back(word);
        } else if (kind == "DIR") {
            std::string folder;
            words >> folder;
            for (const std::string& entry : DirListing(folder))
                if (opensAsRegularFile(folder + "/" + entry + "/ball_w.bmp"))
                    choices.push_back(entry);
        }
    }
    return table;
}
