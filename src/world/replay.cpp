#include "world/replay.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "catalogue/bulletinfo.h"
#include "util/error.h"
#include "util/filename.h"
#include "util/regularfile.h"
#include "util/replacefile.h"

ReplayRecord::ReplayRecord(int catalogueSize_, unsigned seed)
    : generator(seed), randomMax(SystemRandom::kMax), catalogueSize(catalogueSize_) {}

namespace {

// The loaded lists end with one repeat of their last element and the game
// ends at the end of the turn that reaches it; a draw later in that turn gets
// the last element again instead of reading past the list.
template <class T>
T takeNext(const std::vector<T>& list, std::size_t& position) {
    if (position >= list.size())
        return list.empty() ? T(0) : list.back();
    return list[position++];
}

}  // namespace

void ReplayRecord::recordInput(std::uint8_t byte) {
    if (inputs.size() >= kMaxTurns)
        throw UserError("the replay record is full: the game lasted more than " + std::to_string(kMaxTurns) +
                        " turns");
    inputs.push_back(byte);
}

std::uint8_t ReplayRecord::nextInput() { return takeNext(playbackInputs, inputPosition); }

double ReplayRecord::nextRandom() {
    double value = 0.0;
    if (!drawRandom(value))
        throw UserError(refused);
    return value;
}

bool ReplayRecord::drawRandom(double& value) {
    if (++drawsThisTurn > kMaxDrawsPerTurn && refused.empty())
        refused = "the pattern draws more than " + std::to_string(kMaxDrawsPerTurn) + " random numbers in one turn";
    else if (randoms.size() >= kMaxDraws && refused.empty())
        refused = "the replay record is full: the pattern drew more than " + std::to_string(kMaxDraws) +
                  " random numbers in one game";
    if (!refused.empty())
        return false;
    std::int32_t a = playback ? takeNext(playbackRandoms, randomPosition) : generator.next();
    randoms.push_back(a);
    // A replay file is outside input: a number above its recorded maximum
    // (or below zero) must not take a draw out of [0, 1], where callers
    // turn it into an index or count.
    value = std::clamp(static_cast<double>(a) / randomMax, 0.0, 1.0);
    return true;
}

bool ReplayRecord::playbackUsedUp() const {
    return inputPosition >= playbackInputs.size() || randomPosition >= playbackRandoms.size();
}

std::array<std::string, 4> ReplayRecord::fileContents() const {
    std::string randomBytes;
    randomBytes.reserve(randoms.size() * 4);
    for (std::int32_t value : randoms) {
        auto u = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            randomBytes.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    return {std::string(inputs.begin(), inputs.end()), randomBytes, std::to_string(randomMax),
            std::to_string(catalogueSize)};
}

// Written as the other saves are: a crash or a full disk in the middle of a
// save must not cost the replay saved before under the same name.
bool ReplayRecord::save(const std::string& inputFile, const std::string& randomFile, const std::string& maxFile,
                        const std::string& catalogueFile) const {
    const auto contents = fileContents();
    bool saved = writeFileAtomically(inputFile, contents[0]);
    saved = writeFileAtomically(randomFile, contents[1]) && saved;
    saved = writeFileAtomically(maxFile, contents[2]) && saved;
    saved = writeFileAtomically(catalogueFile, contents[3]) && saved;
    return saved;
}

void ReplayRecord::load(const std::string& inputFile, const std::string& randomFile, const std::string& maxFile,
                        const std::string& catalogueFile) {
    playback = true;
    // A file that is no plain file within its bound reads as an absent one
    // (the slot's check has called the replay damaged before); the large two
    // are read straight into their lists, never held twice.
    FileCheck check;
    playbackInputs.clear();
    if (FilePtr in = openRegularFile(inputFile, kMaxFileBytes[0], check)) {
        unsigned char block[65536];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, in.get())) > 0 &&
               playbackInputs.size() + got <= kMaxFileBytes[0])
            playbackInputs.insert(playbackInputs.end(), block, block + got);
    }
    playbackInputs.push_back(playbackInputs.empty() ? 0 : playbackInputs.back());

    // A trailing piece shorter than four bytes is not a number and is dropped.
    playbackRandoms.clear();
    if (FilePtr in = openRegularFile(randomFile, kMaxFileBytes[1], check)) {
        unsigned char bytes[4];
        while (playbackRandoms.size() < kMaxDraws && std::fread(bytes, 1, 4, in.get()) == 4)
            playbackRandoms.push_back(static_cast<std::int32_t>(
                static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24));
    }
    playbackRandoms.push_back(playbackRandoms.empty() ? 0 : playbackRandoms.back());
    inputPosition = randomPosition = 0;

    // A maximum of zero or below would turn every draw into a division by
    // zero; such a file is treated like one that holds no number.
    if (const FileRead read = readRegularFile(maxFile, kMaxFileBytes[2]); read.whole()) {
        std::istringstream in(read.bytes);
        std::int32_t value;
        if (in >> value && value > 0)
            randomMax = value;
    }
    if (const FileRead read = readRegularFile(catalogueFile, kMaxFileBytes[3]); read.whole()) {
        std::istringstream in(read.bytes);
        int value;
        if (in >> value)
            catalogueSize = value;
    }
}
