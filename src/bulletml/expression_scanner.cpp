#include "bulletml/expression_scanner.h"

#include <charconv>

namespace expression_detail {

namespace {

bool isNumberCharacter(char c) { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

// Tokens as the number texts have always been read: a number is the longest
// run of digits and dots whose value is its leading decimal (1.2.3 reads 1.2;
// exponents are not part of it), and "$" takes exactly one more character
// unless "rand" or "rank" follows.

Token Scanner::next() {
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t'))
        ++position;
    Token token;
    if (position >= text.size())
        return token;

    char c = text[position];
    if (isNumberCharacter(c)) {
        std::size_t start = position;
        while (position < text.size() && isNumberCharacter(text[position]))
            ++position;
        // A run the decimal reading cannot start on (a lone ".") is a token
        // the grammar has no place for, so the text fails as a syntax error.
        double value = 0.0;
        auto [end, error] = std::from_chars(text.data() + start, text.data() + position, value,
                                            std::chars_format::fixed);
        if (error != std::errc() || end == text.data() + start) {
            token.kind = TokenKind::invalid;
            token.character = static_cast<unsigned char>(c);
            lastInvalid = token.character;
            return token;
        }
        token.kind = TokenKind::number;
        token.number = value;
        return token;
    }
    if (c == '$') {
        if (text.compare(position + 1, 4, "rand") == 0) {
            position += 5;
            token.kind = TokenKind::random;
            return token;
        }
        if (text.compare(position + 1, 4, "rank") == 0) {
            position += 5;
            token.kind = TokenKind::rank;
            return token;
        }
        // Only $0 to $9 exist; "$" before anything but a digit is a token
        // the grammar has no place for.
        char d = position + 1 < text.size() ? text[position + 1] : '\0';
        position += 2;
        if (d >= '0' && d <= '9') {
            token.kind = TokenKind::param;
            token.index = d - '0';
        } else {
            // Named by the "$" itself: what follows it may be the end.
            token.kind = TokenKind::invalid;
            token.character = '$';
            lastInvalid = token.character;
        }
        return token;
    }
    ++position;
    switch (c) {
    case '+': case '-': case '*': case '/': case '(': case ')': case '^': case '\n':
        token.kind = TokenKind::character;
        token.character = c;
        break;
    default:
        token.kind = TokenKind::invalid;
        token.character = static_cast<unsigned char>(c);
        lastInvalid = token.character;
        break;
    }
    return token;
}

void Scanner::report(const std::string& text_) {
    if (diagnostic.empty())
        diagnostic = text_;
}

}  // namespace expression_detail
