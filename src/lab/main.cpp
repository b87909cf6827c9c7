// torvex-lab: plays pattern files headless on the game's own turn and
// reports what a player meets; lints them; watches one while it is edited.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lab/lint.h"
#include "lab/report.h"
#include "lab/session.h"
#include "lab/watch.h"

namespace fs = std::filesystem;

namespace {

const char* const kUsage =
    "usage: torvex-lab [options] PATTERN...\n"
    "  plays each pattern (.xml, .lua, .bml) on the game's turn and prints one line per pattern\n"
    "  --turns N          turns to play (default 3600)\n"
    "  --rank R           rank from 0 to 1 (default 0.5)\n"
    "  --json             one JSON object per line\n"
    "  --shot FILE.bmp    the field at peak density, at the size the details page shows\n"
    "  --trails FILE.bmp  every object's path over the run\n"
    "  --untouchable      nothing hits the ship, so every pattern plays all its turns\n"
    "  --lint             report mistakes as file:line: message; exit status 1 when any\n"
    "  --watch PATTERN    play the pattern in a window and reload it whenever it is saved\n"
    "  --cpu              with --watch: let the computer steer\n"
    "  --data DIR         the game folder (default: the folder of this program)\n"
    "  A FILE or PREFIX ending in / names a folder: each pattern writes its own file there.\n";

struct Arguments {
    LabOptions options;
    bool json = false;
    bool lint = false;
    bool watch = false;
    bool cpu = false;
    std::string dataFolder;
    std::vector<std::string> patterns;
};

[[noreturn]] void usageError(const std::string& message) {
    std::cerr << "torvex-lab: " << message << "\n" << kUsage;
    std::exit(2);
}

double numberArgument(const std::string& option, const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || !std::isfinite(value))
        usageError(option + " needs a number, not \"" + text + "\"");
    return value;
}

Arguments parseArguments(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usageError(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--turns") {
            const double n = numberArgument(arg, value());
            if (n < 1 || n > 1e7 || n != std::floor(n))
                usageError("--turns needs a whole number from 1 to 10000000");
            a.options.turns = static_cast<int>(n);
        } else if (arg == "--rank") {
            a.options.rank = numberArgument(arg, value());
            if (a.options.rank < 0 || a.options.rank > 1)
                usageError("--rank needs a number from 0 to 1");
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "--shot") {
            a.options.shotFile = value();
        } else if (arg == "--trails") {
            a.options.trailsFile = value();
        } else if (arg == "--untouchable") {
            a.options.untouchable = true;
        } else if (arg == "--lint") {
            a.lint = true;
        } else if (arg == "--watch") {
            a.watch = true;
        } else if (arg == "--cpu") {
            a.cpu = true;
        } else if (arg == "--data") {
            a.dataFolder = value();
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown option " + arg);
        } else {
            a.patterns.push_back(arg);
        }
    }
    if (a.patterns.empty())
        usageError("no pattern given");
    if (a.watch && a.patterns.size() != 1)
        usageError("--watch takes one pattern");
    return a;
}

// The lab sits beside the game in its folder.
std::string programFolder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

// An output name ending in "/" is a folder: the pattern's own name goes in it.
std::string outputFor(const std::string& given, const std::string& pattern, const std::string& extension) {
    if (given.empty())
        return given;
    if (given.back() == '/') {
        fs::create_directories(given);
        return absolutePath(given + fs::path(pattern).stem().string() + extension);
    }
    return absolutePath(given);
}

int lintAll(const std::vector<std::string>& patterns) {
    bool found = false;
    for (const std::string& pattern : patterns)
        for (const LintFinding& f : lintPatternFile(pattern)) {
            std::cout << f.text() << "\n";
            found = true;
        }
    std::cout << std::flush;
    return found ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments a = parseArguments(argc, argv);
    if (a.lint)
        return lintAll(a.patterns);
    const std::string data = absolutePath(a.dataFolder.empty() ? programFolder() : a.dataFolder);
    try {
        if (a.watch)
            return watchPattern(data, absolutePath(a.patterns.front()), a.cpu, a.options);

        std::vector<std::string> files;
        for (const std::string& p : a.patterns)
            files.push_back(absolutePath(p));
        LabSession session(data);
        int status = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files.size() > 1)
                std::cerr << "[" << i + 1 << "/" << files.size() << "] " << a.patterns[i] << std::endl;
            LabOptions options = a.options;
            options.shotFile = outputFor(a.options.shotFile, files[i], ".bmp");
            options.trailsFile = outputFor(a.options.trailsFile, files[i], ".bmp");
            LabResult result = session.play(files[i], options);
            result.file = a.patterns[i];
            std::cout << (a.json ? jsonLine(result) : textLine(result)) << std::endl;
            if (!result.error.empty()) {
                std::cerr << a.patterns[i] << ": " << result.error << std::endl;
                status = 1;
            }
        }
        return status;
    } catch (const std::exception& e) {
        std::cerr << "torvex-lab: " << e.what() << std::endl;
        return 1;
    }
}
