#include "util/replacefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "util/filename.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace fs = std::filesystem;

namespace {

const char* const kThroughLink = "a folder on its way is a link";

bool fail(std::string* why, const std::string& reason) {
    if (why != nullptr)
        *why = reason;
    return false;
}

// A relative name is one inside the game folder; a link among its folders
// (a planted "save" or "user/x") would carry the file anywhere, and
// O_NOFOLLOW only guards the last step. An absolute name is the caller's
// own choice of place.
bool passesThroughLink(const std::string& name) {
    const fs::path path = pathOfName(name);
    if (path.has_root_path())
        return false;
    fs::path folder;
    for (auto step = path.begin(); step != path.end() && std::next(step) != path.end(); ++step) {
        folder /= *step;
        std::error_code ignored;
        if (fs::is_symlink(fs::symlink_status(folder, ignored)))
            return true;
    }
    return false;
}

#ifdef _WIN32

std::string systemReason(DWORD code) {
    return std::error_code(static_cast<int>(code), std::system_category()).message();
}

// CREATE_NEW fails on any name that exists, a link included, and the
// reparse flag keeps a link made between the delete and the create from
// being followed. DeleteFileW removes a link, not what it points to.
bool writeNew(const std::wstring& temporary, const std::string& content, std::string* why) {
    DeleteFileW(temporary.c_str());
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(why, systemReason(GetLastError()));
    bool written = true;
    for (std::size_t done = 0; written && done < content.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD wrote = 0;
        written = WriteFile(file, content.data() + done, chunk, &wrote, nullptr) != 0;
        done += wrote;
    }
    written = written && FlushFileBuffers(file) != 0;
    const DWORD code = GetLastError();
    written = CloseHandle(file) != 0 && written;
    if (!written) {
        DeleteFileW(temporary.c_str());
        return fail(why, systemReason(code));
    }
    return true;
}

// A link at the final name goes first, so that the rename puts the file in
// its place and nothing can be written through it.
bool moveOver(const std::wstring& temporary, const std::wstring& path, std::string* why) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        DeleteFileW(path.c_str());
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    const DWORD code = GetLastError();
    DeleteFileW(temporary.c_str());
    return fail(why, systemReason(code));
}

#else

bool writeAll(int descriptor, const std::string& content) {
    const char* next = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t wrote = ::write(descriptor, next, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        next += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// A stale temporary (or a link planted at its name) is unlinked, which
// removes the link itself and leaves a folder of that name standing; the
// new one is made only if nothing holds the name by then, and a link is
// never followed. The data reach the disk before the rename, so that after
// a power loss the final name holds the old or the new content, never a stub.
bool writeNew(const std::string& temporary, const std::string& content, std::string* why) {
    ::unlink(temporary.c_str());
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return fail(why, std::strerror(errno));
    bool written = writeAll(descriptor, content) && ::fsync(descriptor) == 0;
    int code = errno;
    if (::close(descriptor) != 0 && written) {
        written = false;
        code = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return fail(why, std::strerror(code != 0 ? code : EIO));
    }
    return true;
}

// rename replaces a link at the final name by the file, never its target.
bool moveOver(const std::string& temporary, const std::string& path, std::string* why) {
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    const int code = errno;
    ::unlink(temporary.c_str());
    return fail(why, std::strerror(code));
}

#endif

}  // namespace

bool writeFileAtomicallyVia(const std::string& temporary, const std::string& path, const std::string& content,
                            std::string* why) {
    if (passesThroughLink(path) || passesThroughLink(temporary))
        return fail(why, kThroughLink);
#ifdef _WIN32
    const std::wstring wideTemporary = wideOfName(temporary);
    return writeNew(wideTemporary, content, why) && moveOver(wideTemporary, wideOfName(path), why);
#else
    return writeNew(temporary, content, why) && moveOver(temporary, path, why);
#endif
}

bool writeFileAtomically(const std::string& path, const std::string& content, std::string* why) {
    return writeFileAtomicallyVia(path + ".tmp", path, content, why);
}
