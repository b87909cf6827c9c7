// One ".bml" pattern file as the game plays it from the command line: four
// header lines before a document, or the XML layout (with a "lua" element
// or a "bulletml" one).
#include <cstdint>
#include <string>

#include "game.h"
#include "common.h"
#include "util/error.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::writeFile("fuzz.bml", std::string(reinterpret_cast<const char*>(data), size));
    PlaySettings play;
    play.actionKind = ActionKind::SinglePattern;
    play.actionFile = "fuzz.bml";
    try {
        fuzzing::startGame(play);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
