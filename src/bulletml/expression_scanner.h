#pragma once
// The tokenizer of number texts, private to the expression parser.

#include <memory>
#include <string>

#include "bulletml/expression.h"

namespace expression_detail {

enum class TokenKind { end, number, random, rank, param, invalid, character };

struct Token {
    TokenKind kind = TokenKind::end;
    double number = 0.0;  // for number
    int index = 0;        // for param
    int character = 0;    // for character and invalid: the byte, 0..255
};

// One parse: the text with its closing newline, the read position, and the
// tree once a line with an expression has been read.
struct Scanner {
    explicit Scanner(std::string text_) : text(std::move(text_)) {}

    Token next();
    // Keeps the first diagnostic of the parse.
    void report(const std::string& diagnostic);

    std::string text;
    std::size_t position = 0;
    std::unique_ptr<AbstractNumber<double>> result;
    int nodes = 0;          // of the result: its numbers, $ terms and operators
    bool tooLarge = false;  // refused for its size rather than its grammar
    std::string diagnostic;  // why the text failed the grammar; empty when it did not
    int lastInvalid = -1;    // the byte of the last invalid token read
};

}  // namespace expression_detail
