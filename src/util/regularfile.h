#pragma once
// The one way the game reads a file it did not make in this run: its own
// settings, a pattern, an image, a replay. Any of them may be a stranger's,
// and a name can lead to a pipe (whose open waits for a writer that never
// comes), a device that never ends (/dev/zero), a folder or a file far larger
// than its kind. So a file is opened without waiting, asked what it is and
// how large, and read only when it is a plain file within the bound its
// caller gives; whatever else it is gets one reason, in words a player can
// act on. Names go through util/filename.h.

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <string>

#include "util/bmlline.h"

// Bounds of the kinds of file the game reads, each far above what the game
// itself writes or ships and far below what would hurt it.
constexpr std::uintmax_t kMaxSettingsFileBytes = std::uintmax_t{2} << 20;  // settings, names, ranking, statistics
constexpr std::uintmax_t kMaxDataFileBytes = std::uintmax_t{16} << 20;     // the font, the catalogue's data

enum class FileOpen { opened, missing, folder, notRegular, tooLarge, failed };

// What an open found, and the reason when it is not opened.
struct FileCheck {
    FileOpen result = FileOpen::failed;
    std::string why;  // "the file is a folder", ..., or the system's words
    bool opened() const { return result == FileOpen::opened; }
    // There, but a folder, a pipe or device, or past the bound: what a
    // reader names, where a file that is not there or does not open keeps
    // the reader's own words.
    bool refused() const {
        return result == FileOpen::folder || result == FileOpen::notRegular || result == FileOpen::tooLarge;
    }
};

// The file open for reading in binary, or null with check saying why; the
// bound is in bytes. A missing file keeps the system's words (errno is
// ENOENT), so readers that treat absence as usual can tell it.
FilePtr openRegularFile(const std::string& name, std::uintmax_t limit, FileCheck& check);

// The whole file, read as openRegularFile opens it; a file that grows past
// the bound while it is read is refused the same way.
struct FileRead {
    FileCheck check;
    std::string bytes;  // whole, when check.opened()
    bool whole() const { return check.opened(); }
};
FileRead readRegularFile(const std::string& name, std::uintmax_t limit);

// What is left of a file already open (after a ".bml" header), read as
// readRegularFile reads a whole one: check says opened, tooLarge or failed.
FileCheck readOpenFileRest(std::FILE* file, std::uintmax_t limit, std::string& bytes);

// The refusal's words for a file past the bound, as the messages print it:
// "the file is larger than 4 MB".
std::string fileTooLargeText(std::uintmax_t limit);

// Whether the name leads to a plain file that opens, of any size: asked of
// a file that is read later by its own reader, which bounds its size.
bool opensAsRegularFile(const std::string& name);

// A player's own file (the ranking, the names, the statistics, the computer
// player's voters), read as an empty one when it is missing; one that is
// there but no plain file of a settings file's size, or does not read, is
// read as empty too, as a damaged one would, and log (not owned) gets one
// "warn: " line naming it. What the read found comes back with the bytes.
FileRead readPlayerFile(const std::string& name, std::ostream& log);
