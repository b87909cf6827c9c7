#pragma once
// Lines of ".bml" pattern files, read the same way by the catalogue (their
// header) and the action source (what comes before the document).

#include <cstdio>
#include <memory>
#include <string>

// Up to the first CR or LF (not kept) or the end of the file. A CR LF pair,
// or two equal line ends, counts as one line end. False when the end of the
// file stopped the line.
bool readBmlLine(std::FILE* file, std::string& line);

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
