#include "util/folders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "util/filename.h"

bool makeFoldersBelow(const std::string& root, const std::string& path) {
    if (root.empty() || path.compare(0, root.size() + 1, root + "/") != 0)
        return false;
    // Every step is checked before anything is made, so that a refused path
    // leaves no half-made folders behind.
    std::vector<std::string> steps;
    std::string::size_type start = root.size() + 1, slash;
    while ((slash = path.find('/', start)) != std::string::npos) {
        std::string step = path.substr(start, slash - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        steps.push_back(step);
        start = slash + 1;
    }
    if (start == path.size())
        return false;  // names a folder, not a file
    std::error_code error;
    if (!std::filesystem::is_directory(pathOfName(root), error))
        return false;
    std::filesystem::path folder = pathOfName(root);
    for (const std::string& step : steps) {
        folder /= pathOfName(step);
        std::filesystem::create_directory(folder, error);
        if (!std::filesystem::is_directory(folder, error))
            return false;
    }
    return true;
}
