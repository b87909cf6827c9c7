/*
 * Turns a LabResult into text: a line for people, a JSON object, a row of a Markdown table or the
 * caption on the contact sheet. The functions print nothing and share no state; main decides where
 * the strings go. Inspection figures count only when inspected is set, and each format shows their
 * absence its own way: left out, null, a dash, or the peak object count instead.
 */
#include "lab/report.h"

#include <cstdio>
#include <sstream>

#include "lab/session.h"
#include "lab/sheet.h"

namespace {

// Fixed notation with three decimals, so 0.5 is "0.500" and a tiny time never turns into an
// exponent.
std::string milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

}  // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned because bytes from 0x80 up could be negative as plain char and be escaped
    // as control bytes. This way UTF-8 text passes through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string textLine(const LabResult& r) {
    std::ostringstream s;
    s << r.file << ":";
    if (r.inspected)
        s << " difficulty " << r.figures.difficulty << " density " << r.figures.density << " speed "
          << r.figures.speed << " aim " << r.figures.aim << " tricky " << r.figures.tricky;
    s << " survived " << r.survived << "/" << r.turns << " peak_objects " << r.peakObjects << " mean_ms "
      << milliseconds(r.meanMs) << " worst_ms " << milliseconds(r.worstMs);
    // Only the word: main writes the message itself to standard error.
    if (!r.error.empty())
        s << " error";
    return s.str();
}

// A run that stopped with an error measured a pattern that never played
// out: its figures would only mislead, so the line names the error alone.
std::string jsonLine(const LabResult& r) {
    std::ostringstream s;
    if (!r.error.empty()) {
        s << "{\"file\": " << jsonString(r.file) << ", \"error\": " << jsonString(r.error) << "}";
        return s.str();
    }
    // Starts with a comma, so the file key must be written first. The key appears even without an
    // inspection, so readers find the same keys in each line of a run that did not fail.
    auto figure = [&](const char* key, int value) {
        s << ", \"" << key << "\": ";
        if (r.inspected)
            s << value;
        else
            s << "null";
    };
    s << "{\"file\": " << jsonString(r.file);
    figure("difficulty", r.figures.difficulty);
    figure("density", r.figures.density);
    figure("speed", r.figures.speed);
    figure("aim", r.figures.aim);
    figure("tricky", r.figures.tricky);
    s << ", \"survived\": " << r.survived << ", \"peak_objects\": " << r.peakObjects
      << ", \"mean_ms\": " << milliseconds(r.meanMs) << ", \"worst_ms\": " << milliseconds(r.worstMs);
    s << "}";
    return s.str();
}

namespace {

std::string figureOrDash(const LabResult& r, int value) { return r.inspected ? std::to_string(value) : "-"; }

// A table cell holds no "|" and no line break.
std::string cell(const std::string& text) {
    std::string out;
    for (char c : text)
        out += (c == '|' || c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

}  // namespace

std::string markdownTable(const std::vector<TableRow>& rows) {
    std::ostringstream s;
    s << "| title | group | difficulty | density | survived (turns) |\n";
    s << "| --- | --- | ---: | ---: | ---: |\n";
    for (const TableRow& row : rows) {
        const LabResult& r = *row.result;
        // Cleaned after the conversion, not before: the second byte of a Shift-JIS character can
        // equal "|", while UTF-8 never uses ASCII bytes inside a longer character.
        s << "| " << cell(utf8FromShiftJis(row.title)) << " | " << cell(utf8FromShiftJis(row.groupTitle)) << " | "
          << figureOrDash(r, r.figures.difficulty) << " | " << figureOrDash(r, r.figures.density) << " | "
          << r.survived << " of " << r.turns << " |\n";
    }
    return s.str();
}

std::string sheetFigure(const LabResult& r) {
    if (r.inspected)
        return "difficulty " + std::to_string(r.figures.difficulty);
    return "objects " + std::to_string(r.peakObjects);
}
