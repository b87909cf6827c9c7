#pragma once
// Small documents for the BulletML tests: written into the test's scratch
// folder and loaded the way the game loads pattern files.

#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "bulletml/parser_tinyxml.h"

namespace fixture {

inline std::string writeFile(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
    return name;
}

// A document whose root is <bulletml> with the given attributes and body.
inline std::string document(const std::string& body, const std::string& rootAttributes = "") {
    return "<?xml version=\"1.0\" ?>\n<bulletml" + rootAttributes + ">\n" + body + "\n</bulletml>\n";
}

// ctest runs the cases of one program side by side in one folder, so every
// document gets a file name of its own.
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
