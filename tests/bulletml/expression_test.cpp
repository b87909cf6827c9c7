/*
 * Pins down what parseExpression() accepts, what the resulting tree evaluates to and how refused
 * text is reported. parse() turns a text into a tree or a refusal message and records whatever
 * reached standard output; evaluate() builds on it and computes the value with a given context.
 * Random draws come from a scripted sequence, so the order in which operands are evaluated shows
 * in the result.
 */
#include "bulletml/expression.h"

#include "util/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Hands out a fixed sequence so tests can see which draw went where.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
    // A draw beyond the scripted values throws from at(), so a surplus draw fails the test instead
    // of repeating a number.
    double random01() override { return values_.at(draws_++); }
    std::size_t draws() const { return draws_; }

private:
    std::vector<double> values_;
    std::size_t draws_ = 0;
};

struct Parsed {
    std::unique_ptr<AbstractNumber<double>> tree;
    std::string output;  // what the parse wrote on standard output
    std::string refusal;  // why the text was refused; empty when it was not
};

Parsed parse(const std::string& text) {
    testing::internal::CaptureStdout();
    Parsed p;
    try {
        p.tree = parseExpression(text);
    } catch (const BulletMLError& e) {
        p.refusal = e.what();
    }
    // Ends the capture on both paths, parsed or refused; a capture left open would make the next
    // CaptureStdout() abort.
    p.output = testing::internal::GetCapturedStdout();
    return p;
}

double evaluate(const std::string& text, const EvaluationContext& context = {}) {
    Parsed p = parse(text);
    EXPECT_EQ("", p.output) << text;
    EXPECT_NE(nullptr, p.tree) << text;
    // NaN equals nothing, itself included, so a text without a tree also fails the caller's
    // comparison.
    return p.tree ? p.tree->evaluate(context) : std::nan("");
}

TEST(Expression, ArithmeticFollowsPrecedenceAndAssociativity) {
    // Some results are easy to misjudge: "--2" is -2, "1.2.3" stops at 1.2, and a newline after a
    // number ends the text, so "4\n5" is 4, while leading newlines are skipped.
    struct Case { const char* text; double value; } cases[] = {
        {"1+2*3", 7},   {"1-2-3", -4},  {"8/2/2", 2},     {"(1+2)*3", 9},   {"-2*3", -6},
        {"2*-3", -6},   {"1--1", 2},    {"--2", -2},      {"-(-2)", -2},    {"-(1+2)", -3},
        {" 1 +\t2 ", 3}, {"1.2.3", 1.2}, {".5", 0.5},      {"7", 7},         {"10/4", 2.5},
        {"\n\n3", 3},   {"4\n5", 4},    {"2-3*4+6/3", -8}, {"-3-2", -5},    {"((5))", 5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.value, evaluate(c.text)) << c.text;
}

TEST(Expression, EveryParsedRootIsAFormula) {
    // The cast yields null for a null tree too, so a text that failed to parse is caught as well.
    for (const char* text : {"1", "$rand", "$rank", "$1", "-1", "(2)", "1+2"})
        EXPECT_NE(nullptr, dynamic_cast<Formula<double>*>(parse(text).tree.get())) << text;
}

TEST(Expression, DivisionByZeroIsInfinite) {
    EXPECT_EQ(std::numeric_limits<double>::infinity(), evaluate("1/0"));
}

TEST(Expression, RankAndRandomComeFromTheContext) {
    EvaluationContext context;
    context.rank = 0.5;
    EXPECT_DOUBLE_EQ(5, evaluate("$rank*10", context));
    EXPECT_DOUBLE_EQ(1.0, evaluate("$rank+$rank", context));

    // Left operand first: 0.25 - 0.75, not 0.75 - 0.25.
    ScriptedRandom random({0.25, 0.75});
    context.random = &random;
    EXPECT_DOUBLE_EQ(-0.5, evaluate("$rand-$rand", context));
    EXPECT_EQ(2u, random.draws());
}

TEST(Expression, ParametersReadTheListOrOne) {
    // Index 0 holds 0 and index 1 holds 7; an index past the list reads as 1, so "$1+$9" is 7 + 1
    // = 8.
    ParameterList list{0.0, 7.0};
    EvaluationContext with;
    with.parameters = &list;
    EvaluationContext without;
    EXPECT_DOUBLE_EQ(7, evaluate("$1", with));
    EXPECT_DOUBLE_EQ(1, evaluate("$2", with));
    EXPECT_DOUBLE_EQ(0, evaluate("$0", with));
    EXPECT_DOUBLE_EQ(1, evaluate("$1", without));
    EXPECT_DOUBLE_EQ(8, evaluate("$1+$9", with));
}

TEST(Expression, EmptyTextHoldsNoExpression) {
    for (const char* text : {"", "  ", "\n"}) {
        Parsed p = parse(text);
        EXPECT_EQ(nullptr, p.tree) << text;
        EXPECT_EQ("", p.output) << text;
    }
}

// Worded for the author: a character the scanner cannot read is named, and
// a text cut short says so rather than naming the parser's closing newline.
TEST(Expression, SyntaxErrorsRefuseTheTextWithADiagnostic) {
    struct Case { std::string text; const char* diagnostic; } cases[] = {
        {"2^3", "syntax error, unexpected '^'"},
        {"$12", "syntax error, unexpected NUM"},
        {"1e5", "syntax error, unexpected character 'e'"},
        {".", "syntax error, unexpected character '.'"},
        {"$x", "syntax error, unexpected character '$'"},
        {"$", "syntax error, unexpected character '$'"},
        {"1\r", "syntax error, unexpected character byte 0x0D"},
        {"1+", "syntax error, the expression ends too early"},
        {"$rand *", "syntax error, the expression ends too early"},
        {"(1", "syntax error, the expression ends too early"},
        {"1*2(", "syntax error, unexpected '('"},
        {"1)", "syntax error, unexpected ')'"},
        {"()", "syntax error, unexpected ')'"},
        {"1 2", "syntax error, unexpected NUM"},
        {std::string(300, '(') + "1", "parser stack overflow"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.text);
        // The message quotes at most 40 characters: the text of 300 brackets and a 1 shows as 40
        // brackets and "...".
        const std::string shown = c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text;
        EXPECT_EQ("\"" + shown + "\" does not parse: " + c.diagnostic, p.refusal) << c.text;
        EXPECT_EQ("", p.output) << c.text;
        EXPECT_EQ(nullptr, p.tree) << c.text;
    }
}

TEST(Expression, BracketsWellWithinTheStackParse) {
    EXPECT_DOUBLE_EQ(3, evaluate(std::string(60, '(') + "3" + std::string(60, ')')));
}

TEST(Expression, LongFlatChainsAreRefusedBeyondTheDepthLimit) {
    std::string chain = "1";
    // Adds kMaxExpressionDepth terms to the first 1, which is exactly the longest chain accepted;
    // its value is the number of ones. The next "+1" tips it over.
    for (int i = 0; i < kMaxExpressionDepth; ++i)
        chain += "+1";
    EXPECT_DOUBLE_EQ(kMaxExpressionDepth + 1, evaluate(chain));

    Parsed p = parse(chain + "+1");
    EXPECT_NE(std::string::npos, p.refusal.find(" does not parse: expression nested too deeply")) << p.refusal;
    EXPECT_EQ(nullptr, p.tree);

    // A chain far beyond the limit has to come back as a refusal too, without exhausting the call
    // stack.
    std::string huge = "1";
    for (int i = 0; i < 200000; ++i)
        huge += "*1";
    EXPECT_EQ(nullptr, parse(huge).tree);
}

}  // namespace
