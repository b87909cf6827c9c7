/*
 * Keeps the list of player names in a file and edits a name cell by cell. The cell editor holds a
 * position and the alphabet index of the letter there; changing the letter writes the cell, and
 * moving reads the index back from it.
 */
#include "playernames.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "util/filename.h"
#include "util/regularfile.h"

void addPlayerName(const std::string& name, const std::string& path) {
    // A names file that does not read as one gets nothing appended: the
    // write would wait on a pipe, land on a device or grow a damaged file.
    {
        const FileRead read = readPlayerFile(path, std::cerr);
        if (read.check.refused())
            return;
        std::istringstream in(read.bytes);
        std::string word;
        while (in >> word)
            if (word == name)
                return;
    }
    std::ofstream out(pathOfName(path), std::ios::app);
    out << name << "\n";
}

namespace {

const int kLetters = static_cast<int>(std::strlen(kNameAlphabet));

int letterOf(char c) {
    const char* at = std::strchr(kNameAlphabet, c);
    return at != nullptr && c != '\0' ? static_cast<int>(at - kNameAlphabet) : 0;
}

}  // namespace

void NameCells::nextLetter() {
    letter = (letter + 1) % kLetters;
    name[static_cast<std::size_t>(cell)] = kNameAlphabet[letter];
}

void NameCells::previousLetter() {
    // Adding the length first keeps the remainder from going negative: with 5 letters, index 0
    // becomes 4.
    letter = (letter + kLetters - 1) % kLetters;
    name[static_cast<std::size_t>(cell)] = kNameAlphabet[letter];
}

void NameCells::moveRight() {
    if (cell < kNameLength - 1)
        ++cell;
    letter = letterOf(name[static_cast<std::size_t>(cell)]);
}

void NameCells::moveLeft() {
    if (cell > 0)
        --cell;
    letter = letterOf(name[static_cast<std::size_t>(cell)]);
}

std::string NameCells::storable() const {
    // Trailing blanks are dropped; for an all-blank name npos + 1 wraps to 0, leaving it empty. An
    // inner blank gives an empty result, as addPlayerName reads names back split at whitespace.
    std::string kept = name.substr(0, name.find_last_not_of(' ') + 1);
    if (kept.empty() || kept.find(' ') != std::string::npos)
        return std::string();
    return kept;
}
