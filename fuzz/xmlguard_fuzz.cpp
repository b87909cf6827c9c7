// The nesting guard against TinyXML itself: on every text short enough for
// TinyXML to parse safely, the guard must find at least the depth of the
// tree TinyXML builds (broken documents included), and any shortfall is a
// way past the guard.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <tinyxml.h>

#include "bulletml/xmlload.h"

namespace {

int treeDepth(const TiXmlNode& node) {
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
        deepest = std::max(deepest, treeDepth(*child) + (child->ToElement() != nullptr ? 1 : 0));
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    document.Parse(text.c_str() + byteOrderMarkLength(text), nullptr, TIXML_ENCODING_LEGACY);
    const int actual = treeDepth(document);
    const int guarded = xmlNestingDepth(text, 100000);
    if (guarded < actual) {
        std::fprintf(stderr, "guard found depth %d, TinyXML built %d\n", guarded, actual);
        std::abort();
    }
    return 0;
}
