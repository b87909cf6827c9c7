// A BulletML document from any bytes: the one XML loader, then the parser.
#include <cstdint>
#include <string>

#include <tinyxml.h>

#include "bulletml/parser_tinyxml.h"
#include "bulletml/xmlload.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto document = parseXmlText(text, "fuzz.xml");
        if (const TiXmlElement* root = document->FirstChildElement()) {
            BulletMLParserTinyXML parser(root, "fuzz.xml");
            parser.load();
        }
    } catch (const BulletMLError&) {
    } catch (const std::runtime_error&) {
    }
    return 0;
}
