#pragma once
// The one way the game loads an XML document (BulletML patterns and the XML
// layout of ".bml" files). TinyXML recurses once per nesting level and
// overflows the stack on a deep enough file, so the nesting is measured
// before TinyXML sees the text and a hostile file meets an error instead.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "util/regularfile.h"

class TiXmlDocument;

// Far above any real pattern (they nest a few dozen levels), far below what
// TinyXML survives (about 37,000).
constexpr int kMaxXmlDepth = 1000;
// TinyXML compares each new attribute of an element with all the earlier
// ones, so a quarter million of them take minutes; a real element has two.
constexpr int kMaxXmlAttributes = 1000;
// The same comparisons summed over a document: a few hundred elements of a
// thousand attributes each fit in 4 MB and cost seconds to parse; a
// hundred of them cost a fraction of one.
constexpr long kMaxXmlAttributesInAll = 100000;
// Each element costs TinyXML and then the pattern's tree a few hundred
// bytes; real patterns have a few hundred elements.
constexpr long kMaxXmlElements = 100000;
// A pattern file is read whole before it is parsed; real ones are a few KB.
constexpr std::size_t kMaxPatternFileBytes = std::size_t{4} << 20;

// Parses a document held in memory; name is the document's name in messages
// and its TinyXML value. Line ends are read as TinyXML reads them from a file
// (CR LF and lone CR become LF). Bytes are read as they are (the game's text
// is Shift-JIS; UTF-8 passes unchanged), after a UTF-8 byte order mark. Text
// has its white space condensed, except the text of "lua" elements and CDATA
// sections, which keep theirs. Throws BulletMLError with the name, ": " and
// TinyXML's error description, or the refusal of a text too deep, too
// large or with too many attributes on one element.
std::unique_ptr<TiXmlDocument> parseXmlText(const std::string& text, const std::string& name);

// Reads and parses the named file; a file that cannot be read throws
// BulletMLError path + ": Failed to open file", as TinyXML words it, and one
// that is no plain file, or larger than kMaxPatternFileBytes, is refused
// before it is read, with the reason readRegularFile gives.
std::unique_ptr<TiXmlDocument> loadXmlFile(const std::string& path);

// Every reader of a pattern file reads it through this: the whole file, as
// readRegularFile reads one of kMaxPatternFileBytes at most.
FileRead readPatternFile(const std::string& path);

// The deepest element nesting TinyXML reaches in a text (the depth of the
// tree it builds, broken or not; an element with no content counts as a
// level), counting no further than limit + 1. The text is read as the
// loader gives it to TinyXML.
int xmlNestingDepth(const std::string& text, int limit = kMaxXmlDepth);

// What TinyXML would build of a text, measured by the same walk: the
// nesting depth, the most attributes of one element, the attributes of all
// elements, and the elements. The
// walk stops as soon as any of them passes its limit, so each counts at
// most one past it.
struct XmlShape {
    int depth = 0;
    int mostAttributes = 0;
    long attributes = 0;  // of every element
    long elements = 0;
    // An element starts where XML reads a quoted text or the brackets of a
    // "<!" declaration (a DOCTYPE's internal subset) and TinyXML does not:
    // TinyXML would play a document hidden in them.
    bool elementInDeclaration = false;
};
XmlShape xmlShape(const std::string& text, int limit = kMaxXmlDepth);

// Why the game does not read a text as XML, before TinyXML sees it: an
// encoding it does not read, a shape too costly, an element hidden in a
// declaration; "" when it reads it. The words follow the document's name
// and ": ". Every reader of XML documents (the game, the lint) asks this.
std::string xmlRefusal(const std::string& text);

// The byte order mark or the pattern of NULs of a document in UTF-16 or
// UTF-32, which the game does not read: "UTF-16", "UTF-32" or "".
std::string wideEncodingOf(const std::string& text);

// TinyXML reads every text as bytes, from after a UTF-8 byte order mark:
// the length of the mark the text starts with, or 0.
std::size_t byteOrderMarkLength(const std::string& text);
