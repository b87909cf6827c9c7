#pragma once
// The player names entered so far ("save/names", one per line) and the
// rules of the name entry screen: its alphabet, and which names it stores.

#include <string>

// The letters of the entry screen in their order; the first is a blank.
constexpr const char* kNameAlphabet = " ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890.";
constexpr int kNameLength = 3;

// Appends name as a line unless the file already holds it as a word. A file
// that cannot be read counts as empty; false when the file could not be
// written (it is then left as it was).
bool addPlayerName(const std::string& name, const std::string& path = "save/names");

// The three cells of the entry screen: which cell the marker is under and
// which letter of the alphabet it shows.
struct NameCells {
    std::string name = std::string(kNameLength, ' ');
    int cell = 0;
    int letter = 0;

    void nextLetter();      // DOWN: after the last letter comes the first
    void previousLetter();  // UP: before the first comes the last
    void moveRight();       // the cell's letter becomes the current one
    void moveLeft();
    // The name without its trailing blanks, or empty when it cannot be
    // stored: all blanks, or a blank before a letter. The rankings file
    // splits at blanks and drops leading ones, so such a name would not read
    // back as the same player.
    std::string storable() const;
};
