// setup on Linux: registers ".bml" files for the current user with the
// freedesktop.org tools, so that opening one in a file manager starts the
// game beside this program. The same job as setup.exe's registry values:
// a MIME type for the files, a desktop file for the game, and the game as
// the type's default application.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kMimeType = "application/x-torvex-bml";
const char* const kDesktopName = "torvex.desktop";

// The game lives beside setup, wherever setup was started from.
fs::path ownFolder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find this program's folder: " + error.message());
    return self.parent_path();
}

fs::path dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        throw std::runtime_error("HOME is not set");
    return fs::path(home) / ".local" / "share";
}

// Written beside the target and renamed over it, so an interrupted run
// never leaves a cut file that the desktop's tools would read.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, path);
}

// The program path as the first word of an Exec line. The desktop entry
// format wants an argument quoted only when it holds a reserved character,
// and xdg-open without a desktop environment keeps the quotes as part of
// the program's name, so a plain path goes in as it is. Inside quotes '"',
// '`', '$' and '\' are escaped with a backslash, and the value as a whole
// escapes backslashes once more. A '%' would start a field code; GLib
// refuses a program path holding one even when it is written "%%", so such
// a folder cannot be registered at all.
std::string execProgram(const std::string& path) {
    if (path.find('%') != std::string::npos)
        throw std::runtime_error("the game's path " + path +
                                 " holds \"%\", which desktops cannot start a program from; "
                                 "move the game to a folder without it");
    if (path.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos)
        return path;
    std::string quoted = "\"";
    for (char c : path) {
        switch (c) {
        case '"':
        case '`':
        case '$':
            quoted += "\\\\";
            quoted += c;
            break;
        case '\\':
            quoted += "\\\\\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Runs a tool with its arguments as they are: no shell sees the paths.
void run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
        execvp(argv[0], argv.data());
        std::cerr << command[0] << ": " << std::strerror(errno) << "\n";
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " failed");
}

void registerBmlFiles() {
    const fs::path game = ownFolder() / "torvex";
    const std::string program = execProgram(game.string());  // refused before anything is written
    const fs::path data = dataHome();

    writeFile(data / "mime" / "packages" / "torvex-bml.xml",
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"") +
                  kMimeType +
                  "\">\n"
                  "    <comment>BulletML with Description</comment>\n"
                  "    <glob pattern=\"*.bml\"/>\n"
                  "  </mime-type>\n"
                  "</mime-info>\n");
    writeFile(data / "applications" / kDesktopName,
              std::string("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=torvex\n"
                          "Comment=BulletML with Description\n"
                          "Exec=") +
                  program +
                  " %f\n"
                  "MimeType=" +
                  kMimeType +
                  ";\n"
                  "Terminal=false\n"
                  "Categories=Game;ActionGame;\n");
    run({"update-mime-database", (data / "mime").string()});
    run({"xdg-mime", "default", kDesktopName, kMimeType});
}

}  // namespace

int main() {
    try {
        registerBmlFiles();
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n" << "なんか失敗しました。" << std::endl;
        return 1;
    }
    std::cout << "たぶんうまくいきました。" << std::endl;
    return 0;
}
