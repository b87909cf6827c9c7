#pragma once
// A saved replay on disk: six files side by side under one prefix (the
// record's four, the name line and the settings), which older tools read
// one by one, and a seventh, "-manifest.dat", that binds them together: the
// size and checksum of each of the six and what the game was played with
// beyond its settings file (the pattern file and the settings the game was
// made with).
//
// A save must never leave a slot made of two games, yet six files cannot be
// replaced in one step. So the new files are first written whole into a
// folder of their own beside the slot ("3.saving"), which is then renamed
// to "3.commit" in one step: from that moment the new replay counts as
// saved. Its files are then moved into place one by one, the manifest last,
// and the folder goes. Whoever finds a "3.commit" folder (the next save, the
// replay list, a playback) finishes that move first; a "3.saving" folder is
// a save that never finished and is dropped. A crash therefore leaves the
// whole old replay or the whole new one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct PlaySettings;

// More than a row of the replay list shows.
constexpr std::size_t kListedTitleBytes = 200;

// The six files, by the suffix that follows "prefix-".
constexpr std::size_t kReplayPartCount = 6;
extern const std::array<const char*, kReplayPartCount> kReplayParts;  // "input.dat", ..., "conf.dat"

// A file the game read, as it was then.
struct ReplayFileStamp {
    std::string path;
    std::uintmax_t size = 0;
    std::uint32_t sum = 0;
};

// What the game was played with that its settings file cannot say: the run
// configuration's values (as text, by name), the file played when it was
// one pattern or an action file, and the pattern files the bosses drew from.
struct ReplayPlayedWith {
    std::vector<std::pair<std::string, std::string>> values;
    std::string patternFile;  // empty for the built-in list
    std::uintmax_t patternSize = 0;
    std::uint32_t patternSum = 0;
    std::vector<ReplayFileStamp> listed;
};

// The values of the settings a game was made with that decide it, with the
// pattern files its bosses had.
ReplayPlayedWith playedWith(const PlaySettings& conf, const std::vector<std::string>& patternFiles = {});
// Puts recorded values back into conf; unknown names and values that do not
// read are left out, and so are numbers outside the range of the setting
// they come from (a stranger's manifest could name any), each of which the
// result describes. The action file and its kind come back only as a pair.
std::vector<std::string> restorePlayedWith(const ReplayPlayedWith& played, PlaySettings& conf);

// CRC-32 of the bytes, as zip files carry it.
std::uint32_t checksumOf(const std::string& bytes);

// Saves the six contents (in kReplayParts order) as one unit; false when
// the new replay could not be saved (the old one is then still whole) or
// could not yet be moved into place (the next look at the slot does it).
// The folder prefix lies in must exist.
bool writeReplaySlot(const std::string& prefix, const std::array<std::string, kReplayPartCount>& contents,
                     const ReplayPlayedWith& played);

// Finishes a save that was interrupted after it counted as saved, and drops
// one interrupted before.
void recoverReplaySlot(const std::string& prefix);

// What a look at a slot's files found.
struct ReplaySlotCheck {
    bool present = false;       // the name file is there (the list shows the slot)
    bool playable = false;      // the files belong together and read
    std::string problem;        // when not playable: the file and what is wrong with it
    std::optional<ReplayPlayedWith> played;  // from the manifest; none for a replay saved without one
    // The name file's two lines, for the list; a title may hold blanks and
    // brackets, and one longer than kListedTitleBytes is cut at a
    // character's end, so that the list never measures or draws the rest.
    std::string title;
    std::string result;
};

// Looks at the files under prefix (after recovering the slot). A replay
// saved with a manifest must agree with it file by file; one saved without
// (by earlier builds, or a model replay) must have all six files, whole
// random numbers within their recorded maximum, and readable numbers.
ReplaySlotCheck checkReplaySlot(const std::string& prefix);

// A file a replay played that is gone or no longer the same.
struct ReplayFileProblem {
    std::string file;
    bool gone = false;  // else changed since the recording
};
std::optional<ReplayFileProblem> patternFileProblem(const ReplayPlayedWith& played);

// The first file the manifest names that a playback may not read: one that
// lies outside the folders (gameFolders(), links resolved), unless the
// recorded pattern is commandLineFile, the file this run was started with
// (empty for none), whose action file may list files anywhere.
std::optional<std::string> fileOutside(const ReplayPlayedWith& played, const std::vector<std::string>& folders,
                                       const std::string& commandLineFile);
