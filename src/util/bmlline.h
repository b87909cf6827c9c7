#pragma once
// Lines of ".bml" pattern files, read the same way by the catalogue (their
// header) and the action source (what comes before the document).

#include <cstdio>
#include <memory>
#include <string>

// Up to the first CR or LF (not kept) or the end of the file. A CR LF pair,
// or two equal line ends, counts as one line end. False when the end of the
// file stopped the line. rows, when given, grows by the rows of the file the
// read passed, counted as the XML reader counts them (two equal line ends
// are two), so that what follows keeps its line numbers.
bool readBmlLine(std::FILE* file, std::string& line, int* rows = nullptr);

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
