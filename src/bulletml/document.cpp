#include "bulletml/document.h"

namespace {

const char* const kKindNames[kNodeKindCount] = {
    "bullet", "action", "fire", "changeDirection", "changeSpeed", "accel", "wait",
    "repeat", "bulletRef", "actionRef", "fireRef", "vanish", "horizontal", "vertical",
    "term", "times", "direction", "speed", "param", "bulletml",
};

}  // namespace

const char* nodeKindName(NodeKind kind) { return kKindNames[static_cast<int>(kind)]; }

void BulletMLNode::setValueText(const std::string& text) { value_ = parseExpression(text); }

const BulletMLNode* BulletMLNode::firstChildOfKind(NodeKind kind) const {
    for (const auto& child : children())
        if (child->kind() == kind)
            return child.get();
    return nullptr;
}

// Depth first along the parent and sibling links, with no stack at all: the
// tree is as deep as its document, and the game asks this for every
// scripted bullet it spawns, so it must neither recurse nor allocate.
bool BulletMLNode::subtreeContainsKind(NodeKind kind) const {
    const BulletMLNode* node = this;
    for (;;) {
        if (node->kind() == kind)
            return true;
        if (const BulletMLNode* child = node->firstChild()) {
            node = child;
            continue;
        }
        // Climb until a node with a later sibling, never above this one.
        while (node != this && node->followingSibling() == nullptr)
            node = node->parentNode();
        if (node == this)
            return false;
        node = node->followingSibling();
    }
}
