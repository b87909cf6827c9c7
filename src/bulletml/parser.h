#pragma once
// A loaded BulletML document: the element tree, the definitions that
// reference elements lead to, and the start actions. Made once per pattern
// file, loaded once, then only read; it owns the tree and must outlive
// every runner made from it.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bulletml/document.h"

// Start actions of one document: a boss runs every one side by side, each
// with its own interpreter. The shipped patterns have at most three.
constexpr std::size_t kMaxTopLevelActions = 1000;
// The refusal of one more, after the element's place, as the parser and the
// lint word it.
std::string topLevelActionsRefusal();

class BulletMLParser {
public:
    explicit BulletMLParser(std::string sourceName);
    BulletMLParser(const BulletMLParser&) = delete;
    BulletMLParser& operator=(const BulletMLParser&) = delete;
    virtual ~BulletMLParser();

    // Reads and builds the whole document; throws BulletMLError. Once only.
    void load();

    // The definition a reference's label id leads to; throw BulletMLError
    // "bulletRef key doesn't exist." (and the like) when there is none.
    const BulletMLNode* bulletDefinition(unsigned id) const;
    const BulletMLNode* actionDefinition(unsigned id) const;
    const BulletMLNode* fireDefinition(unsigned id) const;

    // Actions whose label begins with "top", in document order.
    const std::vector<const BulletMLNode*>& topLevelActions() const { return topLevelActions_; }
    bool horizontalMode() const { return horizontalMode_; }
    const std::string& sourceName() const { return sourceName_; }
    const BulletMLNode* rootNode() const { return rootNode_.get(); }  // none before load

    // "file:line: <tag label="x">: ", the place a message about the element
    // begins with, as the lint writes it; the line and label when known.
    std::string placeOf(const BulletMLNode& node) const;

protected:
    using Attributes = std::vector<std::pair<std::string, std::string>>;  // in document order

    // Called by load() only: walks the source and builds the tree through
    // the three building calls below.
    virtual void readDocument() = 0;

    // Opens an element under the cursor and makes it the cursor. line: where
    // it stands in its file, for messages (0 when unknown).
    void beginElement(const std::string& tag, const Attributes& attributes, int line = 0);
    // The cursor's text; called at most once per element. line: where the
    // text starts in its file, for messages (0 when unknown).
    void setElementText(const std::string& text, int line = 0);
    // Moves the cursor back to the enclosing element.
    void endElement();
    // How many elements are open; readers refuse documents deeper than
    // kMaxXmlDepth whatever their source.
    int openElements() const { return openElements_; }

private:
    struct LabelTables;

    void processLabel(BulletMLNode& node, const std::string& label);
    std::string fileAndLine(int line) const;

    std::string sourceName_;
    std::unique_ptr<BulletMLNode> rootNode_;
    std::vector<const BulletMLNode*> topLevelActions_;  // not owned
    std::vector<const BulletMLNode*> bulletDefinitions_, actionDefinitions_, fireDefinitions_;  // by label id; not owned
    bool horizontalMode_ = false;

    // Only while load() runs.
    std::unique_ptr<LabelTables> labels_;
    BulletMLNode* cursor_ = nullptr;  // not owned
    int openElements_ = 0;
};
