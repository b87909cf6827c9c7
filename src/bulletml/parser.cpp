/*
 * Turns the element calls of a document reader into a tree of nodes and resolves labels to small
 * numeric ids. load() makes the label tables and calls the subclass's readDocument(), which drives
 * beginElement, setElementText and endElement, while the cursor marks the innermost open element.
 * Definitions go into one vector per group, indexed by the same ids the references carry, so a
 * later lookup needs no string comparison. Those vectors outlive the load; the label maps don't.
 */
#include "bulletml/parser.h"

#include <map>

#include "util/error.h"

// One table per label group, so that a fire and a bullet may share a label.
// They live for one load only: ids never carry over between documents.
struct BulletMLParser::LabelTables {
    struct Group {
        std::map<std::string, unsigned> ids;

        // Definitions and references both ask here, so whichever comes first in the document makes
        // the id and the other finds it. Ids run from 0 without gaps: a group's first label gets
        // 0, its second 1.
        unsigned idOf(const std::string& label) {
            auto found = ids.find(label);
            if (found != ids.end())
                return found->second;
            unsigned id = static_cast<unsigned>(ids.size());
            ids.emplace(label, id);
            return id;
        }
    };
    Group bullets, actions, fires;
};

namespace {

// kind is written only on a match, so it must not be read after false.
bool kindOfTag(const std::string& tag, NodeKind& kind) {
    for (int k = 0; k < kNodeKindCount; ++k) {
        if (tag == nodeKindName(static_cast<NodeKind>(k))) {
            kind = static_cast<NodeKind>(k);
            return true;
        }
    }
    return false;
}

ValueType typeOfText(const std::string& text) {
    if (text == "aim")
        return ValueType::aim;
    if (text == "absolute")
        return ValueType::absolute;
    if (text == "relative")
        return ValueType::relative;
    if (text == "sequence")
        return ValueType::sequence;
    throw BulletMLError("BulletML parser: unknown type " + text + ".");
}

// A reference may have made the id ahead of its definition, so slots can be skipped: if "a" and
// "b" are first referenced as 0 and 1 and "b" is defined first, the table grows to two with slot 0
// null. A label defined twice keeps the later node.
void storeDefinition(std::vector<const BulletMLNode*>& table, unsigned id, const BulletMLNode& node) {
    if (table.size() <= id)
        table.resize(id + 1, nullptr);
    table[id] = &node;
}

const BulletMLNode* lookUp(const std::vector<const BulletMLNode*>& table, unsigned id, const char* message) {
    // Both cases mean a label without a definition: its id lies past the end of the table, or in a
    // gap left null.
    if (id >= table.size() || table[id] == nullptr)
        throw BulletMLError(message);
    return table[id];
}

}  // namespace

std::string topLevelActionsRefusal() {
    return "more than " + std::to_string(kMaxTopLevelActions) +
           " start actions (actions whose label begins with \"top\"), each of which a boss runs side by side.";
}

BulletMLParser::BulletMLParser(std::string sourceName) : sourceName_(std::move(sourceName)) {}

BulletMLParser::~BulletMLParser() = default;

void BulletMLParser::load() {
    // Must exist before readDocument() runs, because processLabel() goes through it for every id.
    labels_ = std::make_unique<LabelTables>();
    cursor_ = nullptr;
    openElements_ = 0;
    try {
        readDocument();
    } catch (...) {
        labels_.reset();
        cursor_ = nullptr;
        throw;
    }
    labels_.reset();
    cursor_ = nullptr;
}

const BulletMLNode* BulletMLParser::bulletDefinition(unsigned id) const {
    return lookUp(bulletDefinitions_, id, "bulletRef key doesn't exist.");
}

const BulletMLNode* BulletMLParser::actionDefinition(unsigned id) const {
    return lookUp(actionDefinitions_, id, "actionRef key doesn't exist.");
}

const BulletMLNode* BulletMLParser::fireDefinition(unsigned id) const {
    return lookUp(fireDefinitions_, id, "fireRef key doesn't exist.");
}

// The new element goes under the cursor as soon as it exists, so that a
// failure further on leaves nothing unowned.
void BulletMLParser::beginElement(const std::string& tag, const Attributes& attributes, int line) {
    if (tag != "bulletml" && rootNode_ == nullptr)
        throw BulletMLError(fileAndLine(line) + "<bulletml> doesn't come.");
    NodeKind kind;
    if (!kindOfTag(tag, kind))
        throw BulletMLError(fileAndLine(line) + "BulletML parser: unknown tag " + tag + ".");

    auto created = std::make_unique<BulletMLNode>(kind);
    BulletMLNode* node = created.get();
    // A null cursor with a root present means the document element has already been closed.
    if (cursor_ != nullptr)
        cursor_->appendChild(std::move(created));
    else if (rootNode_ == nullptr)
        rootNode_ = std::move(created);
    else
        throw BulletMLError("BulletML parser: more than one document element.");
    cursor_ = node;
    ++openElements_;
    node->setLine(line);

    // The attribute's value alone decides, whatever its name. The return keeps a type or label on
    // this element from being processed.
    if (kind == NodeKind::bulletml) {
        for (const auto& attribute : attributes)
            if (attribute.second == "horizontal")
                horizontalMode_ = true;
        return;
    }
    try {
        for (const auto& attribute : attributes) {
            if (attribute.first == "type")
                node->setValueType(typeOfText(attribute.second));
            else if (attribute.first == "label")
                processLabel(*node, attribute.second);
        }
    } catch (const BulletMLError& e) {
        // typeOfText() and processLabel() don't know the line, so the place is put in front here.
        throw BulletMLError(fileAndLine(line) + e.what());
    }
}

std::string BulletMLParser::fileAndLine(int line) const {
    return sourceName_ + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
}

std::string BulletMLParser::placeOf(const BulletMLNode& node) const {
    std::string element = std::string("<") + nodeKindName(node.kind());
    if (!node.label().empty())
        element += " label=\"" + node.label() + "\"";
    return fileAndLine(node.line()) + element + ">: ";
}

void BulletMLParser::setElementText(const std::string& text, int line) {
    if (cursor_ == nullptr)
        return;
    try {
        cursor_->setValueText(text);
    } catch (const BulletMLError& e) {
        throw BulletMLError(fileAndLine(line) + "<" + nodeKindName(cursor_->kind()) + ">: " + e.what());
    }
}

void BulletMLParser::endElement() {
    if (cursor_ == nullptr)
        return;
    BulletMLNode* finished = cursor_;
    // Start actions are collected at the end tag because only then are all of the bullet's
    // children attached.
    if (finished->kind() == NodeKind::bullet)
        finished->collectStartActions();
    cursor_ = cursor_->parentNode();
    // Children close before their parents, so the finished element has already gathered the kinds
    // below it, and they climb one level per end tag.
    if (cursor_ != nullptr)
        cursor_->addSubtreeKinds(*finished);
    --openElements_;
}

void BulletMLParser::processLabel(BulletMLNode& node, const std::string& label) {
    node.setLabel(label);
    switch (node.kind()) {
    case NodeKind::bullet:
        storeDefinition(bulletDefinitions_, labels_->bullets.idOf(label), node);
        break;
    case NodeKind::action:
        storeDefinition(actionDefinitions_, labels_->actions.idOf(label), node);
        // At most three characters are compared, so "top" and "top1" match, while a shorter label
        // such as "to" merely differs. The action's depth in the tree plays no part.
        if (label.compare(0, 3, "top") == 0) {
            if (topLevelActions_.size() >= kMaxTopLevelActions)
                throw BulletMLError(topLevelActionsRefusal());
            topLevelActions_.push_back(&node);
        }
        break;
    case NodeKind::fire:
        storeDefinition(fireDefinitions_, labels_->fires.idOf(label), node);
        break;
    case NodeKind::bulletRef: node.setLabelId(labels_->bullets.idOf(label)); break;
    case NodeKind::actionRef: node.setLabelId(labels_->actions.idOf(label)); break;
    case NodeKind::fireRef: node.setLabelId(labels_->fires.idOf(label)); break;
    default: throw BulletMLError(std::string("<") + nodeKindName(node.kind()) + "> can't have attribute \"label\".");
    }
}
