#pragma once
// How the lab writes one pattern's result: a line for people, or one JSON
// object per line for programs.

#include <string>

struct LabResult;

std::string textLine(const LabResult& result);
std::string jsonLine(const LabResult& result);

// A JSON string literal of text (quotes, backslashes and control bytes escaped).
std::string jsonString(const std::string& text);
