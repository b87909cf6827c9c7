#pragma once
// The one way the game loads an XML document (BulletML patterns and the XML
// layout of ".bml" files). TinyXML recurses once per nesting level and
// overflows the stack on a deep enough file, so the nesting is measured
// before TinyXML sees the text and a hostile file meets an error instead.

#include <cstddef>
#include <memory>
#include <string>

class TiXmlDocument;

// Far above any real pattern (they nest a few dozen levels), far below what
// TinyXML survives (about 37,000).
constexpr int kMaxXmlDepth = 1000;

// Parses a document held in memory; name is the document's name in messages
// and its TinyXML value. Line ends are read as TinyXML reads them from a file
// (CR LF and lone CR become LF). Bytes are read as they are (the game's text
// is Shift-JIS; UTF-8 passes unchanged), after a UTF-8 byte order mark. Text
// has its white space condensed, except the text of "lua" elements and CDATA
// sections, which keep theirs. Throws BulletMLError with the name, ": " and
// TinyXML's error description, or the depth refusal.
std::unique_ptr<TiXmlDocument> parseXmlText(const std::string& text, const std::string& name);

// Reads and parses the named file; a file that cannot be read throws
// BulletMLError path + ": Failed to open file", as TinyXML words it.
std::unique_ptr<TiXmlDocument> loadXmlFile(const std::string& path);

// The deepest element nesting TinyXML reaches in a text (the depth of the
// tree it builds, broken or not; an element with no content counts as a
// level), counting no further than limit + 1. The text is read as the
// loader gives it to TinyXML.
int xmlNestingDepth(const std::string& text, int limit = kMaxXmlDepth);

// TinyXML reads every text as bytes, from after a UTF-8 byte order mark:
// the length of the mark the text starts with, or 0.
std::size_t byteOrderMarkLength(const std::string& text);
