#include "stores/playernames.h"

#include <gtest/gtest.h>

#include "support.h"

using testing_support::readFile;
using testing_support::ScratchFolder;
using testing_support::writeFile;

namespace {

// Keys of the entry screen, as NameCells sees them.
NameCells enter(const std::string& keys) {
    NameCells cells;
    for (char k : keys) {
        switch (k) {
        case 'D': cells.nextLetter(); break;
        case 'U': cells.previousLetter(); break;
        case 'R': cells.moveRight(); break;
        case 'L': cells.moveLeft(); break;
        }
    }
    return cells;
}

TEST(NameEntry, KeysAndTheStoredName) {
    struct Case {
        const char* keys;
        const char* cells;
        const char* stored;  // empty: the confirm button is ignored
    } cases[] = {
        {"DD", "B  ", "B"},
        {"", "   ", ""},                        // three blanks are never stored
        {"U", ".  ", "."},                      // before the blank comes the last letter
        {"UD", "   ", ""},                      // and after the last the first
        {"DRRDDD", "A C", ""},                  // an inner blank would not read back
        {"RD", " A ", ""},                      // nor would a leading one
        {"DRDDRDDD", "ABC", "ABC"},
        {"DDRRDL", "B A", ""},
        {"DDRDLD", "CA ", "CA"},                // LEFT takes up the cell's own letter
        {"RRRRD", "  A", ""},                   // the marker stays within three cells
        {"LLD", "A  ", "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        NameCells cells = enter(c.keys);
        EXPECT_EQ(c.cells, cells.name);
        EXPECT_EQ(c.stored, cells.storable());
    }
}

TEST(PlayerNames, EachNameOnceOnItsOwnLine) {
    ScratchFolder folder("player_names");
    addPlayerName("ABC", "names");
    EXPECT_EQ("ABC\n", readFile("names"));
    addPlayerName("ABC", "names");
    addPlayerName("AB", "names");
    EXPECT_EQ("ABC\nAB\n", readFile("names"));
    writeFile("names", "X Y\r\nZ");
    addPlayerName("Y", "names");
    addPlayerName("Z", "names");
    EXPECT_EQ("X Y\r\nZ", readFile("names"));
    addPlayerName("Q", "no/such/folder/names");  // not reported
}

}  // namespace
