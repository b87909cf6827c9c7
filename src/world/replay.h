#pragma once
// The record of one game: the input byte of every turn and every random
// number drawn, in order. Played back, it hands out the recorded bytes and
// numbers instead, so the game runs again exactly. Owned by its world; new
// numbers come from the record's own generator, so two games side by side
// draw each its own stream.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/systemrandom.h"

class ReplayRecord {
public:
    // New draws are those of the C library's rand() after srand(seed); a
    // record made to be loaded hands out its file's instead, whatever seed.
    explicit ReplayRecord(int catalogueSize, unsigned seed = 1);

    // Every draw is kept for the replay, outside any script's memory cap, so
    // the draws are bounded: per turn (an honest pattern draws a few dozen)
    // and per game (a few hundred MB at most, whatever the pattern does).
    static constexpr std::size_t kMaxDrawsPerTurn = 100000;
    static constexpr std::size_t kMaxDraws = std::size_t{32} << 20;
    // One input byte is kept a turn: over six days of play at 60 turns a
    // second. With the draws it bounds every part of a saved replay, so a
    // part larger than this game could make is damaged, not read.
    static constexpr std::size_t kMaxTurns = std::size_t{32} << 20;
    // The largest each of the four files can be, in the order of save's
    // arguments: a byte a turn, four a draw, and two numbers.
    static constexpr std::array<std::uintmax_t, 4> kMaxFileBytes = {kMaxTurns, kMaxDraws * 4, 1024, 1024};

    // Throws UserError naming the bound once the game has lasted kMaxTurns.
    void recordInput(std::uint8_t byte);
    std::uint8_t nextInput();
    // In [0, 1]. A draw past a bound throws UserError naming it.
    double nextRandom();
    int randomInt(int n) { return static_cast<int>(nextRandom() * n); }  // 0 to n
    // For callers that may not throw (a script's C function): false, with
    // the refusal's text in refusal(), instead of the draw.
    bool drawRandom(double& value);
    const std::string& refusal() const { return refused; }
    // The game starts every turn with this.
    void startTurn() {
        mostDraws = std::max(mostDraws, drawsThisTurn);
        drawsThisTurn = 0;
    }
    // The most draws of one turn of this game: the shipped patterns are
    // measured against the bound.
    std::size_t mostDrawsInATurn() const { return std::max(mostDraws, drawsThisTurn); }
    bool playbackUsedUp() const;
    // Room for this many more input bytes and random draws: the record then
    // takes them without growing (a benchmark sizes it before timed turns).
    void reserve(std::size_t moreInputs, std::size_t moreRandoms) {
        inputs.reserve(inputs.size() + moreInputs);
        randoms.reserve(randoms.size() + moreRandoms);
    }

    // Each file replaces the old one whole or not at all; false when any of
    // them could not be written.
    bool save(const std::string& inputFile, const std::string& randomFile, const std::string& maxFile,
              const std::string& catalogueFile) const;
    // What save writes into the four files, in the order of its arguments.
    std::array<std::string, 4> fileContents() const;
    // A loaded record plays back: its draws are the loaded numbers.
    void load(const std::string& inputFile, const std::string& randomFile, const std::string& maxFile,
              const std::string& catalogueFile);

    const std::vector<std::uint8_t>& recordedInputs() const { return inputs; }
    const std::vector<std::int32_t>& recordedRandoms() const { return randoms; }
    std::int32_t getRandomMax() const { return randomMax; }
    int getCatalogueSize() const { return catalogueSize; }

private:
    std::vector<std::uint8_t> inputs;
    std::vector<std::int32_t> randoms;
    std::vector<std::uint8_t> playbackInputs;
    std::vector<std::int32_t> playbackRandoms;
    std::size_t inputPosition = 0;
    std::size_t randomPosition = 0;
    SystemRandom generator;
    std::int32_t randomMax;
    int catalogueSize;
    std::size_t drawsThisTurn = 0;
    std::size_t mostDraws = 0;
    bool playback = false;  // loaded: draws hand out the loaded numbers
    std::string refused;
};
