#pragma once
// How the game writes every file of its own: the whole new content goes to
// a temporary file beside the final one, which is then renamed over it, so
// that an interrupted write leaves the previous file whole.
//
// The folder may hold names a stranger planted (an unpacked settings or
// replay pack can carry links): a link at the temporary name is removed,
// never followed; the temporary is made anew and only by us; a link at the
// final name is replaced by the file, not written through; and a relative
// name whose folders pass through a link is not written at all. So nothing
// the game writes lands outside the folders it names.

#include <string>

// Replaces path by content through path + ".tmp". False, with the reason in
// the system's words in *why (when given), when the file could not be
// replaced; the old file is then untouched and no temporary file is left.
bool writeFileAtomically(const std::string& path, const std::string& content, std::string* why = nullptr);

// The same through a temporary file of another name, which must lie on the
// same file system as path for the rename to be one step.
bool writeFileAtomicallyVia(const std::string& temporary, const std::string& path, const std::string& content,
                            std::string* why = nullptr);
