#pragma once
// How the lab writes one pattern's result: a line for people, or one JSON
// object per line for programs.

#include <string>
#include <vector>

struct LabResult;

std::string textLine(const LabResult& result);
std::string jsonLine(const LabResult& result);

// One row of the README's pattern table.
struct TableRow {
    std::string title;       // Shift-JIS
    std::string groupTitle;  // Shift-JIS
    const LabResult* result; // not owned
};

// A Markdown table (UTF-8): title, group, difficulty, density, and how long
// the ship lasted.
std::string markdownTable(const std::vector<TableRow>& rows);

// The figure line under a pattern on the contact sheet.
std::string sheetFigure(const LabResult& result);

// A JSON string literal of text (quotes, backslashes and control bytes escaped).
std::string jsonString(const std::string& text);
