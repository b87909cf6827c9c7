// The nesting guard in front of TinyXML against documents built to slip
// past it, and texts that make TinyXML read past their end.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <string>

#include "bulletml/xmlload.h"
#include "fixture.h"
#include "util/error.h"

using hostile::regression;
using testing_support::readFile;

namespace {

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

int treeDepth(const TiXmlNode& node) {
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
        deepest = std::max(deepest, treeDepth(*child) + (child->ToElement() != nullptr ? 1 : 0));
    return deepest;
}

// What TinyXML itself builds from the text, read as the loader reads it.
int tinyXmlDepth(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str() + byteOrderMarkLength(text), nullptr, TIXML_ENCODING_LEGACY);
    return treeDepth(document);
}

const std::string kBom = "\xEF\xBB\xBF";

// Each shape once, shallow: the guard must find TinyXML's own depth.
TEST(XmlGuard, AgreesWithTinyXmlOnTrickyMarkup) {
    const std::string shapes[] = {
        // A byte 0x7F or above starts a name for TinyXML.
        repeat("<\x7f>", 5), repeat("<\xff>", 3), "<a><\x7f/><\x80 x='1'></\x80></a>",
        // Bytes are taken one by one, a byte order mark cut off first: no
        // lead byte steps over a "</" or a quote.
        kBom + "<a>" + repeat("<a>\xe3</", 4), "<a>" + repeat("<a>\xe3</a>", 4) + "</a>",
        kBom + repeat("<a x='\xe3'>", 3) + "'>", kBom + "<?xml><s>\xd1</<\x7f><c", "<?xml><s>\xd1</<\x7f><c",
        // A declaration's values are quoted, so a ">" or "<!--" in one is text.
        "<?xml version=\"><!--\"?>" + repeat("<a>", 4), "<?xml versionx='>'?><a><b>",
        "<?XmL encoding = \"x\" standalone='<a>' ?><a><b/></a>", "<?xml foo=\"><a><b>",
        // Comments, unknown markup, CDATA, entities.
        "<a><!-- <b> --><b><!DOCTYPE <c>><c></c></b></a>", "<a><![CDATA[</a>]]><b></b></a>",
        "<a>&#x41;<b>&#12;<c>&amp;<d></d></c></b></a>", "<a x='&#x4'><b>", "<a x='&#99999'><b>",
        "<a></a ><b>", "<a></ab><b>", "<a>text</a>trailing<b><c>", "< a><b>", "<_a><b.c-d:e><f/>",
        "<a x=1 y=\"2\"><b/></a>", "<a x=\"1\"y='2'><b/></a>", "<a x><b>", "<a/ ><b>", "<a>\n\t <b>\n</b> </a>",
    };
    for (const std::string& text : shapes) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tinyXmlDepth(text), xmlNestingDepth(text));
    }
}

// The fuzzed reproducers, at the depth that overflowed TinyXML's stack:
// refused before TinyXML sees them, in either encoding.
TEST(XmlGuard, BypassesOfTheOldScannerAreRefused) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"0x7F names", repeat("<\x7f>", 40000)},
        {"lead byte after a byte order mark", kBom + "<?xml version=\"1.0\"?>\n<bulletml>" +
                                                  repeat("<action>\xe3</action>", 40000) + repeat("<a>", 40000)},
        {"quoted markup in the declaration", "<?xml version=\"><!--\"?>\n<bulletml>" + repeat("<a>", 40000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        try {
            parseXmlText(c.text, "deep.xml");
        } catch (const BulletMLError& e) {
            error = e.what();
        }
        EXPECT_EQ("deep.xml: XML elements nest deeper than 1000 levels.", error);
    }
    for (const char* file : {"xmlload-1.bin", "xmlload-2.bin", "xmlload-4.bin"}) {
        SCOPED_TRACE(file);
        const std::string text = regression(file);
        EXPECT_EQ(tinyXmlDepth(text), xmlNestingDepth(text));
        EXPECT_EQ(tinyXmlDepth(kBom + text), xmlNestingDepth(kBom + text));
    }
}

// Text that ends inside a UTF-8 sequence: read as UTF-8, TinyXML stepped
// past the end (valgrind showed the read); as bytes it meets the end.
TEST(XmlGuard, TextEndingInsideASequenceIsAnError) {
    const std::string cut = regression("xmlload-3.bin");
    for (const std::string& text : {cut, kBom + cut, kBom + "<a x='\xf0", kBom + "<a>&#x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseXmlText(text, "cut.xml"), BulletMLError);
    }
}

// As ".bml" files in user/, the same texts are skipped with a warning
// naming the file while the catalogue is built; they neither crash nor stop
// every start.
TEST(XmlGuard, UserFilesAreSkippedWithAWarning) {
    struct Case {
        const char* file;
        std::string text;
        const char* error;
    } cases[] = {
        {"user/deep.bml", "<?xml version=\"1.0\"?>\n" + repeat("<\x7f>", 40000),
         "user/deep.bml: XML elements nest deeper than 1000 levels"},
        {"user/declared.bml", "<?xml version=\"><!--\"?>\n<barrage>" + repeat("<a>", 40000),
         "user/declared.bml: XML elements nest deeper than 1000 levels"},
        {"user/cut.bml", regression("xmlload-3.bin"), "user/cut.bml: Error reading Element value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        testing::internal::CaptureStderr();
        try {
            testing_support::GameHarness h(hostile::testName() + std::to_string(&c - cases), {}, {{c.file, c.text}});
        } catch (const std::exception& e) {
            testing::internal::GetCapturedStdout();  // the harness's own, left open by the failure
            error = e.what();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ("", error);
        EXPECT_NE(std::string::npos, log.find(std::string("warn: ") + c.error + "; the file is skipped\n")) << log;
    }
}

// The fuzzed catalogue: groups, records, then user files, joined by 0x1E.
TEST(XmlGuard, FuzzedCatalogueStartsOrFailsCleanly) {
    const std::string joined = regression("catalogue-1.bin");
    std::vector<std::pair<std::string, std::string>> files;
    std::size_t at = 0;
    for (int i = 0; at <= joined.size(); ++i) {
        std::size_t cut = std::min(joined.find('\x1e', at), joined.size());
        const std::string piece = joined.substr(at, cut - at);
        files.push_back({i == 0 ? "data/groups.dat" : i == 1 ? "data/bosses.dat" : "user/f" + std::to_string(i) + ".bml", piece});
        at = cut + 1;
    }
    testing::internal::CaptureStderr();
    std::string error;
    try {
        testing_support::GameHarness h(hostile::testName(), {}, files);
    } catch (const std::runtime_error& e) {
        testing::internal::GetCapturedStdout();
        error = e.what();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Its damage lies in the user files, which are skipped, each with a warning.
    EXPECT_EQ("", error);
    EXPECT_NE(std::string::npos, log.find("; the file is skipped\n")) << log;
}

// Documents in a wide encoding end at the error screen saying so, with or
// without a byte order mark; UTF-8 (with its mark or without) and Shift-JIS
// play.
TEST(XmlGuard, WideEncodingsAreNamedAtTheErrorScreen) {
    const std::string pattern = "<?xml version=\"1.0\"?>\n<bulletml><action label=\"top\"><fire><bullet/></fire>"
                                "<wait>10</wait></action></bulletml>\n";
    // Each character of the pattern as `width` bytes, low byte first or last.
    auto widened = [&](int width, bool littleEndian, const std::string& mark) {
        std::string out = mark;
        for (char c : pattern) {
            std::string wide(static_cast<std::size_t>(width), '\0');
            wide[littleEndian ? 0 : wide.size() - 1] = c;
            out += wide;
        }
        return out;
    };
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // "" when it plays
    } cases[] = {
        {"UTF-16 LE, marked", regression("utf16le-bom.xml"), "the document is in UTF-16; only UTF-8 and Shift-JIS are read"},
        {"UTF-16 LE, made", widened(2, true, "\xFF\xFE"), "the document is in UTF-16"},
        {"UTF-16 BE, marked", widened(2, false, "\xFE\xFF"), "the document is in UTF-16"},
        {"UTF-16 LE, unmarked", widened(2, true, ""), "the document is in UTF-16"},
        {"UTF-16 BE, unmarked", widened(2, false, ""), "the document is in UTF-16"},
        {"UTF-16 BE, unmarked, no declaration", widened(2, false, "").substr(2 * 22), "the document is in UTF-16"},
        {"UTF-32 LE, marked", widened(4, true, std::string("\xFF\xFE\0\0", 4)), "the document is in UTF-32"},
        {"UTF-32 BE, marked", widened(4, false, std::string("\0\0\xFE\xFF", 4)), "the document is in UTF-32"},
        {"UTF-32 LE, unmarked", widened(4, true, ""), "the document is in UTF-32"},
        {"UTF-32 BE, unmarked", widened(4, false, ""), "the document is in UTF-32"},
        {"UTF-8", pattern, ""},
        {"UTF-8, marked", kBom + pattern, ""},
        {"Shift-JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<bulletml><action label=\"top\">"
                      "<fire><bullet/></fire><wait>10</wait></action><!-- \x83\x5C\x83\x8C --></bulletml>\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const hostile::Outcome o = hostile::play(hostile::testName() + std::to_string(&c - cases), "t.xml", c.text, 20);
        if (*c.error == '\0') {
            EXPECT_EQ("", o.error);
        } else {
            EXPECT_EQ(0u, o.error.find("t.xml: ")) << o.error;
            EXPECT_NE(std::string::npos, o.error.find(c.error)) << o.error;
        }
    }
}

// TinyXML ends a "<!" declaration at its first ">", even inside a quoted
// text or a DOCTYPE's brackets; XML reads on. An element between the two
// would play in place of the document one sees: it is refused. A DOCTYPE
// that hides nothing plays, and one whose brackets TinyXML cannot read still
// says that no element is left.
TEST(XmlGuard, NoDocumentHiddenInADeclarationPlays) {
    const std::string hidden = "<bulletml><action label='top'><repeat><times>1000000000</times><action><fire>"
                               "<bullet/></fire></action></repeat></action></bulletml>";
    const std::string shown = "\n<bulletml><action label=\"top\"><fire><bullet/></fire><wait>10</wait></action></bulletml>\n";
    const std::string head = "<?xml version=\"1.0\"?>\n";
    const char* const refused = "an element starts inside a quoted text or the brackets of a DOCTYPE";
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // "" when it plays
    } cases[] = {
        {"the reproducer", regression("doctype-quote-gt.xml"), refused},
        {"in double quotes, after ]>", head + "<!DOCTYPE x [<!ENTITY a \"]>" + hidden + "\">]>" + shown, refused},
        {"in single quotes, after ]>", head + "<!DOCTYPE x [<!ENTITY a ']>" + hidden + "'>]>" + shown, refused},
        {"in a system literal", head + "<!DOCTYPE x SYSTEM \">" + hidden + "\">" + shown, refused},
        {"in the brackets, unquoted", head + "<!DOCTYPE x [<!ELEMENT a ANY>" + hidden + "]>" + shown, refused},
        {"a quote never closed", head + "<!DOCTYPE x \">" + hidden + shown, refused},
        {"an entity with no DOCTYPE", head + "<!ENTITY a \">" + hidden + "\">" + shown, refused},
        {"inside an element", head + "<bulletml><action label=\"top\"><!X \"><fire><bullet/></fire>\">"
                                     "<wait>10</wait></action></bulletml>", refused},
        {"a DOCTYPE naming its DTD", head + "<!DOCTYPE bulletml SYSTEM \"bulletml.dtd\">" + shown, ""},
        {"a public DOCTYPE", head + "<!DOCTYPE bulletml PUBLIC \"-//x//y\" 'z.dtd'>" + shown, ""},
        {"a quoted ']>' hiding no element", head + "<!DOCTYPE x SYSTEM \"a]>b\">" + shown, "no element in the document"},
        {"an internal subset", head + "<!DOCTYPE x [<!ENTITY a \"b\">]>" + shown, "no element in the document"},
        {"a comment with a quote in the brackets", head + "<!DOCTYPE x [<!-- it's -->]>" + shown,
         "no element in the document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const hostile::Outcome o = hostile::play(hostile::testName() + std::to_string(&c - cases), "t.xml", c.text, 20);
        if (*c.error == '\0')
            EXPECT_EQ("", o.error);
        else
            EXPECT_NE(std::string::npos, o.error.find(c.error)) << o.error;
    }
}

}  // namespace
