#pragma once
// The numbers of a BulletML document: every direction, speed, wait, repeat
// count and parameter is a small arithmetic expression, parsed once when the
// document loads and evaluated each time an interpreter needs the number.
// The root of a parsed expression is owned by the element whose text it was.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>

// Entry 0 is always 0.0; entries 1, 2, ... are the "param" values of the
// reference that made the list; an empty list is no list at all. Only $0 to
// $9 can be read, so the list keeps its first ten entries and passes over the
// rest. It is held by value: every reference and every scripted bullet takes
// a copy, which costs less than sharing one through the heap.
class ParameterList {
public:
    static constexpr std::size_t kCapacity = 10;

    ParameterList() = default;
    ParameterList(std::initializer_list<double> values) {
        for (double v : values)
            push_back(v);
    }

    void push_back(double value) {
        if (count_ < kCapacity)
            values_[count_++] = value;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    double operator[](std::size_t index) const { return values_[index]; }

private:
    std::array<double, kCapacity> values_{};
    std::size_t count_ = 0;
};

// Where $rand draws from; the interpreter forwards to its runner.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double random01() = 0;  // uniform in [0, 1]
};

// What one evaluation sees. Filled by the interpreter for each element value,
// so every $rank of one expression reads the same rank.
struct EvaluationContext {
    double rank = 0.0;
    const ParameterList* parameters = nullptr;  // not owned; absent outside references
    RandomSource* random = nullptr;             // not owned
};

template <typename T>
class AbstractNumber {
public:
    virtual ~AbstractNumber() = default;
    virtual T evaluate(const EvaluationContext& context) const = 0;
};

template <typename T>
class Number : public AbstractNumber<T> {
public:
    explicit Number(T value) : value_(value) {}
    T evaluate(const EvaluationContext&) const override { return value_; }

private:
    T value_;
};

template <typename T>
class Random : public AbstractNumber<T> {
public:
    // One draw per occurrence and per evaluation: replays depend on the count.
    T evaluate(const EvaluationContext& context) const override {
        return context.random ? static_cast<T>(context.random->random01()) : T(0);
    }
};

template <typename T>
class Rank : public AbstractNumber<T> {
public:
    T evaluate(const EvaluationContext& context) const override { return static_cast<T>(context.rank); }
};

template <typename T>
class Param : public AbstractNumber<T> {
public:
    explicit Param(int index) : index_(index) {}
    int index() const { return index_; }

    // A parameter nobody passed reads 1, so a pattern written for a
    // reference still runs sensibly when started on its own.
    T evaluate(const EvaluationContext& context) const override {
        const ParameterList* list = context.parameters;
        if (list == nullptr || index_ < 0 || static_cast<std::size_t>(index_) >= list->size())
            return T(1);
        return static_cast<T>((*list)[static_cast<std::size_t>(index_)]);
    }

private:
    int index_;  // 0..9
};

enum class FormulaOp { none = 0, add = 1, subtract = 2, multiply = 3, divide = 4 };

template <typename T>
class Formula : public AbstractNumber<T> {
public:
    // A leaf wrapped with operator none.
    explicit Formula(std::unique_ptr<AbstractNumber<T>> leaf) : left_(std::move(leaf)) {}
    Formula(std::unique_ptr<AbstractNumber<T>> left, FormulaOp op, std::unique_ptr<AbstractNumber<T>> right)
        : left_(std::move(left)), right_(std::move(right)), op_(op) {}

    // Unary minus sets the flag rather than toggling it: --2 is -2.
    void setNegated() { negated_ = true; }
    bool negated() const { return negated_; }
    FormulaOp op() const { return op_; }

    // Left before right: $rand draws from the recorded random stream, so the
    // order of the draws is part of what a replay reproduces.
    T evaluate(const EvaluationContext& context) const override {
        T result = left_->evaluate(context);
        switch (op_) {
        case FormulaOp::none: break;
        case FormulaOp::add: result = result + right_->evaluate(context); break;
        case FormulaOp::subtract: result = result - right_->evaluate(context); break;
        case FormulaOp::multiply: result = result * right_->evaluate(context); break;
        case FormulaOp::divide: result = result / right_->evaluate(context); break;
        }
        return negated_ ? -result : result;
    }

private:
    std::unique_ptr<AbstractNumber<T>> left_;
    std::unique_ptr<AbstractNumber<T>> right_;  // absent for FormulaOp::none
    FormulaOp op_ = FormulaOp::none;
    bool negated_ = false;
};

// Binary operators deeper than this are refused: a long flat chain such as
// 1+1+1+... would otherwise build a tree whose evaluation and destruction
// recurse once per term. Bracket nesting is bounded by the parser's stack.
constexpr int kMaxExpressionDepth = 1000;
// Every evaluation walks the whole tree, so its size is the cost of every
// read of the value: a balanced text of a quarter million terms passes the
// depth limit and would cost milliseconds each time a loop of waits reads
// it. Real patterns use a few dozen nodes.
constexpr int kMaxExpressionNodes = 10000;

// Parses one element's text. Returns the root of the tree, or nothing when
// the text holds no expression. A text that fails the grammar throws
// BulletMLError: the text (its start when long), " does not parse: " and the
// parser's diagnostic; so does a tree of more than kMaxExpressionNodes
// nodes. nodes, when given, receives the tree's size (0 for no tree).
std::unique_ptr<AbstractNumber<double>> parseExpression(const std::string& text, int* nodes = nullptr);
