#pragma once
// The two top-ten lists kept in "save/score.dat": one for normal and simple
// play, one for special play, and where the last result went. Owned by the
// menus object; read when it is made, written after every recorded game.

#include <array>
#include <cstdint>
#include <string>

struct RankingEntry {
    std::string name;         // no white space: the file splits at it
    std::int32_t score = 0;   // an empty place holds 0 under no name
};

struct Rankings {
    static constexpr const char* kFile = "save/score.dat";
    static constexpr int kPlaces = 10;

    std::array<RankingEntry, kPlaces> normalRanking;
    std::array<RankingEntry, kPlaces> specialRanking;
    std::int32_t lastScore = 0;
    // 0 to 9: place in normalRanking; 10 to 19: place in specialRanking
    // plus 10; -2 / -3: not placed in the normal / special list; -1: no
    // result to show.
    int lastRankIndex = -1;

    // Lines that are missing or do not read leave empty places.
    void load(const std::string& path = kFile);
    // Enters the score under name into the list special chooses, above any
    // equal score, and rewrites the file; false when it could not be written
    // (the lists are updated all the same).
    bool record(std::int32_t score, bool special, const std::string& name, const std::string& path = kFile);
    // The twenty lines of the file.
    std::string text() const;
};
