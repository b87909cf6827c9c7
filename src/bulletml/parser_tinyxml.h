#pragma once
// A BulletML document read through TinyXML, from one of three sources: a
// file by name, the rest of an already opened file (a ".bml" file whose
// header lines come first), or an element of a document already parsed (a
// pattern wrapped in another root).

#include <cstdio>
#include <string>

#include "bulletml/parser.h"

class TiXmlElement;
class TiXmlNode;

class BulletMLParserTinyXML : public BulletMLParser {
public:
    enum class SourceKind { fileName, openFile, element };

    // The document is the named file.
    explicit BulletMLParserTinyXML(const std::string& fileName);
    // The document is the rest of the file from its current position. The
    // parser takes the file and closes it once read (or when destroyed
    // unread); name is the document's name. rowsBefore: the file's rows
    // above the document, added to the lines messages name.
    BulletMLParserTinyXML(std::FILE* file, const std::string& name, int rowsBefore = 0);
    // The element is the document's "bulletml" element. Not owned: it must
    // stay alive until load() has returned.
    BulletMLParserTinyXML(const TiXmlElement* element, const std::string& name);
    ~BulletMLParserTinyXML() override;

    SourceKind sourceKind() const { return sourceKind_; }

protected:
    void readDocument() override;

private:
    void walk(const TiXmlNode& node);

    SourceKind sourceKind_;
    std::string fileName_;                   // fileName: the file; otherwise the document's name
    std::FILE* file_ = nullptr;              // openFile: owned until read
    const TiXmlElement* element_ = nullptr;  // element: not owned
    int lineOffset_ = 0;                     // the rows above the document in its file
};
