#pragma once
// File names as the game holds them, and the only place they are turned into
// the system's own. The game keeps a name as a std::string of UTF-8 on
// Windows (bytes as the system gives them elsewhere, which on Linux is UTF-8
// too), so that any name, in any system locale, survives the trip. Windows
// reaches its files through the wide API only: the narrow one would read a
// name in the code page of the day and turn what it cannot spell into "?".
// Every file the game opens, renames, removes or lists goes through here.

#include <cstdio>
#include <filesystem>
#include <string>

std::filesystem::path pathOfName(const std::string& name);
std::string nameOfPath(const std::filesystem::path& path);

// As std::fopen, std::rename and std::remove, errno included.
std::FILE* openFile(const std::string& name, const char* mode);
int renameFile(const std::string& from, const std::string& to);
int removeFile(const std::string& name);

// A name given in the Windows forms ("C:\dir\x.bml", "user\x.bml") with
// "/" between its folders. On Windows every "\" is one, since no UTF-8
// character holds that byte; elsewhere names are bytes as given, perhaps
// Shift-JIS, whose second bytes may be 0x5C and stay.
std::string separatorsToSlashes(const std::string& name);

// The file name a text of the game's (Shift-JIS, as a ".bml" declares its
// own name) stands for: on Windows converted to the names the game holds,
// elsewhere the bytes as they are.
std::string nameOfText(const std::string& text);

#ifdef _WIN32
// Between the UTF-8 the game holds and the UTF-16 of the wide API.
std::wstring wideOfName(const std::string& name);
std::string nameOfWide(const std::wstring& wide);
#endif
