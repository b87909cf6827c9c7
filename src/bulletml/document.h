#pragma once
// The element tree of one loaded BulletML document. Every element owns its
// children and its parsed number; the root is owned by the parser
// (bulletml/parser.h), which outlives every runner reading the tree.

#include <memory>
#include <string>
#include <vector>

#include "bulletml/expression.h"

// Element kinds; the number indexes the runner's command table.
enum class NodeKind {
    bullet = 0, action, fire, changeDirection, changeSpeed, accel, wait, repeat,
    bulletRef, actionRef, fireRef, vanish, horizontal, vertical, term, times,
    direction, speed, param, bulletml,
};
constexpr int kNodeKindCount = 20;

// From the attribute "type"; none when it is absent.
enum class ValueType { none = 0, aim, absolute, relative, sequence };

// An ordered tree: children in document order, owned; a parent link that
// does not own. Knowing its place among its siblings makes stepping to the
// next sibling, which the runner does for every command, constant time.
template <typename T>
class TreeNode {
public:
    TreeNode() = default;
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    virtual ~TreeNode() = default;

    void appendChild(std::unique_ptr<T> child) {
        child->parent_ = static_cast<T*>(this);
        child->indexInParent_ = children_.size();
        children_.push_back(std::move(child));
    }

    const std::vector<std::unique_ptr<T>>& children() const { return children_; }
    const T* parentNode() const { return parent_; }
    T* parentNode() { return parent_; }
    const T* firstChild() const { return children_.empty() ? nullptr : children_.front().get(); }

    // None for the last child and for the root.
    const T* followingSibling() const {
        if (parent_ == nullptr || indexInParent_ + 1 >= parent_->children_.size())
            return nullptr;
        return parent_->children_[indexInParent_ + 1].get();
    }

private:
    std::vector<std::unique_ptr<T>> children_;
    T* parent_ = nullptr;  // not owned; none for the root
    std::size_t indexInParent_ = 0;
};

class BulletMLNode : public TreeNode<BulletMLNode> {
public:
    // Carried by a reference without a "label": no definition has it.
    static constexpr unsigned kNoLabel = ~0u;

    explicit BulletMLNode(NodeKind kind) : kind_(kind), subtreeKinds_(1u << static_cast<unsigned>(kind)) {}

    NodeKind kind() const { return kind_; }
    ValueType valueType() const { return valueType_; }
    unsigned labelId() const { return labelId_; }
    const AbstractNumber<double>* value() const { return value_.get(); }  // none without text
    int valueNodes() const { return valueNodes_; }  // the size of value(), 0 without one

    void setValueType(ValueType type) { valueType_ = type; }
    void setLabelId(unsigned id) { labelId_ = id; }
    // Parses the text and replaces the value; a text that fails the grammar
    // or is too large to evaluate throws BulletMLError.
    void setValueText(const std::string& text);
    // Where the element stands in its file (0 when unknown) and its label
    // as written, for the messages that name it.
    int line() const { return line_; }
    void setLine(int line) { line_ = line; }
    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    // The parser adds each finished child's kinds, so that the question
    // below costs nothing however large the subtree.
    void addSubtreeKinds(const BulletMLNode& child) { subtreeKinds_ |= child.subtreeKinds_; }

    const BulletMLNode* firstChildOfKind(NodeKind kind) const;
    bool subtreeContainsKind(NodeKind kind) const;
    unsigned subtreeKinds() const { return subtreeKinds_; }  // bit k: a node of kind k in the subtree
    // What a bullet element's bullets run, one after another: its actions,
    // then its action references. Every bullet fired from the element reads
    // this one list, so a bullet with a hundred thousand of them costs no
    // more than one with one. Empty for other kinds; the parser fills it
    // once the element is complete.
    const std::vector<const BulletMLNode*>& startActions() const { return startActions_; }
    // The kinds in their subtrees, as subtreeKinds() has them for one.
    unsigned startActionKinds() const { return startActionKinds_; }
    void collectStartActions();

private:
    NodeKind kind_;
    ValueType valueType_ = ValueType::none;
    unsigned labelId_ = kNoLabel;
    int valueNodes_ = 0;
    int line_ = 0;
    unsigned subtreeKinds_;  // bit k: a node of kind k in this subtree
    std::unique_ptr<AbstractNumber<double>> value_;
    std::string label_;
    std::vector<const BulletMLNode*> startActions_;  // not owned: children of this element
    unsigned startActionKinds_ = 0;
};

// The element name of a kind, as written in documents.
const char* nodeKindName(NodeKind kind);
