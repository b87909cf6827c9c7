#include "util/confmap.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>
#include <vector>

#include "util/filename.h"

namespace {

enum class LineRead { Line, End, TooLong };

// Reads one line without its line end, never holding more than the format's
// limit in memory. A carriage return right before the line feed belongs to the
// Windows line end, so it neither counts towards the limit nor reaches the line.
LineRead readLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool readAny = false;
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof())
            break;
        readAny = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
        // One extra character is kept so that a CR LF line of full length
        // can still drop its CR below.
        if (line.size() > confMapLineLimit + 1)
            return LineRead::TooLong;
    }
    if (!readAny)
        return LineRead::End;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.size() > confMapLineLimit ? LineRead::TooLong : LineRead::Line;
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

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

// The "=" is optional ("fps 60" works), and the value is every remaining word
// joined by one blank, so runs of blanks inside a value are not kept.
void readEntry(const std::string& rawLine, ConfMap& map) {
    const std::vector<std::string> words = splitWords(rawLine.substr(0, rawLine.find('#')));
    if (words.empty())
        return;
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

void generateConfMap(std::ostream* log, const std::string& fileName, ConfMap& map) {
    std::ifstream in(pathOfName(fileName), std::ios::binary);
    if (!in) {
        if (log != nullptr)
            *log << fileName << ": file not found in generateConfMap" << std::endl;
        return;
    }
    std::string line;
    while (readLine(in, line) == LineRead::Line)
        readEntry(line, map);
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
    const std::string temporaryName = fileName + ".tmp";
    {
        std::ofstream out(pathOfName(temporaryName), std::ios::binary | std::ios::trunc);
        if (!out) {
            report(log, fileName);
            return false;
        }
        out << confMapText(map);
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(pathOfName(temporaryName), ignored);
            report(log, fileName);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(pathOfName(temporaryName), pathOfName(fileName), error);
    if (error) {
        std::filesystem::remove(pathOfName(temporaryName), error);
        report(log, fileName);
        return false;
    }
    return true;
}
