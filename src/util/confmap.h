#pragma once
// The settings text format shared by "save/conf", the replay settings files
// and "save/key.conf": one "key = value" line per entry, "#" starting a
// comment. The map is ordered byte-wise (std::string compares as unsigned
// char), which is also the order the writer emits.

#include <iosfwd>
#include <map>
#include <string>

using ConfMap = std::map<std::string, std::string>;

// Longest line the format holds, without its line end. A longer line ends the
// reading of its file; the writer never produces one.
constexpr std::size_t confMapLineLimit = 255;

// Merges the entries of fileName into map: entries the file names are
// replaced, the others stay. log (not owned, may be null) receives one line
// when the file cannot be opened.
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
