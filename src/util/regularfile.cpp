#include "util/regularfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "util/filename.h"

namespace {

FilePtr refuse(FileCheck& check, FileOpen result, std::string why) {
    check.result = result;
    check.why = std::move(why);
    return nullptr;
}

FilePtr refuseWithErrno(FileCheck& check) {
    const int error = errno;
    return refuse(check, error == ENOENT ? FileOpen::missing : FileOpen::failed, std::strerror(error));
}

std::string notRegularText() { return "the file is not a regular file (a pipe or a device)"; }
std::string folderText() { return "the file is a folder"; }

}  // namespace

std::string fileTooLargeText(std::uintmax_t limit) {
    std::string size;
    if (limit % (std::uintmax_t{1} << 20) == 0)
        size = std::to_string(limit >> 20) + " MB";
    else if (limit % 1024 == 0)
        size = std::to_string(limit >> 10) + " KB";
    else
        size = std::to_string(limit) + " bytes";
    return "the file is larger than " + size;
}

#ifdef _WIN32

// Windows has no pipes in the folder tree, but its device names ("CON",
// "NUL", "COM1", also with an extension) open anywhere; the type of the open
// handle tells a disk file from them. Opening a device does not wait.
FilePtr openRegularFile(const std::string& name, std::uintmax_t limit, FileCheck& check) {
    const int descriptor = _wopen(wideOfName(name).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0) {
        // A folder does not open as a file here at all.
        struct _stat64 status;
        if (errno == EACCES && _wstat64(wideOfName(name).c_str(), &status) == 0 && (status.st_mode & _S_IFDIR))
            return refuse(check, FileOpen::folder, folderText());
        return refuseWithErrno(check);
    }
    struct _stat64 status;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (GetFileType(handle) != FILE_TYPE_DISK || _fstat64(descriptor, &status) != 0 ||
        (status.st_mode & _S_IFREG) == 0) {
        const bool folder = _fstat64(descriptor, &status) == 0 && (status.st_mode & _S_IFDIR);
        _close(descriptor);
        return folder ? refuse(check, FileOpen::folder, folderText())
                      : refuse(check, FileOpen::notRegular, notRegularText());
    }
    if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        _close(descriptor);
        return refuse(check, FileOpen::tooLarge, fileTooLargeText(limit));
    }
    std::FILE* file = _fdopen(descriptor, "rb");
    if (file == nullptr) {
        _close(descriptor);
        return refuseWithErrno(check);
    }
    check.result = FileOpen::opened;
    check.why.clear();
    return FilePtr(file);
}

#else

// O_NONBLOCK keeps the open of a pipe from waiting for a writer; once the
// file is known to be a plain file the flag is dropped again, since it means
// nothing for one.
FilePtr openRegularFile(const std::string& name, std::uintmax_t limit, FileCheck& check) {
    const int descriptor = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return refuseWithErrno(check);
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        FilePtr none = refuseWithErrno(check);
        ::close(descriptor);
        return none;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return S_ISDIR(status.st_mode) ? refuse(check, FileOpen::folder, folderText())
                                       : refuse(check, FileOpen::notRegular, notRegularText());
    }
    if (static_cast<std::uintmax_t>(status.st_size) > limit) {
        ::close(descriptor);
        return refuse(check, FileOpen::tooLarge, fileTooLargeText(limit));
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    std::FILE* file = flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1
                          ? nullptr
                          : ::fdopen(descriptor, "rb");
    if (file == nullptr) {
        FilePtr none = refuseWithErrno(check);
        ::close(descriptor);
        return none;
    }
    check.result = FileOpen::opened;
    check.why.clear();
    return FilePtr(file);
}

#endif

// The size the system gave is only where the read starts: a file may grow
// while it is read, or claim less than it holds, so the read itself stops
// one byte past the bound.
FileCheck readOpenFileRest(std::FILE* file, std::uintmax_t limit, std::string& bytes) {
    char block[65536];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        if (bytes.size() + got > limit) {
            bytes.clear();
            return {FileOpen::tooLarge, fileTooLargeText(limit)};
        }
        bytes.append(block, got);
    }
    if (std::ferror(file) != 0) {
        bytes.clear();
        return {FileOpen::failed, std::strerror(errno)};
    }
    return {FileOpen::opened, ""};
}

FileRead readRegularFile(const std::string& name, std::uintmax_t limit) {
    FileRead read;
    FilePtr file = openRegularFile(name, limit, read.check);
    if (file != nullptr)
        read.check = readOpenFileRest(file.get(), limit, read.bytes);
    return read;
}

bool opensAsRegularFile(const std::string& name) {
    FileCheck check;
    return openRegularFile(name, UINTMAX_MAX, check) != nullptr;
}

FileRead readPlayerFile(const std::string& name, std::ostream& log) {
    FileRead read = readRegularFile(name, kMaxSettingsFileBytes);
    if (!read.whole() && read.check.result != FileOpen::missing)
        log << "warn: " << name << ": " << read.check.why << "; it is read as empty" << std::endl;
    return read;
}
