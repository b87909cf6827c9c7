#pragma once
// Making the folders a file needs inside a folder of the player's, such as
// "save/" or "replay/", without ever reaching outside it.

#include <string>

// Creates the missing folders between root (which must exist) and the file
// path names. Only a relative path that starts with root + "/" and takes no
// "." or ".." step is served; anything else creates nothing. True when the
// file's folder exists afterwards.
bool makeFoldersBelow(const std::string& root, const std::string& path);
