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

void BulletMLNode::childrenOfKind(NodeKind kind, std::vector<const BulletMLNode*>& list) const {
    for (const auto& child : children())
        if (child->kind() == kind)
            list.push_back(child.get());
}

// Depth first, with an explicit stack: the tree is as deep as its document.
bool BulletMLNode::subtreeContainsKind(NodeKind kind) const {
    std::vector<const BulletMLNode*> pending{this};
    while (!pending.empty()) {
        const BulletMLNode* node = pending.back();
        pending.pop_back();
        if (node->kind() == kind)
            return true;
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
            pending.push_back(it->get());
    }
    return false;
}
