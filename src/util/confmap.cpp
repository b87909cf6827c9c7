#include "util/confmap.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "util/filename.h"
#include "util/regularfile.h"
#include "util/replacefile.h"

namespace {

enum class LineRead { Line, End, Unread };

// Reads one line without its line end, never holding more than the format's
// limit in memory; a line too long or holding a control byte is read to its
// end and reported as unread. A carriage return right before the line feed
// belongs to the Windows line end, so it neither counts towards the limit
// nor reaches the line.
LineRead readLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool readAny = false;
    bool unread = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
            break;
        readAny = true;
        if (c == '\n')
            break;
        // Tab and carriage return are white space; every other control
        // byte (a NUL above all, which would cut a word where it is shown)
        // means the line is no text.
        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F)
            unread = true;
        if (unread)
            continue;
        line.push_back(static_cast<char>(c));
        // One extra character is kept so that a CR LF line of full length
        // can still drop its CR below.
        if (line.size() > confMapLineLimit + 1)
            unread = true;
    }
    if (!readAny)
        return LineRead::End;
    if (unread)
        return LineRead::Unread;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.size() > confMapLineLimit ? LineRead::Unread : LineRead::Line;
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The "=" is optional ("fps 60" works), and the value is every remaining word
// joined by one blank, so runs of blanks inside a value are not kept. The
// key, or nothing for a blank or comment line.
std::optional<std::string> readEntry(const std::string& rawLine, ConfMap& map) {
    const std::vector<std::string> words = splitWords(rawLine.substr(0, rawLine.find('#')));
    if (words.empty())
        return std::nullopt;
    std::size_t first = 1;
    if (words.size() > 1 && words[1] == "=")
        first = 2;
    std::string value;
    for (std::size_t i = first; i < words.size(); ++i) {
        if (i > first)
            value += ' ';
        value += words[i];
    }
    map[words[0]] = value;
    return words[0];
}

// A line break inside a text would split its entry into two lines and let the
// second one pose as a key of its own; a blank keeps the entry on one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

void report(std::ostream* log, const std::string& fileName) {
    if (log != nullptr)
        *log << fileName << ": file cannot opne in saveConfMap" << std::endl;
}

}  // namespace

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isWhiteSpace(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !isWhiteSpace(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Read whole first, within a bound far above any settings file, so that a
// name leading to a pipe, a device or a huge file costs nothing.
ConfMapFile readConfMapFile(const std::string& fileName) {
    ConfMapFile file;
    const FileRead read = readRegularFile(fileName, kMaxSettingsFileBytes);
    if (!read.whole()) {
        file.whyNot = read.check.why;
        file.refused = read.check.refused();
        return file;
    }
    file.opened = true;
    std::istringstream in(read.bytes);
    std::string line;
    int number = 0;
    for (LineRead lineRead; (lineRead = readLine(in, line)) != LineRead::End;) {
        ++number;
        if (lineRead == LineRead::Unread) {
            if (file.unreadCount++ < ConfMapFile::kUnreadNamed)
                file.unreadLines.push_back(number);
        } else if (const auto key = readEntry(line, file.entries))
            file.lineOf[*key] = number;
    }
    return file;
}

std::string unreadLinesWarning(const std::string& fileName, const ConfMapFile& file) {
    const std::vector<int>& lines = file.unreadLines;
    if (file.unreadCount == 0)
        return std::string();
    std::string text = "warn: " + fileName + ": line" + (file.unreadCount > 1 ? "s " : " ");
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(lines[i]);
    if (file.unreadCount > lines.size())
        text += " and " + std::to_string(file.unreadCount - lines.size()) + " more";
    return text + " skipped: longer than " + std::to_string(confMapLineLimit) +
           " characters or holding a control byte; the other lines are kept";
}

void generateConfMap(std::ostream* log, const std::string& fileName, ConfMap& map) {
    const ConfMapFile file = readConfMapFile(fileName);
    if (file.refused) {
        if (log != nullptr)
            *log << "warn: " << fileName << ": " << file.whyNot << "; its settings are not read" << std::endl;
        return;
    }
    if (!file.opened) {
        if (log != nullptr)
            *log << fileName << ": file not found in generateConfMap" << std::endl;
        return;
    }
    for (const auto& [key, value] : file.entries)
        map[key] = value;
    if (log != nullptr && file.unreadCount > 0)
        *log << unreadLinesWarning(fileName, file) << std::endl;
}

std::string confMapText(const ConfMap& map) {
    std::string text;
    for (const auto& [key, value] : map) {
        const std::string line = oneLine(key) + " = " + oneLine(value);
        // The reader stops at an over-long line and would drop every
        // entry after it, so such an entry is left out instead.
        if (line.size() > confMapLineLimit)
            continue;
        text += line + '\n';
    }
    return text;
}

bool saveConfMap(std::ostream* log, const std::string& fileName, const ConfMap& map) {
    if (writeFileAtomically(fileName, confMapText(map)))
        return true;
    report(log, fileName);
    return false;
}
