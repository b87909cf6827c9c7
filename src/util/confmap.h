#pragma once
// The settings text format shared by "save/conf", the replay settings files
// and "save/key.conf": one "key = value" line per entry, "#" starting a
// comment. The map is ordered byte-wise (std::string compares as unsigned
// char), which is also the order the writer emits.

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

using ConfMap = std::map<std::string, std::string>;

// Longest line the format holds, without its line end. The writer never
// produces a longer one.
constexpr std::size_t confMapLineLimit = 255;

// The words of text, split at white space (blank, tab, CR, LF, VT, FF).
std::vector<std::string> splitWords(const std::string& text);

// What one file holds: its entries, the line each key was last set on, and
// the lines that do not read (longer than confMapLineLimit, or holding a
// control byte such as NUL), which are skipped.
struct ConfMapFile {
    bool opened = false;
    std::string whyNot;    // when it did not open: what it is, or the system's words
    bool refused = false;  // it is there but no plain file of a settings file's size
    ConfMap entries;
    std::map<std::string, int> lineOf;
    // How many lines did not read, and the first few of them: a file of
    // noise has millions, and its warning names where to look.
    std::size_t unreadCount = 0;
    std::vector<int> unreadLines;
    static constexpr std::size_t kUnreadNamed = 5;
};
ConfMapFile readConfMapFile(const std::string& fileName);

// The warning for a file's unread lines (one line, without its end); empty
// when every line read.
std::string unreadLinesWarning(const std::string& fileName, const ConfMapFile& file);

// Merges the entries of fileName into map: entries the file names are
// replaced, the others stay. log (not owned, may be null) receives one line
// when the file cannot be opened, and one naming the lines that do not read;
// the lines around them still count.
void generateConfMap(std::ostream* log, const std::string& fileName, ConfMap& map);

// Replaces fileName by the whole map in key order. The new text goes to a
// temporary file beside it first and is renamed over the old file, so an
// interrupted save leaves the previous settings intact. Line breaks inside a
// key or value are written as blanks, and an entry whose line would exceed
// confMapLineLimit is left out, so that the file always reads back. Failures
// are only reported to log (not owned, may be null); the result says whether
// the file was written.
bool saveConfMap(std::ostream* log, const std::string& fileName, const ConfMap& map);

// The text saveConfMap writes for the map.
std::string confMapText(const ConfMap& map);
