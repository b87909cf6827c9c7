/*
 * Finds the folder the program is installed in, makes it the working directory, and converts file
 * names between narrow strings and filesystem paths. On Windows the folder is cut out of the
 * registry's open command; elsewhere it comes from the /proc/self/exe link. Each lookup reports
 * failure as an empty optional, which enterProgramFolder takes as a reason to stay put. Nothing is
 * cached, so each call asks the system again.
 */
#include "platform.h"

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

std::optional<std::string> readAssociationCommand() {
#ifdef _WIN32
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "bml_auto_file\\Shell\\open\\command", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::string buffer(4096, '\0');
    // One byte is held back so the last stays zero: the registry may return text without a
    // terminator, and the find below must hit one. A longer value fails the query and gives
    // nothing.
    DWORD size = static_cast<DWORD>(buffer.size() - 1);
    LONG status = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(&buffer[0]), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    buffer.resize(buffer.find('\0'));
    return buffer;
#else
    return std::nullopt;
#endif
}

std::string folderOfCommand(const std::string& command) {
    std::string text = !command.empty() && command[0] == '"' ? command.substr(1) : command;
    std::string::size_type slash = text.rfind('\\');
    // For example, "C:\Games\play.exe" "%1" gives C:\Games.
    return slash == std::string::npos ? text : text.substr(0, slash);
}

std::optional<std::string> programFolder() {
#ifdef _WIN32
    std::optional<std::string> command = readAssociationCommand();
    if (!command)
        return std::nullopt;
    return folderOfCommand(*command);
#else
    // A desktop file starts the game from wherever the file manager is;
    // the kernel knows where the program itself lies.
    std::string path(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", &path[0], path.size());
    // readlink adds no terminator and cuts long targets silently, so a completely filled buffer
    // counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return std::nullopt;
    path.resize(static_cast<std::size_t>(length));
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    // For /play the cut would leave an empty string, hence the root case.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
#endif
}

std::filesystem::path pathOfName(const std::string& name) {
#ifdef _WIN32
    // MultiByteToWideChar treats a zero length as an error, so empty names return early. The first
    // call only measures; with an explicit length no terminator is counted.
    if (name.empty())
        return {};
    const int length = static_cast<int>(name.size());
    std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), length, &wide[0], static_cast<int>(wide.size()));
    return std::filesystem::path(wide);
#else
    return std::filesystem::path(name);
#endif
}

std::string nameOfPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& wide = path.native();
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    std::string name(
        static_cast<std::size_t>(WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &name[0], static_cast<int>(name.size()), nullptr, nullptr);
    return name;
#else
    return path.string();
#endif
}

// Relative paths resolve against the new folder afterwards, so one meant for the starting folder
// must be made absolute first.
void enterProgramFolder() {
    std::optional<std::string> folder = programFolder();
    if (!folder)
        return;
#ifdef _WIN32
    (void)_chdir(folder->c_str());
#else
    (void)!chdir(folder->c_str());
#endif
}
