#include "stores/playernames.h"

#include <cstring>
#include <iostream>
#include <sstream>

#include "util/filename.h"
#include "util/regularfile.h"
#include "util/replacefile.h"

// The list is written whole through a temporary file, never appended to in
// place: a link planted at "save/names" would otherwise be written through.
// A names file that is there but does not read as one is left as it is:
// the write would replace a list the player may still mend.
bool addPlayerName(const std::string& name, const std::string& path) {
    const FileRead read = readPlayerFile(path, std::cerr);
    if (!read.whole() && read.check.result != FileOpen::missing)
        return false;
    std::istringstream words(read.bytes);
    for (std::string word; words >> word;)
        if (word == name)
            return true;
    return writeFileAtomically(path, read.bytes + name + "\n");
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
    std::string kept = name.substr(0, name.find_last_not_of(' ') + 1);
    if (kept.empty() || kept.find(' ') != std::string::npos)
        return std::string();
    return kept;
}
