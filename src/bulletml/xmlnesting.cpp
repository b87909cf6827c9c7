// How deep TinyXML 2.6.2 will nest the elements of a text, found without
// recursion by walking the text exactly as TinyXML's parser walks it.
//
// TinyXML recurses once per element, so a hostile file nests deep enough to
// overflow the stack. A looser tag scanner in front of it was bypassed more
// than once: wherever the two disagree on where a tag, a comment, a quoted
// value or a multi-byte character ends, TinyXML descends where the scanner
// sees nothing. So this walk takes every step TinyXML takes (the same
// character classes, the same entity skipping, the same places where it
// gives up; TinyXML reads the text as bytes), and gives up where TinyXML gives up: what TinyXML
// never reads cannot make it nest. The one check it leaves out is the
// duplicate attribute, after which TinyXML stops and this walk goes on,
// which can only count deeper. A fuzz harness compares the two.

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "bulletml/xmlload.h"

namespace {

class NestingWalk {
public:
    NestingWalk(const char* text, int limit) : start(text), limit(limit) {}

    int deepest = 0;
    int mostAttributes = 0;
    long allAttributes = 0;
    long elements = 0;
    bool elementInDeclaration = false;

    void run() {
        const char* p = skipWhiteSpace(start);
        while (p != nullptr && *p != '\0' && !overLimit()) {
            if (*p != '<')
                return;  // TinyXML stops at top-level text, without an error
            p = parseNode(p);
            p = skipWhiteSpace(p);
        }
    }

private:
    const char* start;
    int limit;

    bool overLimit() const {
        return deepest > limit || mostAttributes > kMaxXmlAttributes || allAttributes > kMaxXmlAttributesInAll ||
               elements > kMaxXmlElements;
    }
    // The names of the open elements: an end tag must repeat its element's.
    std::vector<std::string> open;
    // Where the "<!" declarations met so far end as XML reads them, when
    // that lies past where TinyXML ends them; none before the first.
    const char* declarationEnd = nullptr;

    static bool isWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    static bool isAlpha(unsigned char c) { return c < 127 ? std::isalpha(c) != 0 : true; }
    static bool isAlphaNum(unsigned char c) { return c < 127 ? std::isalnum(c) != 0 : true; }
    static int lower(char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 128 ? std::tolower(u) : u;
    }

    static bool startsWith(const char* p, const char* tag) {
        while (*p != '\0' && *tag != '\0' && *p == *tag) {
            ++p;
            ++tag;
        }
        return *tag == '\0';
    }
    static bool startsWithAnyCase(const char* p, const char* tag) {
        while (*p != '\0' && *tag != '\0' && lower(*p) == lower(*tag)) {
            ++p;
            ++tag;
        }
        return *tag == '\0';
    }

    static const char* skipWhiteSpace(const char* p) {
        if (p == nullptr || *p == '\0')
            return nullptr;
        while (*p != '\0' && isWhiteSpace(*p))
            ++p;
        return p;
    }

    // One character of text or of a quoted value: an entity or one byte.
    static const char* nextChar(const char* p) { return *p == '&' ? entityEnd(p) : p + 1; }

    static const char* entityEnd(const char* p) {
        if (p[1] == '#' && p[2] != '\0') {
            const bool hex = p[2] == 'x';
            if (hex && p[3] == '\0')
                return nullptr;
            const char* q = std::strchr(p + (hex ? 3 : 2), ';');
            if (q == nullptr)
                return nullptr;
            const char* end = q + 1;
            for (--q; *q != (hex ? 'x' : '#'); --q)
                if (!(hex ? std::isxdigit(static_cast<unsigned char>(*q)) : std::isdigit(static_cast<unsigned char>(*q))))
                    return nullptr;
            return end;
        }
        for (const char* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
            if (std::strncmp(entity, p, std::strlen(entity)) == 0)
                return p + std::strlen(entity);
        return p + 1;
    }

    // Text up to endTag, which it then steps over; null when the text ends first.
    const char* readText(const char* p, const char* endTag) const {
        while (p != nullptr && *p != '\0' && !startsWith(p, endTag))
            p = nextChar(p);
        if (p != nullptr && *p != '\0')
            p += std::strlen(endTag);
        return p != nullptr && *p != '\0' ? p : nullptr;
    }

    static const char* readName(const char* p, std::string* name) {
        if (*p == '\0' || !(isAlpha(static_cast<unsigned char>(*p)) || *p == '_'))
            return nullptr;
        const char* begin = p;
        while (*p != '\0' && (isAlphaNum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '-' || *p == '.' || *p == ':'))
            ++p;
        if (name != nullptr)
            name->assign(begin, static_cast<std::size_t>(p - begin));
        return p;
    }

    const char* parseAttribute(const char* p) const {
        p = skipWhiteSpace(p);
        if (p == nullptr)
            return nullptr;
        p = readName(p, nullptr);
        if (p == nullptr || *p == '\0')
            return nullptr;
        p = skipWhiteSpace(p);
        if (p == nullptr || *p != '=')
            return nullptr;
        p = skipWhiteSpace(p + 1);
        if (p == nullptr || *p == '\0')
            return nullptr;
        if (*p == '\'' || *p == '"')
            return readText(p + 1, *p == '"' ? "\"" : "'");
        while (*p != '\0' && !isWhiteSpace(*p) && *p != '/' && *p != '>') {
            if (*p == '\'' || *p == '"')
                return nullptr;
            ++p;
        }
        return p;
    }

    const char* parseDeclaration(const char* p) const {
        p += 5;
        while (p != nullptr && *p != '\0') {
            if (*p == '>')
                return p + 1;
            p = skipWhiteSpace(p);
            if (p == nullptr)
                break;
            if (startsWithAnyCase(p, "version") || startsWithAnyCase(p, "encoding") ||
                startsWithAnyCase(p, "standalone")) {
                p = parseAttribute(p);
            } else {
                while (*p != '\0' && *p != '>' && !isWhiteSpace(*p))
                    ++p;
            }
        }
        return nullptr;
    }

    static const char* parseComment(const char* p) {
        p += 4;
        while (*p != '\0' && !startsWith(p, "-->"))
            ++p;
        return *p != '\0' ? p + 3 : p;
    }

    static const char* parseUnknown(const char* p) {
        ++p;
        while (*p != '\0' && *p != '>')
            ++p;
        return *p == '>' ? p + 1 : p;
    }

    // TinyXML ends a "<!" declaration at its first ">", XML only at a ">"
    // outside its quoted texts and its brackets (a DOCTYPE's internal
    // subset, with its own comments and processing instructions). Between
    // the two, TinyXML reads as markup what the author wrote as a quoted
    // text: an element there plays a document no one sees. Each scan starts
    // where the last one ended, so that the walk stays linear.
    void noteDeclaration(const char* p) {
        if (declarationEnd != nullptr && p < declarationEnd)
            return;
        int brackets = 0;
        const char* q = p + 2;
        while (*q != '\0') {
            if (*q == '"' || *q == '\'') {
                const char* close = std::strchr(q + 1, *q);
                q = close != nullptr ? close + 1 : q + std::strlen(q);
            } else if (brackets > 0 && (startsWith(q, "<!--") || startsWith(q, "<?"))) {
                const char* close = std::strstr(q + 2, q[1] == '!' ? "-->" : "?>");
                q = close != nullptr ? close + (q[1] == '!' ? 3 : 2) : q + std::strlen(q);
            } else if (*q == '[') {
                ++brackets;
                ++q;
            } else if (*q == ']' && brackets > 0) {
                --brackets;
                ++q;
            } else if (*q == '>' && brackets == 0) {
                ++q;
                break;
            } else {
                ++q;
            }
        }
        declarationEnd = q;
    }

    const char* parseCdata(const char* p) const {
        p += 9;
        while (*p != '\0' && !startsWith(p, "]]>"))
            ++p;
        return readText(p, "]]>");
    }

    // Any node that starts with "<" where TinyXML's Identify looks.
    const char* parseNode(const char* p) {
        if (startsWithAnyCase(p, "<?xml"))
            return parseDeclaration(p);
        if (startsWith(p, "<!--"))
            return parseComment(p);
        if (startsWith(p, "<![CDATA["))
            return parseCdata(p);
        if (startsWith(p, "<!")) {
            noteDeclaration(p);
            return parseUnknown(p);
        }
        if (isAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_')
            return parseElement(p);
        return parseUnknown(p);
    }

    // An element and all it holds, with the open ones on a stack instead of
    // TinyXML's recursion.
    const char* parseElement(const char* p) {
        const std::size_t outer = open.size();
        for (;;) {
            // p is at the "<" of an element's start tag.
            open.emplace_back();
            ++elements;
            if (declarationEnd != nullptr && p < declarationEnd)
                elementInDeclaration = true;
            if (static_cast<int>(open.size()) > deepest)
                deepest = static_cast<int>(open.size());
            if (overLimit())
                return nullptr;
            p = skipWhiteSpace(p + 1);
            p = p == nullptr ? nullptr : readName(p, &open.back());
            if (p == nullptr || *p == '\0')
                return nullptr;
            bool content = false;
            int attributes = 0;
            while (!content) {
                p = skipWhiteSpace(p);
                if (p == nullptr)
                    return nullptr;
                if (*p == '/') {
                    if (p[1] != '>')
                        return nullptr;
                    p += 2;
                    open.pop_back();
                    break;
                }
                if (*p == '>') {
                    ++p;
                    content = true;
                    break;
                }
                p = parseAttribute(p);
                ++allAttributes;
                if (++attributes > mostAttributes)
                    mostAttributes = attributes;
                if (p == nullptr || *p == '\0' || overLimit())
                    return nullptr;
            }
            // The content of the innermost open element, and the end tags
            // that close it and its parents; stops at a child's start tag.
            bool child = false;
            while (!child) {
                if (open.size() == outer)
                    return p;
                p = skipWhiteSpace(p);
                while (p != nullptr && *p != '\0' && !child) {
                    if (*p != '<') {
                        p = readText(p, "<");
                        if (p == nullptr)
                            return nullptr;
                        --p;
                    } else if (startsWith(p, "</")) {
                        break;
                    } else if (startsWithAnyCase(p, "<?xml") || startsWith(p, "<!") || !(isAlpha(static_cast<unsigned char>(p[1])) || p[1] == '_')) {
                        p = parseNode(p);
                    } else {
                        child = true;
                        break;
                    }
                    if (!child)
                        p = skipWhiteSpace(p);
                }
                if (child)
                    break;
                if (p == nullptr)
                    return nullptr;
                // An end tag: "</", the element's own name, blanks, ">".
                const std::string endTag = "</" + open.back();
                if (!startsWith(p, endTag.c_str()))
                    return nullptr;
                p = skipWhiteSpace(p + endTag.size());
                if (p == nullptr || *p != '>')
                    return nullptr;
                ++p;
                open.pop_back();
            }
        }
    }
};

}  // namespace

int xmlNestingDepth(const std::string& text, int limit) { return xmlShape(text, limit).depth; }

XmlShape xmlShape(const std::string& text, int limit) {
    NestingWalk walk(text.c_str() + byteOrderMarkLength(text), limit);
    walk.run();
    return {walk.deepest, walk.mostAttributes, walk.allAttributes, walk.elements, walk.elementInDeclaration};
}
