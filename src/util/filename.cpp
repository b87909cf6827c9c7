/*
 * Turns the game's byte-string names into what the system's file calls take, with one set of
 * bodies for Windows and one for the rest, chosen at compile time. On Windows the file calls widen
 * their names through wideOfName first; elsewhere the bytes go to the standard library unchanged.
 * Text in the game's own encoding passes through nameOfText before it can serve as a name.
 */
#include "util/filename.h"

#include <algorithm>

#include "util/sjis.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32

std::wstring wideOfName(const std::string& name) {
    if (name.empty())
        return {};
    // The length is passed explicitly, so the count that comes back has no terminator in it. The
    // first call only measures and the second fills; an empty name has returned above because the
    // system call fails on a length of zero.
    const int length = static_cast<int>(name.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, name.data(), length, nullptr, 0)),
                      L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name.data(), length, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string nameOfWide(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    std::string name(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, name.data(), static_cast<int>(name.size()), nullptr,
                        nullptr);
    return name;
}

std::filesystem::path pathOfName(const std::string& name) { return std::filesystem::path(wideOfName(name)); }

std::string nameOfPath(const std::filesystem::path& path) { return nameOfWide(path.native()); }

std::FILE* openFile(const std::string& name, const char* mode) {
    // The wide call wants its mode wide as well, so that goes through the same conversion.
    return _wfopen(wideOfName(name).c_str(), wideOfName(mode).c_str());
}

int renameFile(const std::string& from, const std::string& to) {
    // Unlike the POSIX rename, this fails when the target already exists.
    return _wrename(wideOfName(from).c_str(), wideOfName(to).c_str());
}

int removeFile(const std::string& name) { return _wremove(wideOfName(name).c_str()); }

std::string separatorsToSlashes(const std::string& name) {
    std::string out = name;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string nameOfText(const std::string& text) {
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // 932 is the Windows code page for Shift-JIS. The text goes to UTF-16 first and from there to
    // UTF-8, as there is no direct conversion.
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(932, 0, text.data(), length, nullptr, 0)), L'\0');
    MultiByteToWideChar(932, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
    return nameOfWide(wide);
}

#else

std::filesystem::path pathOfName(const std::string& name) { return std::filesystem::path(name); }

std::string nameOfPath(const std::filesystem::path& path) { return path.string(); }

std::FILE* openFile(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }

int renameFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()); }

int removeFile(const std::string& name) { return std::remove(name.c_str()); }

std::string separatorsToSlashes(const std::string& name) { return backslashesToSlashes(name); }

std::string nameOfText(const std::string& text) { return text; }

#endif
