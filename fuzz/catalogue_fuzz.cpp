// The catalogue files: data/groups.dat, data/bosses.dat, then user ".bml"
// files (either layout), joined by 0x1E; the catalogue is built from them
// as at every start of the game, and its statistics are written.
#include <cstdint>
#include <cstdio>
#include <string>

#include "catalogue/bulletinfo.h"
#include "common.h"
#include "util/error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = fuzzing::splitInput(data, size, 5);
    for (int i = 2; i < 5; ++i)
        std::remove(("user/u" + std::to_string(i) + ".bml").c_str());
    fuzzing::writeFile("data/groups.dat", pieces[0]);
    fuzzing::writeFile("data/bosses.dat", pieces.size() > 1 ? pieces[1] : "");
    for (std::size_t i = 2; i < pieces.size(); ++i)
        fuzzing::writeFile("user/u" + std::to_string(i) + ".bml", pieces[i]);
    try {
        PatternCatalogue catalogue(catalogueStart(fuzzing::configuration()));
        catalogue.saveStatistics();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
