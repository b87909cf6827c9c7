// A saved replay slot's six files and its manifest joined by 0x1E, looked at
// as the replay list and a playback do: the check, then the pattern file the
// manifest names and the run settings it gives.
#include <cstdint>
#include <string>

#include "common.h"
#include "replayslot.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::enterGameFolder();
    fuzzing::configuration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto pieces = fuzzing::splitInput(data, size, kReplayPartCount + 1);
    for (std::size_t i = 0; i <= kReplayPartCount; ++i)
        fuzzing::writeFile(std::string("replay/f-") + (i < kReplayPartCount ? kReplayParts[i] : "manifest.dat"),
                           i < pieces.size() ? pieces[i] : "");
    const ReplaySlotCheck check = checkReplaySlot("replay/f");
    if (check.played) {
        (void)patternFileProblem(*check.played);
        restorePlayedWith(*check.played, fuzzing::configuration());
    }
    return 0;
}
