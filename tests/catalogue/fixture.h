#pragma once
// A catalogue built in a scratch folder from the files a test writes, with
// what it printed on both streams.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/bulletinfo.h"
#include "stores/conf.h"
#include "support.h"

namespace testing_support {

using Files = std::vector<std::pair<std::string, std::string>>;

// Groups every fixture knows unless it writes its own "data/groups.dat".
inline const char* const kGroups = "basic 基本\nlua スクリプト\nuser ユーザ\n";

class CatalogueFolder {
public:
    CatalogueFolder(const std::string& name, const Files& files) : folder(name) {
        (void)!std::system("mkdir -p data user save shots inspection");
        writeFile("data/groups.dat", kGroups);
        for (const auto& file : files)
            writeFile(file.first, file.second);
        char program[] = "torvex";
        char* argv[] = {program, nullptr};
        conf = std::make_unique<Conf>(1, argv);
    }

    std::unique_ptr<PatternCatalogue> build() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::unique_ptr<PatternCatalogue> catalogue;
        try {
            catalogue = std::make_unique<PatternCatalogue>(catalogueStart(*conf), lookup);
        } catch (...) {
            out = testing::internal::GetCapturedStdout();
            err = testing::internal::GetCapturedStderr();
            throw;
        }
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        return catalogue;
    }

    // As the game starts on a file the player opened: that file's errors
    // stop the start, where another bad file in user/ is only skipped.
    CatalogueFolder& opened(const std::string& path) {
        conf->fromCommandLine = true;
        conf->commandLinePattern = path;
        return *this;
    }

    // The text of what build() throws, empty when it does not throw.
    std::string buildError() {
        try {
            build();
        } catch (const std::exception& e) {
            return e.what();
        }
        return std::string();
    }

    ScratchFolder folder;
    std::unique_ptr<Conf> conf;
    FileLookup lookup = fileAsNamed;  // how build() finds the file a renamed one replaces
    std::string out;  // standard output of the last build
    std::string err;  // standard error of the last build
};

// A built-in record of six lines.
inline std::string record(const std::string& id, const std::string& group, const std::string& key,
                          const std::string& capture = "capture") {
    return id + "\n" + group + "\n" + key + "\ntitle " + key + "\ndescription " + key + "\n" + capture + "\n";
}

}  // namespace testing_support
