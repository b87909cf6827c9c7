#include "bulletml/document.h"

namespace {

const char* const kKindNames[kNodeKindCount] = {
    "bullet", "action", "fire", "changeDirection", "changeSpeed", "accel", "wait",
    "repeat", "bulletRef", "actionRef", "fireRef", "vanish", "horizontal", "vertical",
    "term", "times", "direction", "speed", "param", "bulletml",
};

}  // namespace

const char* nodeKindName(NodeKind kind) { return kKindNames[static_cast<int>(kind)]; }

void BulletMLNode::setValueText(const std::string& text) {
    value_ = parseExpression(text, &valueNodes_);
}

const BulletMLNode* BulletMLNode::firstChildOfKind(NodeKind kind) const {
    for (const auto& child : children())
        if (child->kind() == kind)
            return child.get();
    return nullptr;
}

void BulletMLNode::collectStartActions() {
    startActions_.clear();
    startActionKinds_ = 0;
    for (NodeKind kind : {NodeKind::action, NodeKind::actionRef}) {
        for (const auto& child : children()) {
            if (child->kind() == kind) {
                startActions_.push_back(child.get());
                startActionKinds_ |= child->subtreeKinds();
            }
        }
    }
    startActions_.shrink_to_fit();
}

// The game asks this for every scripted bullet it spawns, so it must not
// walk a subtree that a hostile document makes as large as it likes.
bool BulletMLNode::subtreeContainsKind(NodeKind kind) const {
    return (subtreeKinds_ >> static_cast<unsigned>(kind) & 1u) != 0;
}
