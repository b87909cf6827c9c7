#pragma once
// Making the folders a file needs inside a folder of the player's, such as
// "save/" or "replay/", without ever reaching outside it.

#include <string>
#include <vector>

// Creates the missing folders between root (which must exist) and the file
// path names. Only a relative path that starts with root + "/" and takes no
// "." or ".." step is served; anything else creates nothing, as does a root
// or a folder on the way that is a link. True when the file's folder exists
// afterwards.
bool makeFoldersBelow(const std::string& root, const std::string& path);

// Whether path, its links resolved, names a file inside one of the folders
// (their links resolved too), judged step by step: "/game-old" is not in
// "/game". A path that cannot be resolved lies nowhere.
bool liesWithin(const std::string& path, const std::vector<std::string>& folders);
