#include "bulletml/parser_tinyxml.h"

#include <memory>

#include <tinyxml.h>

#include "bulletml/xmlload.h"
#include "util/error.h"

BulletMLParserTinyXML::BulletMLParserTinyXML(const std::string& fileName)
    : BulletMLParser(fileName), sourceKind_(SourceKind::fileName), fileName_(fileName) {}

BulletMLParserTinyXML::BulletMLParserTinyXML(std::FILE* file, const std::string& name, int rowsBefore)
    : BulletMLParser(name), sourceKind_(SourceKind::openFile), fileName_(name), file_(file),
      lineOffset_(rowsBefore) {}

BulletMLParserTinyXML::BulletMLParserTinyXML(const TiXmlElement* element, const std::string& name)
    : BulletMLParser(name), sourceKind_(SourceKind::element), fileName_(name), element_(element) {}

BulletMLParserTinyXML::~BulletMLParserTinyXML() {
    if (file_ != nullptr)
        std::fclose(file_);
}

namespace {

// TinyXML's own file loader rewinds to the start, so the rest of an open
// file is read here and parsed from memory.
std::string readRest(std::FILE* file, const std::string& name) {
    std::string text;
    const FileCheck read = readOpenFileRest(file, kMaxPatternFileBytes, text);
    if (read.result == FileOpen::tooLarge)
        throw BulletMLError(name + ": " + read.why);
    return text;
}

}  // namespace

void BulletMLParserTinyXML::readDocument() {
    if (sourceKind_ == SourceKind::element) {
        if (element_ != nullptr)
            walk(*element_);
        return;
    }
    std::unique_ptr<TiXmlDocument> document;
    if (sourceKind_ == SourceKind::fileName) {
        document = loadXmlFile(fileName_);
    } else {
        std::string text = file_ != nullptr ? readRest(file_, fileName_) : std::string();
        if (file_ != nullptr) {
            std::fclose(file_);
            file_ = nullptr;
        }
        document = parseXmlText(text, fileName_);
    }
    // The declaration and comments before the first element are skipped. A
    // document with no element would play an empty field with no word.
    const TiXmlElement* first = document->FirstChildElement();
    if (first == nullptr)
        throw BulletMLError(fileName_ + ": no element in the document");
    walk(*first);
}

// Only the first text of an element is its number; what follows it is never
// read. Markup that is neither element, text nor comment is passed over.
void BulletMLParserTinyXML::walk(const TiXmlNode& node) {
    const TiXmlElement* element = node.ToElement();
    if (element == nullptr)
        return;
    // Elements handed over already parsed did not pass the loader's check.
    if (openElements() >= kMaxXmlDepth)
        throw BulletMLError(sourceName() + ": XML elements nest deeper than " +
                            std::to_string(kMaxXmlDepth) + " levels.");

    Attributes attributes;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
        attributes.emplace_back(a->Name(), a->Value());
    beginElement(element->Value(), attributes, element->Row() + lineOffset_);

    for (const TiXmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (const TiXmlText* text = child->ToText()) {
            setElementText(text->Value(), text->Row() + lineOffset_);
            break;
        }
        walk(*child);
    }
    endElement();
}
