#pragma once
// Small documents for the BulletML tests: written into a scratch folder of
// this test process (under the system's temporary folder, removed at exit)
// and loaded the way the game loads pattern files.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "bulletml/parser_tinyxml.h"

namespace fixture {

class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("torvex-bulletml-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The path of a file called name in the scratch folder.
inline std::string path(const std::string& name) {
    static const ScratchFolder folder;
    return folder.file(name);
}

// Writes the text to the scratch file called name; returns its path.
inline std::string writeFile(const std::string& name, const std::string& text) {
    std::string at = path(name);
    std::ofstream(at, std::ios::binary) << text;
    return at;
}

// A document whose root is <bulletml> with the given attributes and body.
inline std::string document(const std::string& body, const std::string& rootAttributes = "") {
    return "<?xml version=\"1.0\" ?>\n<bulletml" + rootAttributes + ">\n" + body + "\n</bulletml>\n";
}

// ctest runs the cases of one program side by side, so every document gets
// a file name of its own.
inline std::string uniqueName() {
    static int count = 0;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name() + "-" + std::to_string(++count) + ".xml";
}

inline std::unique_ptr<BulletMLParserTinyXML> load(const std::string& xml, const std::string& name = uniqueName()) {
    auto parser = std::make_unique<BulletMLParserTinyXML>(writeFile(name, xml));
    parser->load();
    return parser;
}

}  // namespace fixture
