// A saved replay slot's six files and its manifest joined by 0x1E, looked at
// as the replay list and a playback do: the check, then the pattern file the
// manifest names and the run settings it gives. A manifest piece that
// begins with 0x01 is written by the game's own save instead, for the
// pattern file named after that byte, so that whole slots are reached too.
#include <cstdint>
#include <string>

#include "common.h"
#include "stores/replayslot.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    fuzzing::configuration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto pieces = fuzzing::splitInput(data, size, kReplayPartCount + 1);
    pieces.resize(kReplayPartCount + 1);
    const std::string& manifest = pieces[kReplayPartCount];
    if (!manifest.empty() && manifest[0] == '\x01') {
        std::array<std::string, kReplayPartCount> contents;
        for (std::size_t i = 0; i < kReplayPartCount; ++i)
            contents[i] = pieces[i];
        ReplayPlayedWith played = playedWith(PlaySettings{});
        played.patternFile = manifest.substr(1);
        writeReplaySlot("replay/f", contents, played);
    } else {
        for (std::size_t i = 0; i <= kReplayPartCount; ++i)
            fuzzing::writeFile(std::string("replay/f-") + (i < kReplayPartCount ? kReplayParts[i] : "manifest.dat"),
                               pieces[i]);
    }
    const ReplaySlotCheck check = checkReplaySlot("replay/f");
    if (check.played) {
        (void)patternFileProblem(*check.played);
        PlaySettings restored;
        restorePlayedWith(*check.played, restored);
    }
    return 0;
}
