/*
 * Answers where the program, its shipped data and the player's files lie, and prepares the process
 * to run there. enterGameFolder ties most of it together: it finds the program's folder, compares
 * it with the registered one on Windows, and for an installed game readies the player's folder
 * before changing into it. Failures come back as empty optionals or a reason string, and file
 * calls take error codes instead of throwing. The Windows log helpers build their paths from the
 * program's folder, so a later change of the current folder does not move them.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

std::optional<std::string> readAssociationCommand() {
#ifdef _WIN32
    HKEY key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"bml_auto_file\\Shell\\open\\command", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring buffer(4096, L'\0');
    // One character is held back from the size offered, because a registry string may be stored
    // without its terminator. The last of the 4096 stays zero, so the search for it below always
    // finds one. A value longer than 4095 characters fails the query and counts as no association.
    DWORD size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    LONG status = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    buffer.resize(buffer.find(L'\0'));
    return nameOfWide(buffer);
#else
    return std::nullopt;
#endif
}

std::string folderOfCommand(const std::string& command) {
    std::string text = !command.empty() && command[0] == '"' ? command.substr(1) : command;
    // A command such as "C:\Games\bml.exe" "%1" loses its first quote and is cut at the last
    // backslash, leaving C:\Games.
    std::string::size_type slash = text.rfind('\\');
    return slash == std::string::npos ? text : text.substr(0, slash);
}

std::optional<std::string> programFolder() {
#ifdef _WIN32
    // Long paths need more than MAX_PATH: the buffer grows until it holds it.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::nullopt;
        // A result that fills the buffer means the path was cut short, so only a smaller length is
        // accepted. Otherwise the buffer doubles, from 260 to 520 and so on, and the call is
        // repeated.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::wstring::size_type slash = path.rfind(L'\\');
    if (slash == std::wstring::npos)
        return std::nullopt;
    return nameOfWide(path.substr(0, slash));
#else
    // A desktop file starts the game from wherever the file manager is;
    // the kernel knows where the program itself lies.
    std::string path(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
    // readlink neither terminates the text nor reports a cut, so a completely filled buffer is
    // treated as a failure rather than as a path.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return std::nullopt;
    path.resize(static_cast<std::size_t>(length));
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    // For a program directly in the root the cut would leave an empty name, so "/" is returned
    // instead.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
#endif
}

namespace {

bool holdsGameData(const fs::path& folder) {
    std::error_code error;
    // With the error code a missing or unreadable folder simply gives false instead of an
    // exception.
    return fs::is_regular_file(folder / "data" / "bosses.dat", error);
}

bool isPlayersFolder(const std::string& name) {
    return name == "save" || name == "replay" || name == "user" || name == "model";
}

// Shipped files go in where none is; a folder of the player's is walked so
// that a file added by an upgrade still arrives.
void seedPlayersFolder(const fs::path& from, const fs::path& to, std::error_code& error) {
    fs::create_directories(to, error);
    if (error)
        return;
    for (fs::recursive_directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const fs::path target = to / fs::relative(it->path(), from);
        // Each entry gets its own error code, so one failed copy does not end the walk. The
        // target's status is taken without following links, so even a dangling link counts as
        // present and is left alone.
        std::error_code ignored;
        if (it->is_directory(ignored))
            fs::create_directories(target, ignored);
        else if (!fs::exists(fs::symlink_status(target, ignored)))
            fs::copy_file(it->path(), target, ignored);
    }
}

}  // namespace

std::optional<std::string> installedDataFolder(const std::string& programFolder) {
    const fs::path program = pathOfName(programFolder);
    if (holdsGameData(program))
        return std::nullopt;
    // A program in /usr/games leads to /usr/share/games/torvex.
    const fs::path data = program.parent_path() / "share" / "games" / "torvex";
    if (!holdsGameData(data))
        return std::nullopt;
    return nameOfPath(data.lexically_normal());
}

std::vector<std::string> gameFolders() {
    std::vector<std::string> folders;
    std::error_code error;
    // This is the folder at the time of the call, so after a successful enterGameFolder it is the
    // game's or the player's folder.
    const fs::path current = fs::current_path(error);
    if (!error)
        folders.push_back(nameOfPath(current));
    if (const std::optional<std::string> program = programFolder())
        if (const std::optional<std::string> data = installedDataFolder(*program))
            folders.push_back(*data);
    return folders;
}

std::optional<std::string> playerDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/torvex";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return std::nullopt;
    return std::string(home) + "/.local/share/torvex";
}

bool preparePlayerFolder(const std::string& data, const std::string& player, std::string& why) {
    const fs::path from = pathOfName(data), to = pathOfName(player);
    std::error_code error;
    // An existing folder is no error here, so the preparation can be repeated at every start.
    fs::create_directories(to, error);
    if (error) {
        why = error.message();
        return false;
    }
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        const std::string name = nameOfPath(it->path().filename());
        const fs::path target = to / it->path().filename();
        std::error_code ignored;
        if (isPlayersFolder(name)) {
            seedPlayersFolder(it->path(), target, ignored);
            continue;
        }
        // Only a link of ours is renewed; a real file of that name stays.
        const fs::file_status status = fs::symlink_status(target, ignored);
        if (fs::is_symlink(status)) {
            // A link that already names this entry is kept. One that names another place, as after
            // the data has moved, is removed first, since a link cannot be created over an
            // existing name.
            if (fs::read_symlink(target, ignored) == it->path())
                continue;
            fs::remove(target, ignored);
        } else if (fs::exists(status)) {
            continue;
        }
        fs::create_symlink(it->path(), target, ignored);
    }
    // Only a failure to list the data folder arrives here; trouble with a single entry went into
    // its own code and does not make the result false.
    if (error) {
        why = error.message();
        return false;
    }
    return true;
}

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argv;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            arguments.push_back(nameOfWide(wide[i]));
        // The whole argument array is one block, so a single call frees it, after the names have
        // been copied out.
        LocalFree(wide);
        return arguments;
    }
#endif
    // Also reached on Windows when the wide command line could not be split.
    for (int i = 0; i < argc; ++i)
        arguments.push_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
}

void enterGameFolder() {
    std::optional<std::string> folder = programFolder();
    if (!folder)
        return;
    // A second copy, or an upgrade unpacked elsewhere, runs on its own
    // files; only double-clicked files still go to the registered one.
    if (std::optional<std::string> command = readAssociationCommand()) {
        std::error_code error;
        const std::string registered = folderOfCommand(*command);
        // A registered folder that no longer exists makes the comparison fail and return false, so
        // it is warned about too.
        if (!fs::equivalent(pathOfName(registered), pathOfName(*folder), error))
            std::cerr << "warn: .bml files open in the game in " << registered
                      << "; run setup here to open them in this one" << std::endl;
    }
    if (std::optional<std::string> data = installedDataFolder(*folder)) {
        std::optional<std::string> player = playerDataFolder();
        // This reason stands when there is no player folder to try; preparePlayerFolder overwrites
        // it when it fails. In both cases the program's own folder remains the destination.
        std::string why = "HOME is not set";
        if (player && preparePlayerFolder(*data, *player, why))
            folder = player;
        else
            std::cerr << "warn: cannot make the player's folder " << player.value_or("") << ": " << why
                      << std::endl;
    }
    std::error_code ignored;
    fs::current_path(pathOfName(*folder), ignored);
}

#ifdef _WIN32
namespace {

std::wstring logPath(const wchar_t* name) {
    std::optional<std::string> folder = programFolder();
    return folder ? wideOfName(*folder) + L"\\" + name : std::wstring(name);
}

// As SDL's own glue did: a log nobody wrote to is not left lying about.
void removeEmptyLogs() {
    // Closing comes first: it writes out buffered text, so the sizes below are true, and Windows
    // will not delete a file the program still holds open.
    std::fclose(stdout);
    std::fclose(stderr);
    for (const wchar_t* name : {L"stdout.txt", L"stderr.txt"}) {
        std::error_code error;
        const fs::path path(logPath(name));
        if (fs::file_size(path, error) == 0 && !error)
            fs::remove(path, error);
    }
}

// A program started without any standard handles (as Explorer starts it)
// cannot reopen its streams: the C library refuses to close what was never
// open. The stream then takes over a freshly opened file, as SDL's glue did.
void redirect(std::FILE* stream, const wchar_t* name) {
    if (_wfreopen(logPath(name).c_str(), L"w", stream) != nullptr)
        return;
    if (std::FILE* file = _wfopen(logPath(name).c_str(), L"w"))
        *stream = *file;
}

}  // namespace
#endif

void redirectStandardStreams() {
#ifdef _WIN32
    redirect(stdout, L"stdout.txt");
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    redirect(stderr, L"stderr.txt");
    // Unbuffered, so that a warning written just before a crash is already in the file.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::atexit(removeEmptyLogs);
#endif
}
