#pragma once
// The author's loop: one pattern plays in a window in the small layout and
// starts again from the beginning whenever its file is saved. A file that
// does not load or lint cleanly shows its errors in the window (and on
// standard error) until it is fixed; the window stays open throughout.

#include <string>

struct LabOptions;

// Returns the exit status once the window is closed or the cancel button
// is pressed.
int watchPattern(const std::string& gameFolder, const std::string& pattern, bool computerPlays,
                 const LabOptions& options);
