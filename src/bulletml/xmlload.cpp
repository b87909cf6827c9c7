#include "bulletml/xmlload.h"

#include <cstdio>
#include <mutex>

#include <tinyxml.h>

#include "util/error.h"

namespace {

// TinyXML's file loader turns CR LF and lone CR into LF before parsing; a
// text parsed from memory must read the same as the file it came from.
std::string normaliseLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool isXmlWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// What TinyXML's condensing makes of a text: no white space at its ends, and
// every run of it inside one blank.
std::string condensed(const std::string& text) {
    std::string out;
    bool pendingBlank = false;
    for (char c : text) {
        if (isXmlWhiteSpace(c)) {
            pendingBlank = !out.empty();
        } else {
            if (pendingBlank)
                out += ' ';
            pendingBlank = false;
            out += c;
        }
    }
    return out;
}

// A Lua script is program text: its line breaks end "--" comments and
// statements, so the text of a "lua" element keeps every blank it has. All
// other text (titles, descriptions, BulletML values) reads as TinyXML's
// default condensing gives it.
void condenseTextOutsideLua(TiXmlNode& node) {
    for (TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (TiXmlText* text = child->ToText()) {
            if (!text->CDATA() && !(node.ToElement() != nullptr && node.ValueStr() == "lua"))
                text->SetValue(condensed(text->ValueStr()));
        } else {
            condenseTextOutsideLua(*child);
        }
    }
}

// TinyXML's white space switch is one global setting; it is off only while
// this loader parses. Games on threads load their patterns at once, so one
// parse at a time: another would turn the switch back under this one.
std::mutex whiteSpaceSwitch;

class KeepWhiteSpace {
public:
    KeepWhiteSpace() : lock_(whiteSpaceSwitch), previous_(TiXmlBase::IsWhiteSpaceCondensed()) {
        TiXmlBase::SetCondenseWhiteSpace(false);
    }
    ~KeepWhiteSpace() { TiXmlBase::SetCondenseWhiteSpace(previous_); }
    KeepWhiteSpace(const KeepWhiteSpace&) = delete;
    KeepWhiteSpace& operator=(const KeepWhiteSpace&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    bool previous_;
};

}  // namespace

// The game's text is Shift-JIS, and most pattern files declare no encoding,
// or an XML declaration without one, which TinyXML would read as UTF-8: a
// Shift-JIS byte that looks like a UTF-8 lead byte then swallows the "<" of
// the next tag, and one cut off at the end makes TinyXML read past the text.
// So TinyXML takes the bytes as they are, which UTF-8 text survives too; of
// a UTF-8 byte order mark, which TinyXML would then stumble on, the text is
// relieved first.
std::size_t byteOrderMarkLength(const std::string& text) {
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

// A wide encoding puts a NUL beside every ASCII character, so its first
// four bytes tell it with or without a byte order mark; no document the
// game reads holds a NUL (TinyXML would stop at it).
std::string wideEncodingOf(const std::string& text) {
    if (text.compare(0, 4, std::string("\xFF\xFE\0\0", 4)) == 0 || text.compare(0, 4, std::string("\0\0\xFE\xFF", 4)) == 0)
        return "UTF-32";
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        return "UTF-16";
    if (text.size() < 4)
        return "";
    const bool nul[4] = {text[0] == '\0', text[1] == '\0', text[2] == '\0', text[3] == '\0'};
    if ((!nul[0] && nul[1] && nul[2] && nul[3]) || (nul[0] && nul[1] && nul[2] && !nul[3]))
        return "UTF-32";
    if ((!nul[0] && nul[1] && !nul[2] && nul[3]) || (nul[0] && !nul[1] && nul[2] && !nul[3]))
        return "UTF-16";
    return "";
}

std::string xmlRefusal(const std::string& text) {
    const std::string wide = wideEncodingOf(text);
    if (!wide.empty())
        return "the document is in " + wide + "; only UTF-8 and Shift-JIS are read";
    const XmlShape shape = xmlShape(text);
    if (shape.depth > kMaxXmlDepth)
        return "XML elements nest deeper than " + std::to_string(kMaxXmlDepth) + " levels.";
    if (shape.mostAttributes > kMaxXmlAttributes)
        return "an XML element has more than " + std::to_string(kMaxXmlAttributes) + " attributes.";
    if (shape.attributes > kMaxXmlAttributesInAll)
        return "the document has more than " + std::to_string(kMaxXmlAttributesInAll) + " XML attributes.";
    if (shape.elements > kMaxXmlElements)
        return "the document has more than " + std::to_string(kMaxXmlElements) + " XML elements.";
    if (shape.elementInDeclaration)
        return "an element starts inside a quoted text or the brackets of a DOCTYPE or other \"<!\" declaration, "
               "where it is no part of the document; the document is refused.";
    return "";
}

std::unique_ptr<TiXmlDocument> parseXmlText(const std::string& text, const std::string& name) {
    std::string normalised = normaliseLineEnds(text);
    const std::string refusal = xmlRefusal(normalised);
    if (!refusal.empty())
        throw BulletMLError(name + ": " + refusal);
    auto document = std::make_unique<TiXmlDocument>(name);
    {
        KeepWhiteSpace keep;
        document->Parse(normalised.c_str() + byteOrderMarkLength(normalised), nullptr, TIXML_ENCODING_LEGACY);
    }
    if (document->Error())
        throw BulletMLError(name + ": " + document->ErrorDesc());
    condenseTextOutsideLua(*document);
    return document;
}

FileRead readPatternFile(const std::string& path) { return readRegularFile(path, kMaxPatternFileBytes); }

std::unique_ptr<TiXmlDocument> loadXmlFile(const std::string& path) {
    const FileRead read = readPatternFile(path);
    if (read.check.refused())
        throw BulletMLError(path + ": " + read.check.why);
    if (!read.whole())
        throw BulletMLError(path + ": Failed to open file");
    return parseXmlText(read.bytes, path);
}
