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
    // A folder that is a link (the root, or one planted on the way) would
    // have the folders made wherever it leads: each must be a folder itself.
    std::error_code error;
    auto isFolder = [&error](const std::filesystem::path& folder) {
        return std::filesystem::is_directory(std::filesystem::symlink_status(folder, error));
    };
    std::filesystem::path folder = pathOfName(root);
    if (!isFolder(folder))
        return false;
    for (const std::string& step : steps) {
        folder /= pathOfName(step);
        if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error)))
            std::filesystem::create_directory(folder, error);
        if (!isFolder(folder))
            return false;
    }
    return true;
}

bool liesWithin(const std::string& path, const std::vector<std::string>& folders) {
    std::error_code error;
    // Made absolute first: of a relative name that is not there,
    // weakly_canonical keeps the relative name.
    const std::filesystem::path absolute = std::filesystem::absolute(pathOfName(path), error);
    const std::filesystem::path resolved = error ? absolute : std::filesystem::weakly_canonical(absolute, error);
    if (error || resolved.empty())
        return false;
    for (const std::string& folder : folders) {
        const std::filesystem::path root = std::filesystem::canonical(pathOfName(folder), error);
        if (error)
            continue;
        auto step = resolved.begin();
        bool inside = true;
        for (auto part = root.begin(); part != root.end() && inside; ++part, ++step)
            inside = step != resolved.end() && *part == *step;
        if (inside && step != resolved.end())
            return true;
    }
    return false;
}
