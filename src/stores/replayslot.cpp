#include "stores/replayslot.h"

#include <boost/crc.hpp>

#include <cerrno>
#include <cmath>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "bulletml/xmlload.h"
#include "catalogue/bulletinfo.h"
#include "platform/platform.h"
#include "util/folders.h"
#include "util/regularfile.h"
#include "util/replacefile.h"
#include "util/settingtable.h"
#include "util/sjis.h"
#include "world/playsettings.h"
#include "world/replay.h"

const std::array<const char*, kReplayPartCount> kReplayParts = {"input.dat", "rnd.dat",  "rndmax.dat",
                                                                  "bullets.dat", "name.dat", "conf.dat"};

namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestPart = "manifest.dat";
constexpr const char* kManifestFirstLine = "torvex replay manifest 1";
constexpr std::size_t kIndexOfRnd = 1;
constexpr std::size_t kIndexOfMax = 2;
constexpr std::size_t kIndexOfBullets = 3;
constexpr std::size_t kIndexOfName = 4;

// Every play setting that can change what a game does or shows, under the
// name the manifest gives it. One table serves both directions. A number
// comes back only when it lies in the range of the setting it was made
// from (its value divided by unit is the setting's). The mode, which the
// manifest writes first, and the action kind are numbers of enums and
// have their own lines.
struct IntField {
    const char* name;
    int PlaySettings::*field;
    const char* setting;
};
struct RealField {
    const char* name;
    double PlaySettings::*field;
    const char* setting;
    double unit;
};
struct FlagField {
    const char* name;
    bool PlaySettings::*field;
};
constexpr const char* kModeName = "mode";  // the setting's name too
const IntField kIntFields[] = {{"enemies", &PlaySettings::enemyCount, "enemy_num"},
                               {"level", &PlaySettings::level, "level"},
                               {"density", &PlaySettings::bulletDensity, "bullet_density"},
                               {"fps", &PlaySettings::fps, "fps"}};
const RealField kRealFields[] = {{"speed", &PlaySettings::speed, "speed", 0.01},
                                 {"player_size", &PlaySettings::playerSize, "player_size", 1},
                                 {"player_speed", &PlaySettings::playerSpeed, "player_speed", kPlayerSpeedPerStep},
                                 {"player_speed_slow", &PlaySettings::playerSpeedSlow, "player_speed2",
                                  kPlayerSpeedPerStep}};
const FlagField kFlagFields[] = {{"speed_changed", &PlaySettings::speedChanged},
                                 {"computer", &PlaySettings::computerPlays},
                                 {"special", &PlaySettings::special},
                                 {"announce", &PlaySettings::announcePatterns}};

std::string realText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::optional<long> wholeNumber(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::uintmax_t> sizeNumber(const std::string& text) {
    if (text.empty() || text[0] == '-')
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const std::uintmax_t value = std::strtoumax(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> sumNumber(const std::string& text) {
    if (text.size() != 8)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (errno != 0 || end != text.c_str() + text.size())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string sumText(std::uint32_t sum) {
    char text[9];
    std::snprintf(text, sizeof text, "%08" PRIx32, sum);
    return text;
}

// Only a plain file within its bound: a name that leads to a device, a pipe
// or a huge file could otherwise keep the read going forever.
std::optional<std::string> readWhole(const std::string& name, std::uintmax_t limit) {
    FileRead read = readRegularFile(name, limit);
    if (!read.whole())
        return std::nullopt;
    return std::move(read.bytes);
}

// The largest each part can be for a game the record allows (the title
// line is a pattern's, the settings a settings file's); the manifest lists
// a line a pattern file.
std::uintmax_t partLimit(std::size_t i) {
    if (i < ReplayRecord::kMaxFileBytes.size())
        return ReplayRecord::kMaxFileBytes[i];
    return i == kIndexOfName ? kMaxPatternFileBytes : kMaxSettingsFileBytes;
}
constexpr std::uintmax_t kMaxManifestBytes = kMaxPatternFileBytes;

std::string partName(const std::string& prefix, const char* part) { return prefix + "-" + part; }

std::string manifestText(const std::array<std::string, kReplayPartCount>& contents, const ReplayPlayedWith& played) {
    std::string text = std::string(kManifestFirstLine) + "\n";
    for (std::size_t i = 0; i < kReplayPartCount; ++i)
        text += std::string(kReplayParts[i]) + " " + std::to_string(contents[i].size()) + " " +
                sumText(checksumOf(contents[i])) + "\n";
    if (!played.patternFile.empty())
        text += "pattern " + std::to_string(played.patternSize) + " " + sumText(played.patternSum) + " " +
                played.patternFile + "\n";
    for (const ReplayFileStamp& file : played.listed)
        text += "listed " + std::to_string(file.size) + " " + sumText(file.sum) + " " + file.path + "\n";
    for (const auto& [name, value] : played.values)
        text += "value " + name + " " + value + "\n";
    // The last line sums all before it, so a manifest cut short or changed
    // by hand is told from a whole one.
    return text + "end " + sumText(checksumOf(text)) + "\n";
}

struct Manifest {
    std::array<std::uintmax_t, kReplayPartCount> sizes{};
    std::array<std::uint32_t, kReplayPartCount> sums{};
    ReplayPlayedWith played;
};

// None when the text is not a whole manifest of this kind.
std::optional<Manifest> parseManifest(const std::string& text) {
    const std::string::size_type endLine = text.rfind("\nend ");
    if (endLine == std::string::npos)
        return std::nullopt;
    const std::string body = text.substr(0, endLine + 1);
    if (text.substr(endLine + 1) != "end " + sumText(checksumOf(body)) + "\n")
        return std::nullopt;
    std::istringstream lines(body);
    std::string line;
    if (!std::getline(lines, line) || line != kManifestFirstLine)
        return std::nullopt;
    Manifest manifest;
    std::array<bool, kReplayPartCount> seen{};
    while (std::getline(lines, line)) {
        const std::string::size_type blank = line.find(' ');
        if (blank == std::string::npos)
            return std::nullopt;
        const std::string word = line.substr(0, blank);
        const std::string rest = line.substr(blank + 1);
        if (word == "value") {
            const std::string::size_type cut = rest.find(' ');
            if (cut == std::string::npos)
                return std::nullopt;
            manifest.played.values.emplace_back(rest.substr(0, cut), rest.substr(cut + 1));
            continue;
        }
        std::istringstream words(rest);
        std::string size, sum;
        words >> size >> sum;
        const auto sizeValue = sizeNumber(size);
        const auto sumValue = sumNumber(sum);
        if (!sizeValue || !sumValue)
            return std::nullopt;
        if (word == "pattern" || word == "listed") {
            std::string file;
            std::getline(words >> std::ws, file);
            if (file.empty())
                return std::nullopt;
            if (word == "listed") {
                manifest.played.listed.push_back({file, *sizeValue, *sumValue});
                continue;
            }
            manifest.played.patternFile = file;
            manifest.played.patternSize = *sizeValue;
            manifest.played.patternSum = *sumValue;
            continue;
        }
        std::size_t i = 0;
        while (i < kReplayPartCount && word != kReplayParts[i])
            ++i;
        if (i == kReplayPartCount || seen[i])
            return std::nullopt;
        seen[i] = true;
        manifest.sizes[i] = *sizeValue;
        manifest.sums[i] = *sumValue;
    }
    for (bool s : seen)
        if (!s)
            return std::nullopt;
    return manifest;
}

// After a crash the renames must be on the disk, not only in the cache,
// before the next step trusts them. Elsewhere than POSIX, a rename that has
// returned is as lasting as the system makes it.
void syncFolder(const std::string& folder) {
#ifndef _WIN32
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
#else
    (void)folder;
#endif
}

std::string folderOf(const std::string& prefix) { return nameOfPath(pathOfName(prefix).parent_path()); }

// Moves what is left of a committed save into place, the manifest last, so
// that a slot whose manifest is new has every new file beside it. A move
// that fails leaves the commit folder for the next look to finish.
bool finishCommit(const std::string& prefix) {
    const std::string commit = prefix + ".commit";
    std::error_code error;
    for (std::size_t i = 0; i <= kReplayPartCount; ++i) {
        const char* part = i < kReplayPartCount ? kReplayParts[i] : kManifestPart;
        const fs::path from = pathOfName(commit + "/" + part);
        if (!fs::exists(from, error))
            continue;
        fs::rename(from, pathOfName(partName(prefix, part)), error);
        if (error)
            return false;
    }
    syncFolder(folderOf(prefix));
    fs::remove_all(pathOfName(commit), error);
    return true;
}

// Numbers of a replay that earlier builds saved without a manifest: what
// makes a slot unplayable is anything the playback could only guess at.
std::optional<std::string> plausibilityProblem(const std::string& prefix,
                                               const std::array<std::string, kReplayPartCount>& contents,
                                               bool present) {
    const std::string& randoms = contents[kIndexOfRnd];
    if (randoms.size() % 4 != 0)
        return partName(prefix, kReplayParts[kIndexOfRnd]) + ": not whole numbers";
    const auto maximum = wholeNumber(contents[kIndexOfMax]);
    if (!maximum || *maximum <= 0 || *maximum > INT32_MAX)
        return partName(prefix, kReplayParts[kIndexOfMax]) + ": no maximum";
    for (std::size_t i = 0; i < randoms.size(); i += 4) {
        const auto u = static_cast<std::uint32_t>(static_cast<unsigned char>(randoms[i])) |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(randoms[i + 1])) << 8 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(randoms[i + 2])) << 16 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(randoms[i + 3])) << 24;
        const auto value = static_cast<std::int32_t>(u);
        if (value < 0 || value > *maximum)
            return partName(prefix, kReplayParts[kIndexOfRnd]) + ": a number beyond the maximum";
    }
    if (!wholeNumber(contents[kIndexOfBullets]))
        return partName(prefix, kReplayParts[kIndexOfBullets]) + ": no pattern count";
    if (!present)
        return std::nullopt;
    const std::string& name = contents[kIndexOfName];
    const std::string::size_type lineEnd = name.find('\n');
    const std::string result = lineEnd == std::string::npos ? std::string() : name.substr(lineEnd + 1);
    std::size_t digits = 0;
    while (digits < result.size() && result[digits] >= '0' && result[digits] <= '9')
        ++digits;
    const std::string unit = result.substr(digits);
    if (digits == 0 || (unit != "Sec" && unit != "Rank"))
        return partName(prefix, kReplayParts[kIndexOfName]) + ": no title and result";
    return std::nullopt;
}

}  // namespace

std::uint32_t checksumOf(const std::string& bytes) {
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

ReplayFileStamp stampOf(const std::string& path) {
    const std::string bytes = readWhole(path, kMaxPatternFileBytes).value_or(std::string());
    return {path, bytes.size(), checksumOf(bytes)};
}

ReplayPlayedWith playedWith(const PlaySettings& conf, const std::vector<std::string>& patternFiles) {
    ReplayPlayedWith played;
    played.values.emplace_back(kModeName, std::to_string(rowOfGameMode(conf.mode)));
    for (const IntField& f : kIntFields)
        played.values.emplace_back(f.name, std::to_string(conf.*f.field));
    for (const RealField& f : kRealFields)
        played.values.emplace_back(f.name, realText(conf.*f.field));
    for (const FlagField& f : kFlagFields)
        played.values.emplace_back(f.name, conf.*f.field ? "1" : "0");
    played.values.emplace_back("kind", std::to_string(static_cast<int>(conf.actionKind)));
    if (conf.actionKind != ActionKind::BuiltIns) {
        const ReplayFileStamp stamp = stampOf(conf.actionFile);
        played.patternFile = stamp.path;
        played.patternSize = stamp.size;
        played.patternSum = stamp.sum;
    }
    for (const std::string& file : patternFiles)
        if (file != played.patternFile)
            played.listed.push_back(stampOf(file));
    return played;
}

std::vector<std::string> restorePlayedWith(const ReplayPlayedWith& played, PlaySettings& conf) {
    std::vector<std::string> refused;
    auto inRange = [&](const std::string& name, const std::string& text, const char* setting, double value) {
        // The division may miss an edge of the range by its last bit.
        const auto problem = settingRangeProblem(*findSetting(setting), std::round(value * 1e9) / 1e9);
        if (problem)
            refused.push_back("\"" + name + "\" = \"" + text + "\" is \"" + setting + "\" = " + realText(value) +
                              ", which " + *problem);
        return !problem;
    };
    auto wholeInRange = [&](const std::string& name, const std::string& text,
                            const char* setting) -> std::optional<int> {
        if (const auto value = wholeNumber(text); value && *value >= INT32_MIN && *value <= INT32_MAX &&
                                                  inRange(name, text, setting, static_cast<double>(*value)))
            return static_cast<int>(*value);
        return std::nullopt;
    };
    for (const auto& [name, text] : played.values) {
        // The setting's range holds only the mode menu's rows.
        if (name == kModeName)
            if (const auto row = wholeInRange(name, text, kModeName))
                conf.mode = gameModeOfRow(static_cast<unsigned>(*row));
        for (const IntField& f : kIntFields)
            if (name == f.name)
                if (const auto value = wholeInRange(name, text, f.setting))
                    conf.*f.field = *value;
        for (const RealField& f : kRealFields)
            if (name == f.name) {
                char* end = nullptr;
                const double value = std::strtod(text.c_str(), &end);
                if (!text.empty() && end == text.c_str() + text.size() && inRange(name, text, f.setting, value / f.unit))
                    conf.*f.field = value;
            }
        for (const FlagField& f : kFlagFields)
            if (name == f.name && (text == "0" || text == "1"))
                conf.*f.field = text == "1";
        if (name == "kind") {
            const auto kind = wholeNumber(text);
            if (kind == 0L) {
                conf.actionKind = ActionKind::BuiltIns;
            } else if ((kind == 1L || kind == 2L) && !played.patternFile.empty()) {
                conf.actionKind = static_cast<ActionKind>(*kind);
                conf.actionFile = played.patternFile;
            }
        }
    }
    return refused;
}

namespace {

// The size is compared before anything is read, so a manifest that names
// some huge file costs nothing. No pattern is an empty file, and the files
// of the system that claim to be empty are no patterns.
std::optional<ReplayFileProblem> stampProblem(const std::string& path, std::uintmax_t recordedSize,
                                               std::uint32_t recordedSum) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(pathOfName(path), error);
    if (error || !fs::is_regular_file(pathOfName(path), error))
        return ReplayFileProblem{path, true};
    const auto bytes = size == recordedSize && recordedSize > 0 ? readWhole(path, kMaxPatternFileBytes) : std::nullopt;
    if (!bytes || bytes->size() != recordedSize || checksumOf(*bytes) != recordedSum)
        return ReplayFileProblem{path, false};
    return std::nullopt;
}

}  // namespace

std::optional<ReplayFileProblem> patternFileProblem(const ReplayPlayedWith& played) {
    if (!played.patternFile.empty())
        if (auto problem = stampProblem(played.patternFile, played.patternSize, played.patternSum))
            return problem;
    for (const ReplayFileStamp& file : played.listed)
        if (auto problem = stampProblem(file.path, file.size, file.sum))
            return problem;
    return std::nullopt;
}

// A manifest is a stranger's text: the names in it are only trusted where
// the player's own start of the game vouches for them.
std::optional<std::string> fileOutside(const ReplayPlayedWith& played, const std::vector<std::string>& folders,
                                       const std::string& commandLineFile) {
    std::error_code error;
    if (!commandLineFile.empty() && !played.patternFile.empty() &&
        fs::equivalent(pathOfName(played.patternFile), pathOfName(commandLineFile), error))
        return std::nullopt;
    if (!played.patternFile.empty() && !liesWithin(played.patternFile, folders))
        return played.patternFile;
    for (const ReplayFileStamp& file : played.listed)
        if (!liesWithin(file.path, folders))
            return file.path;
    return std::nullopt;
}

bool writeReplaySlot(const std::string& prefix, const std::array<std::string, kReplayPartCount>& contents,
                     const ReplayPlayedWith& played) {
    recoverReplaySlot(prefix);
    const std::string saving = prefix + ".saving";
    std::error_code error;
    fs::create_directories(pathOfName(saving), error);
    if (error)
        return false;
    bool written = true;
    for (std::size_t i = 0; i < kReplayPartCount && written; ++i)
        written = writeFileAtomically(saving + "/" + kReplayParts[i], contents[i]);
    written = written && writeFileAtomically(saving + "/" + kManifestPart, manifestText(contents, played));
    if (written) {
        syncFolder(saving);
        fs::rename(pathOfName(saving), pathOfName(prefix + ".commit"), error);
        written = !error;
    }
    if (!written) {
        fs::remove_all(pathOfName(saving), error);
        return false;
    }
    syncFolder(folderOf(prefix));
    return finishCommit(prefix);
}

// A link planted at the name of a save in progress would have the files of
// some other folder moved into the slot, or the new ones written there: it
// is no save of ours and goes (the link, not what it leads to).
void recoverReplaySlot(const std::string& prefix) {
    std::error_code error;
    for (const char* step : {".commit", ".saving"})
        if (fs::is_symlink(fs::symlink_status(pathOfName(prefix + step), error)))
            fs::remove(pathOfName(prefix + step), error);
    if (fs::exists(pathOfName(prefix + ".commit"), error))
        finishCommit(prefix);
    if (fs::exists(pathOfName(prefix + ".saving"), error))
        fs::remove_all(pathOfName(prefix + ".saving"), error);
}

ReplaySlotCheck checkReplaySlot(const std::string& prefix) {
    recoverReplaySlot(prefix);
    ReplaySlotCheck check;
    std::error_code error;
    std::array<std::string, kReplayPartCount> contents;
    check.present = fs::exists(pathOfName(partName(prefix, kReplayParts[kIndexOfName])), error);
    FileRead manifestRead = readRegularFile(partName(prefix, kManifestPart), kMaxManifestBytes);
    if (manifestRead.check.refused()) {
        check.problem = partName(prefix, kManifestPart) + ": " + manifestRead.check.why;
        return check;
    }
    const auto manifestBytes =
        manifestRead.whole() ? std::optional<std::string>(std::move(manifestRead.bytes)) : std::nullopt;
    const auto manifest = manifestBytes ? parseManifest(*manifestBytes) : std::nullopt;
    if (manifestBytes && !manifest) {
        check.problem = partName(prefix, kManifestPart) + ": damaged";
        return check;
    }
    // A part of another size than the manifest says is told before anything
    // is read: a list of slots whose parts are each as large as a game can
    // make them would otherwise be read whole, slot by slot. One past the
    // bound is refused for its size when it is read.
    if (manifest)
        for (std::size_t i = 0; i < kReplayPartCount; ++i) {
            const std::uintmax_t size = fs::file_size(pathOfName(partName(prefix, kReplayParts[i])), error);
            if (!error && size != manifest->sizes[i] && size <= partLimit(i)) {
                check.problem = partName(prefix, kReplayParts[i]) + ": does not belong to this replay";
                return check;
            }
        }
    for (std::size_t i = 0; i < kReplayPartCount; ++i) {
        FileRead read = readRegularFile(partName(prefix, kReplayParts[i]), partLimit(i));
        // A model replay copied in by hand may come without its name line,
        // which only the list reads.
        if (!read.whole() && i == kIndexOfName && !manifestBytes && !read.check.refused())
            continue;
        if (!read.whole()) {
            check.problem = partName(prefix, kReplayParts[i]) + ": " +
                            (read.check.refused() ? read.check.why : std::string("cannot be read"));
            return check;
        }
        contents[i] = std::move(read.bytes);
    }
    if (manifest) {
        for (std::size_t i = 0; i < kReplayPartCount; ++i)
            if (contents[i].size() != manifest->sizes[i] || checksumOf(contents[i]) != manifest->sums[i]) {
                check.problem = partName(prefix, kReplayParts[i]) + ": does not belong to this replay";
                return check;
            }
        check.played = manifest->played;
    }
    std::istringstream nameLines(contents[kIndexOfName]);
    std::getline(nameLines, check.title);
    std::getline(nameLines, check.result);
    for (std::string* line : {&check.title, &check.result})
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
    std::size_t cut = 0;
    while (cut < check.title.size() && cut + shiftJisCharLength(check.title, cut) <= kListedTitleBytes)
        cut += shiftJisCharLength(check.title, cut);
    check.title.resize(cut);
    if (const auto problem = plausibilityProblem(prefix, contents, check.present)) {
        check.problem = *problem;
        return check;
    }
    check.playable = true;
    return check;
}
