#include "stores/ranking.h"

#include <cctype>
#include <iostream>
#include <sstream>

#include "catalogue/bulletinfo.h"
#include "util/regularfile.h"
#include "util/replacefile.h"

namespace {

// Reads one place from its line: the name and the score, or, for a place
// that was written empty, the score alone. A line that reads neither way
// leaves the place empty. Reading line by line keeps a damaged line from
// spoiling the places after it.
RankingEntry readPlace(const std::string& line) {
    std::istringstream words(line);
    std::string first;
    std::string second;
    words >> first >> second;
    RankingEntry entry;
    std::istringstream number(second.empty() ? first : second);
    std::int32_t score;
    if (!(number >> score) || !(number >> std::ws).eof())
        return entry;
    entry.score = score;
    if (!second.empty())
        entry.name = first;
    return entry;
}

// A blank inside a name would split its line into three words; names from
// the entry screen never hold one, but a hand-edited settings file may.
std::string withoutBlanks(const std::string& name) {
    std::string kept;
    for (char c : name)
        if (!std::isspace(static_cast<unsigned char>(c)))
            kept.push_back(c);
    return kept;
}

}  // namespace

void Rankings::load(const std::string& path) {
    normalRanking = {};
    specialRanking = {};
    std::istringstream in(readPlayerFile(path, std::cerr).bytes);
    std::string line;
    for (auto* list : {&normalRanking, &specialRanking})
        for (RankingEntry& entry : *list)
            if (std::getline(in, line))
                entry = readPlace(line);
}

bool Rankings::record(std::int32_t score, bool special, const std::string& name, const std::string& path) {
    lastScore = score;
    lastRankIndex = special ? -3 : -2;
    auto& list = special ? specialRanking : normalRanking;
    for (int i = 0; i < kPlaces; ++i) {
        if (list[i].score <= score) {
            for (int j = kPlaces - 1; j > i; --j)
                list[j] = list[j - 1];
            list[i] = RankingEntry{withoutBlanks(name), score};
            lastRankIndex = special ? i + 10 : i;
            break;
        }
    }
    return writeFileAtomically(path, text());
}

std::string Rankings::text() const {
    std::string out;
    for (const auto* list : {&normalRanking, &specialRanking})
        for (const RankingEntry& entry : *list)
            out += withoutBlanks(entry.name) + "\t" + std::to_string(entry.score) + "\n";
    return out;
}
