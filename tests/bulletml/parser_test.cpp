#include "bulletml/parser_tinyxml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bulletml/xmlload.h"
#include "fixture.h"
#include "util/error.h"

namespace {

using fixture::document;

std::string loadError(const std::string& xml, const std::string& name = "bad.xml") {
    // Each load has a file of its own; the message shows it under `name`.
    std::string unique = fixture::writeFile(fixture::uniqueName(), xml);
    try {
        BulletMLParserTinyXML(unique).load();
    } catch (const BulletMLError& e) {
        std::string message = e.what();
        // Swaps the scratch path for `name` when the message begins with it, so the expected texts
        // can say "bad.xml:3:" whatever the temporary folder is called.
        if (message.compare(0, unique.size(), unique) == 0)
            message.replace(0, unique.size(), name);
        return message;
    }
    // Matches none of the expected messages, so a document that loads by mistake fails the
    // comparison.
    return "(no error)";
}

double valueOf(const BulletMLNode* node) {
    EXPECT_NE(nullptr, node);
    EXPECT_NE(nullptr, node->value());
    // EXPECT does not stop the function, so the pointers are tested again here; -1 is a value no
    // caller expects.
    return node && node->value() ? node->value()->evaluate({}) : -1.0;
}

TEST(Parser, BuildsTheTreeWithKindsTypesAndValues) {
    auto parser = fixture::load(document(R"(
<action label="top">
  <fire><direction type="absolute">90</direction><speed type="sequence">1+1</speed><bullet/></fire>
  <wait>10</wait>
</action>)"), "Parser.BuildsTheTree.xml");
    const BulletMLNode* root = parser->rootNode();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(NodeKind::bulletml, root->kind());
    ASSERT_EQ(1u, parser->topLevelActions().size());
    const BulletMLNode* top = parser->topLevelActions()[0];
    EXPECT_EQ(root, top->parentNode());
    const BulletMLNode* fire = top->firstChild();
    ASSERT_EQ(NodeKind::fire, fire->kind());
    const BulletMLNode* direction = fire->firstChildOfKind(NodeKind::direction);
    EXPECT_EQ(ValueType::absolute, direction->valueType());
    EXPECT_DOUBLE_EQ(90, valueOf(direction));
    EXPECT_EQ(ValueType::sequence, fire->firstChildOfKind(NodeKind::speed)->valueType());
    EXPECT_DOUBLE_EQ(2, valueOf(fire->firstChildOfKind(NodeKind::speed)));
    // An element without text has a null value and one without a type attribute has
    // ValueType::none, so readers must check before evaluating.
    EXPECT_EQ(nullptr, fire->firstChildOfKind(NodeKind::bullet)->value());
    EXPECT_EQ(ValueType::none, fire->firstChildOfKind(NodeKind::bullet)->valueType());
    const BulletMLNode* wait = fire->followingSibling();
    EXPECT_EQ(NodeKind::wait, wait->kind());
    EXPECT_EQ(nullptr, wait->followingSibling());
    EXPECT_EQ(nullptr, root->followingSibling());
    EXPECT_TRUE(root->subtreeContainsKind(NodeKind::bullet));
    EXPECT_FALSE(top->subtreeContainsKind(NodeKind::vanish));
    // Only the subtree: the wait after the fire is not in it.
    EXPECT_TRUE(fire->subtreeContainsKind(NodeKind::bullet));
    EXPECT_FALSE(fire->subtreeContainsKind(NodeKind::wait));
    // The search includes the node it starts from: this wait has no element inside, yet it
    // contains its own kind.
    EXPECT_TRUE(wait->subtreeContainsKind(NodeKind::wait));
    EXPECT_FALSE(parser->horizontalMode());
    EXPECT_EQ(fixture::path("Parser.BuildsTheTree.xml"), parser->sourceName());
}

TEST(Parser, RootAttributesDecideHorizontalMode) {
    // "horizontal" counts under either attribute, type or orientation. An unknown type on the
    // root, such as "sideways", is let through as not horizontal, while on a direction it is an
    // error (see BadDocumentsFailWithTheirMessages).
    struct Case { const char* attributes; bool horizontal; } cases[] = {
        {" type=\"horizontal\"", true}, {" type=\"vertical\"", false}, {"", false},
        {" type=\"sideways\"", false},  {" orientation=\"horizontal\"", true},
        {" label=\"x\" type=\"aim\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.horizontal, fixture::load(document("", c.attributes))->horizontalMode()) << c.attributes;
}

TEST(Parser, StartActionsAreThoseLabelledTop) {
    auto parser = fixture::load(document(R"(
<action label="top"/><action label="to"/><action label="top2"/><action label="Top"/>
<action label="topmost"/><bullet label="top3"/><action label="top"/>)"));
    const auto& all = parser->rootNode()->children();
    // The match is a case-sensitive prefix on actions alone: "to" is too short, "Top" differs in
    // case and "top3" belongs to a bullet, which leaves children 0, 2, 4 and 6 in document order.
    std::vector<const BulletMLNode*> expected{all[0].get(), all[2].get(), all[4].get(), all[6].get()};
    EXPECT_EQ(expected, parser->topLevelActions());
    // The two "top" actions are both kept; the later one is the definition.
    EXPECT_EQ(parser->topLevelActions()[3], parser->actionDefinition(0));
    EXPECT_NE(parser->topLevelActions()[0], parser->actionDefinition(0));
}

TEST(Parser, LabelGroupsAreSeparateAndReferencesShareIds) {
    // The references stand before the definitions they name, and "x" names both a fire and a
    // bullet, so a lookup has to work in either order and within its own kind.
    auto parser = fixture::load(document(R"(
<action label="top"><fireRef label="x"/><bulletRef label="x"/><actionRef label="later"/><actionRef/></action>
<fire label="x"><bullet/></fire>
<bullet label="x"><speed>3</speed></bullet>
<action label="later"><wait>1</wait></action>
<action label="later"><wait>2</wait></action>)"));
    const BulletMLNode* top = parser->topLevelActions()[0];
    const auto& refs = top->children();
    EXPECT_EQ(NodeKind::fire, parser->fireDefinition(refs[0]->labelId())->kind());
    EXPECT_EQ(NodeKind::bullet, parser->bulletDefinition(refs[1]->labelId())->kind());
    const BulletMLNode* later = parser->actionDefinition(refs[2]->labelId());
    EXPECT_DOUBLE_EQ(2, valueOf(later->firstChild()));
    // A reference without a label leads nowhere rather than to id 0.
    EXPECT_EQ(BulletMLNode::kNoLabel, refs[3]->labelId());
    EXPECT_THROW(parser->actionDefinition(refs[3]->labelId()), BulletMLError);
}

TEST(Parser, MissingDefinitionsFailOnlyWhenLookedUp) {
    auto parser = fixture::load(document(R"(<action label="top"><fireRef label="nowhere"/></action>)"));
    struct Case { const BulletMLNode* (BulletMLParser::*lookUp)(unsigned) const; const char* message; } cases[] = {
        {&BulletMLParser::bulletDefinition, "bulletRef key doesn't exist."},
        {&BulletMLParser::actionDefinition, "actionRef key doesn't exist."},
        {&BulletMLParser::fireDefinition, "fireRef key doesn't exist."},
    };
    for (const auto& c : cases) {
        // 5 is an id no label in this document received, and kNoLabel is what a reference without
        // a label carries; both have to throw rather than return a node.
        for (unsigned id : {5u, BulletMLNode::kNoLabel}) {
            try {
                (parser.get()->*c.lookUp)(id);
                ADD_FAILURE() << c.message;
            } catch (const BulletMLError& e) {
                EXPECT_STREQ(c.message, e.what());
            }
        }
    }
}

TEST(Parser, OnlyTheFirstTextOfAnElementCounts) {
    auto parser = fixture::load(document(R"(
<action label="top">
  <repeat><times>3<!-- three --></times><action/></repeat>
  <wait>2<speed>5</speed></wait>
  <wait><!-- none yet -->4</wait>
  <wait><![CDATA[ 1 + 5 ]]></wait>
  <wait></wait>
</action>)"));
    // Cases in order: text before a comment, text before a child element, text after a comment,
    // CDATA that is parsed like other text (1 + 5 = 6), and no text at all, which leaves the value
    // null.
    const auto& commands = parser->topLevelActions()[0]->children();
    ASSERT_EQ(5u, commands.size());
    EXPECT_DOUBLE_EQ(3, valueOf(commands[0]->firstChildOfKind(NodeKind::times)));
    EXPECT_DOUBLE_EQ(2, valueOf(commands[1].get()));
    EXPECT_TRUE(commands[1]->children().empty());
    EXPECT_DOUBLE_EQ(4, valueOf(commands[2].get()));
    EXPECT_DOUBLE_EQ(6, valueOf(commands[3].get()));
    EXPECT_EQ(nullptr, commands[4]->value());
}

// A text that does not parse would otherwise play as 0, which the author
// cannot tell from a mistake in the pattern's logic.
TEST(Parser, TextsThatDoNotParseAreRefusedWithTheirPlace) {
    struct Case { std::string xml; std::string message; } cases[] = {
        {document("<action label=\"top\"><wait>2^3</wait><wait>5</wait></action>"),
         "bad.xml:3: <wait>: \"2^3\" does not parse: syntax error, unexpected '^'"},
        {document("<action label=\"top\">\n\n<fire><speed>1+</speed><bullet/></fire></action>"),
         "bad.xml:5: <speed>: \"1+\" does not parse: syntax error, the expression ends too early"},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases)
        EXPECT_EQ(c.message, loadError(c.xml)) << c.xml;
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST(Parser, BadDocumentsFailWithTheirMessages) {
    // Two sorts of message: those of the BulletML parser carry a line number, while those TinyXML
    // reports about broken markup follow the file name directly. Tag names are case-sensitive, so
    // "Bulletml" is no root.
    struct Case { std::string xml; std::string message; } cases[] = {
        {"<bullet/>", "bad.xml:1: <bulletml> doesn't come."},
        {"<Bulletml></Bulletml>", "bad.xml:1: <bulletml> doesn't come."},
        {"<?xml version=\"1.0\"?><!-- c --><foo/>", "bad.xml:1: <bulletml> doesn't come."},
        {document("<action label=\"top\"><shoot/></action>"), "bad.xml:3: BulletML parser: unknown tag shoot."},
        {document("<action><direction type=\"sideways\">1</direction></action>"),
         "bad.xml:3: BulletML parser: unknown type sideways."},
        {document("<action><wait label=\"w\">1</wait></action>"), "bad.xml:3: <wait> can't have attribute \"label\"."},
        {document("<action label=\"a\" label=\"b\"/>"), "bad.xml: Error parsing Element."},
        {"<bulletml><action></bulletml>", "bad.xml: Error reading end tag."},
        {"", "bad.xml: Error document empty."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, loadError(c.xml)) << c.xml;
}

TEST(Parser, MissingFileNamesTheFile) {
    // The constructor stands outside the try, so it must accept a missing file; the error belongs
    // to load().
    BulletMLParserTinyXML parser("no-such-pattern.xml");
    try {
        parser.load();
        FAIL();
    } catch (const BulletMLError& e) {
        EXPECT_STREQ("no-such-pattern.xml: Failed to open file", e.what());
    }
}

// A document that holds no element would play an empty field with no word;
// TinyXML stops without an error at text outside every element, as after a
// DOCTYPE whose internal subset it cannot read.
TEST(Parser, DocumentWithoutElementsIsRefused) {
    for (const char* text : {"<?xml version=\"1.0\"?>\n<!-- only a comment -->\n",
                             "<?xml version=\"1.0\"?><!DOCTYPE x [<!ELEMENT a ANY>]><?pi <a>?><a><a></a></a>"}) {
        try {
            fixture::load(text);
            ADD_FAILURE() << text;
        } catch (const BulletMLError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(": no element in the document")) << e.what();
        }
    }
}

TEST(Parser, ReadsTheRestOfAnOpenFile) {
    std::string header = fixture::writeFile("header.bml", "group\r\ntitle\r\n" + document("<action label=\"top\"><wait>7</wait></action>"));
    std::FILE* file = std::fopen(header.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    // Each header line is 7 bytes with its "\r\n", so 16 bytes hold it whole and two reads leave
    // the file at the XML declaration.
    char line[16];
    ASSERT_NE(nullptr, std::fgets(line, sizeof line, file));
    ASSERT_NE(nullptr, std::fgets(line, sizeof line, file));
    // The parser takes over the open file, which is why the test has no fclose(); the second
    // argument serves as the name that sourceName() returns.
    BulletMLParserTinyXML parser(file, "header.bml");
    parser.load();
    ASSERT_EQ(1u, parser.topLevelActions().size());
    EXPECT_DOUBLE_EQ(7, valueOf(parser.topLevelActions()[0]->firstChild()));
    EXPECT_EQ("header.bml", parser.sourceName());

    // The rest of the file, not the whole of it: the header is no XML.
    std::FILE* again = std::fopen(header.c_str(), "rb");
    BulletMLParserTinyXML fromStart(again, "header.bml");
    EXPECT_THROW(fromStart.load(), BulletMLError);
}

TEST(Parser, UnreadOpenFileIsClosedWithTheParser) {
    // The parser is destroyed without load(), so its destructor is the one left to close the file.
    std::string unread = fixture::writeFile("unread.xml", document(""));
    { BulletMLParserTinyXML parser(std::fopen(unread.c_str(), "rb"), "unread.xml"); }
    SUCCEED();  // the sanitizer build would report the leaked handle
}

TEST(Parser, TakesAnElementOfAParsedDocument) {
    // wrapped owns the element the parser is given, so it must live at least until load() has read
    // it. The parser starts at that element and ignores the barrage around it.
    auto wrapped = parseXmlText("<barrage><info/><bulletml type=\"horizontal\"><action label=\"top\"/></bulletml></barrage>",
                                "wrapped.bml");
    const TiXmlElement* element = wrapped->FirstChildElement()->FirstChildElement("bulletml");
    BulletMLParserTinyXML parser(element, "wrapped.bml");
    parser.load();
    EXPECT_TRUE(parser.horizontalMode());
    EXPECT_EQ(1u, parser.topLevelActions().size());
}

// The depth check happens before TinyXML recurses into the text.
TEST(XmlLoad, RefusesDeepNestingBeforeParsing) {
    // Builds exactly depth levels: the bulletml is the first, so the loops start at 1 and add
    // depth - 1 actions.
    auto nested = [](int depth) {
        std::string text = "<bulletml>";
        for (int i = 1; i < depth; ++i)
            text += "<action>";
        for (int i = 1; i < depth; ++i)
            text += "</action>";
        return text + "</bulletml>";
    };
    // The limit itself is accepted and one level more is refused; at 100000 levels the check must
    // answer without recursing that deep itself.
    EXPECT_NO_THROW(parseXmlText(nested(kMaxXmlDepth), "ok.xml"));
    EXPECT_EQ("deep.xml: XML elements nest deeper than 1000 levels.", loadError(nested(kMaxXmlDepth + 1), "deep.xml"));
    EXPECT_EQ("deep.xml: XML elements nest deeper than 1000 levels.", loadError(nested(100000), "deep.xml"));
}

// The depth is that of the tree TinyXML builds, broken or not: an empty
// element is a level too, and nothing counts past where TinyXML gives up.
TEST(XmlLoad, NestingCountsOnlyElements) {
    // Siblings share a level, so "<b/><c></c>" inside a gives 2. Tags inside comments, CDATA and
    // quoted attribute values do not count; an unclosed element still does.
    struct Case { const char* text; int depth; } cases[] = {
        {"<a><b/><c></c></a>", 1 + 1},
        {"<?xml version=\"1.0\"?><!DOCTYPE x><a><!-- <b><c> --></a>", 1},
        {"<a><![CDATA[<b><c>]]></a>", 1},
        {"<a x=\"<b>\" y='/>'><b></b></a>", 2},
        {"<a><b><c/></b></a>", 3},
        {"<a>", 1},
        {"<a x = '<b>'><b></b></a>", 2},
        {"<a x=\"1\" y='<b>'/>", 1},
        // A quote elsewhere opens no value, for TinyXML neither: it stops.
        {"<\" <x>\"><a><b></b></a>", 0},
        {"<a b'c'><d><e></e></d></a>", 1},
        {"<a x=\"1\"'><d></d></a>", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.depth, xmlNestingDepth(c.text)) << c.text;
}

TEST(XmlLoad, LineEndsReadAsFromAFile) {
    // "\r\n" and a lone "\r" both become "\n", even inside CDATA, which otherwise keeps its text
    // as written.
    auto document = parseXmlText("<a>\r\n<b><![CDATA[x\r\ny\rz]]></b>\r\n</a>", "crlf.xml");
    const TiXmlText* text = document->FirstChildElement()->FirstChildElement()->FirstChild()->ToText();
    EXPECT_STREQ("x\ny\nz", text->Value());
    EXPECT_STREQ("crlf.xml", document->Value());
}

// Pattern files are Shift-JIS, with no encoding declared or an XML
// declaration that names none; UTF-8 text passes as it is.
TEST(XmlLoad, TextBytesAreReadAsTheyAre) {
    // Read as UTF-8, 0xEA opens a three-byte and 0xF0 a four-byte character, so either one just
    // before "</t>" would swallow part of the end tag. The last case wants its stray byte kept
    // even behind a byte order mark.
    struct Case { std::string document, text; } cases[] = {
        {"<?xml version=\"1.0\" ?><a><t>ｱｲｳﾟ</t></a>", "ｱｲｳﾟ"},
        {"<?xml version=\"1.0\"?>\n<a><t>弾幕\xE0\x40\xEA\x9E</t></a>", "弾幕\xE0\x40\xEA\x9E"},
        {"<a><t>ソ表</t></a>", "ソ表"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><t>\xE5\xBC\xBE</t></a>", "\xE5\xBC\xBE"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><t>\xE5\xBC\xBE</t></a>", "\xE5\xBC\xBE"},
        {"\xEF\xBB\xBF<a><t>x</t></a>", "x"},
        {"\xEF\xBB\xBF<a><t>\xE5\xBC\xBE\xF0</t></a>", "\xE5\xBC\xBE\xF0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // Declared ahead of ASSERT_NO_THROW, whose statement runs in a block of its own.
        std::unique_ptr<TiXmlDocument> document;
        ASSERT_NO_THROW(document = parseXmlText(c.document, "sjis.xml"));
        EXPECT_EQ(c.text, document->FirstChildElement("a")->FirstChildElement("t")->GetText());
    }
}

// Blanks matter in a script, not in a title or a BulletML value.
TEST(XmlLoad, LuaTextKeepsItsWhiteSpaceAndOtherTextIsCondensed) {
    auto document = parseXmlText("<a>\n <t>  two\n  lines </t>\n <lua> x = 1 -- one\n\ty = 2\n</lua>"
                                 "<b><lua>\n</lua><c><![CDATA[ k\n ]]></c> q  r </b></a>",
                                 "blanks.xml");
    const TiXmlElement* a = document->FirstChildElement("a");
    EXPECT_STREQ("two lines", a->FirstChildElement("t")->GetText());
    EXPECT_STREQ(" x = 1 -- one\n\ty = 2\n", a->FirstChildElement("lua")->GetText());
    const TiXmlElement* b = a->FirstChildElement("b");
    EXPECT_EQ(nullptr, b->FirstChildElement("lua")->FirstChild()) << "blank text is no text";
    EXPECT_STREQ(" k\n ", b->FirstChildElement("c")->GetText());
    EXPECT_STREQ("q r", b->LastChild()->Value());
    // TinyXML keeps this setting in a static member, so a changed value would alter how later
    // documents in the process are parsed.
    EXPECT_TRUE(TiXmlBase::IsWhiteSpaceCondensed()) << "the global switch is left as found";
}

TEST(Parser, ElementHandedOverTooDeepIsRefused) {
    TiXmlDocument built;
    TiXmlNode* at = built.LinkEndChild(new TiXmlElement("bulletml"));
    // LinkEndChild() takes ownership and returns the child it linked, so at moves one level down
    // each time. The tree was never text, so parseXmlText() has not checked its depth and load()
    // must do so itself.
    for (int i = 0; i < kMaxXmlDepth + 5; ++i)
        at = at->LinkEndChild(new TiXmlElement("action"));
    BulletMLParserTinyXML parser(built.FirstChildElement(), "built.xml");
    EXPECT_THROW(parser.load(), BulletMLError);
}

}  // namespace
