// Writes the built-in action file from the catalogue records, so that the
// patterns normal play draws from can never drift from the catalogue that
// replays and statistics count by.
//
//   actionfile data/bosses.dat bosses.d/main.act

#include <fstream>
#include <iostream>

#include "catalogue/bulletinfo.h"
#include "util/replacefile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: actionfile <bosses.dat> <main.act>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot open\n";
        return 1;
    }
    try {
        const std::string text = builtInActionFile(readBuiltInRecords(in));
        if (!writeFileAtomically(argv[2], text)) {
            std::cerr << argv[2] << ": cannot write\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
