// A test program started by hand runs as ctest runs it. ctest starts each
// program in a folder of its own under the build's testwork/; started
// elsewhere, a program would write its scratch folders wherever it was, the
// source tree included, so it first moves into a fresh temporary folder and
// removes it when it ends. And the video driver is the dummy one unless one
// is named: without it, SDL on a terminal with no display falls back to a
// text-mode driver that takes over the terminal.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool within(const fs::path& folder, const fs::path& root) {
    const fs::path relative = folder.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

class TemporaryWorkFolder {
public:
    TemporaryWorkFolder() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        std::error_code error;
        const fs::path here = fs::weakly_canonical(fs::current_path(error), error);
        if (within(here, fs::weakly_canonical(TORVEX_TEST_WORK_ROOT, error)))
            return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/torvex-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
            std::cerr << "cannot make a temporary folder to run in: " << pattern << std::endl;
            std::abort();
        }
        path = pattern;
        owner = getpid();
    }
    // A death test's child ends too: only the process that made the folder
    // removes it.
    ~TemporaryWorkFolder() {
        if (path.empty() || getpid() != owner)
            return;
        std::error_code error;
        fs::current_path("/", error);
        fs::remove_all(path, error);
    }

private:
    std::string path;
    pid_t owner = 0;
};

const TemporaryWorkFolder workFolder;

}  // namespace
