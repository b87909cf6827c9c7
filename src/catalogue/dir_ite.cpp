#include "catalogue/dir_ite.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "util/error.h"

// The listing is taken whole so that callers may rename or remove files of
// the folder while walking the names without disturbing the walk.
DirListing::DirListing(const std::string& path) {
    std::error_code error;
    std::filesystem::directory_iterator it(pathOfName(path), error);
    if (error)
        raiseError(path + ": dir not found.", "dir_ite", __LINE__);
    const std::filesystem::directory_iterator end;
    while (it != end) {
        entries.push_back(nameOfPath(it->path().filename()));
        it.increment(error);
        if (error)
            raiseError(path + ": dir not found.", "dir_ite", __LINE__);
    }
}
