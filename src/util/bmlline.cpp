/*
 * Reads a file byte by byte up to a line end, then one byte further to see whether a second
 * line-end byte belongs with it.
 */
#include "util/bmlline.h"

bool readBmlLine(std::FILE* file, std::string& line, int* rows) {
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\r' && c != '\n')
        line.push_back(static_cast<char>(c));
    if (c == EOF)
        return false;
    int after = std::fgetc(file);
    if (after != EOF && after != '\r' && after != '\n')
        std::ungetc(after, file);
    // Rows passed: CR LF gives 1, LF LF or CR CR gives 2, and a lone line end gives 1.
    if (rows != nullptr)
        *rows += (after == '\r' || after == '\n') && !(c == '\r' && after == '\n') ? 2 : 1;
    return true;
}
