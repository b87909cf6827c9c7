/* The grammar of BulletML number texts. Operators by increasing precedence:
   "+" "-" left, "*" "/" left, unary minus; "^" is declared but no rule uses
   it, so a caret is always a syntax error. A text that does not fit is
   refused with a diagnostic worded for the pattern's author. */

%code requires {
#include "bulletml/expression.h"

namespace expression_detail {
struct Scanner;
}

/* A subtree, how many binary operators deep it is, and how many nodes
   (numbers, $ terms and operators) it holds. */
struct ExpressionTree {
    Formula<double>* node;  /* owned by the parser stack until reduced */
    int depth;
    int nodes;
};
}

%code {
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "bulletml/expression_scanner.h"
#include "util/error.h"

/* Two hundred states and no growth: "(((...)))" nested past that fails with
   a message rather than taking memory. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

namespace {
int yylex(YYSTYPE* value, expression_detail::Scanner& scanner);
void yyerror(expression_detail::Scanner& scanner, const char* message);
ExpressionTree leaf(AbstractNumber<double>* number);
bool combine(ExpressionTree& result, ExpressionTree left, FormulaOp op, ExpressionTree right,
             expression_detail::Scanner& scanner);
}
}

%define api.pure full
%define parse.error custom
%param {expression_detail::Scanner& scanner}

%union {
    double number;
    int index;
    ExpressionTree tree;
}

%token YYEOF 0 "$end"
%token <number> NUM
%token RAND RANK
%token <index> PARAM
%type <tree> exp

%left '-' '+'
%left '*' '/'
%left NEG
%right '^'

%destructor { delete $$.node; } <tree>

%%

input: %empty
     | input line
     ;

line: '\n'
    | exp '\n' { scanner.result.reset($1.node); scanner.nodes = $1.nodes; YYACCEPT; }
    ;

exp: NUM            { $$ = leaf(new Number<double>($1)); }
   | RAND           { $$ = leaf(new Random<double>()); }
   | RANK           { $$ = leaf(new Rank<double>()); }
   | PARAM          { $$ = leaf(new Param<double>($1)); }
   | exp '+' exp    { if (!combine($$, $1, FormulaOp::add, $3, scanner)) YYABORT; }
   | exp '-' exp    { if (!combine($$, $1, FormulaOp::subtract, $3, scanner)) YYABORT; }
   | exp '*' exp    { if (!combine($$, $1, FormulaOp::multiply, $3, scanner)) YYABORT; }
   | exp '/' exp    { if (!combine($$, $1, FormulaOp::divide, $3, scanner)) YYABORT; }
   | '-' exp %prec NEG { $$ = $2; $$.node->setNegated(); }
   | '(' exp ')'    { $$ = $2; }
   ;

%%

namespace {

int yylex(YYSTYPE* value, expression_detail::Scanner& scanner) {
    expression_detail::Token token = scanner.next();
    switch (token.kind) {
    case expression_detail::TokenKind::end: return YYEOF;
    case expression_detail::TokenKind::number: value->number = token.number; return NUM;
    case expression_detail::TokenKind::random: return RAND;
    case expression_detail::TokenKind::rank: return RANK;
    case expression_detail::TokenKind::param: value->index = token.index; return PARAM;
    case expression_detail::TokenKind::invalid: return YYUNDEF;
    case expression_detail::TokenKind::character: return token.character;
    }
    return YYUNDEF;
}

/* The closing newline is the parser's own addition: to an author it is
   the end of the text. */
bool isEndOfText(yysymbol_kind_t symbol) { return std::strcmp(yysymbol_name(symbol), "'\\n'") == 0; }

std::string displayName(yysymbol_kind_t symbol) {
    if (isEndOfText(symbol))
        return "the end";
    return yysymbol_name(symbol);
}

/* A byte that may not show: printable ones in quotes, others by number. */
std::string characterName(int c) {
    if (c > ' ' && c < 127)
        return std::string("'") + static_cast<char>(c) + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return std::string("byte ") + code;
}

void yyerror(expression_detail::Scanner& scanner, const char* message) {
    /* The stack is fixed, so running out of memory means running out of it. */
    if (std::strcmp(message, "memory exhausted") == 0)
        scanner.report("parser stack overflow");
    else
        scanner.report(message);
}

ExpressionTree leaf(AbstractNumber<double>* number) {
    return {new Formula<double>(std::unique_ptr<AbstractNumber<double>>(number)), 0, 1};
}

/* Takes both operands; on refusal they are freed here, since bison does not
   reclaim the symbols of the rule whose action aborts. */
bool combine(ExpressionTree& result, ExpressionTree left, FormulaOp op, ExpressionTree right,
             expression_detail::Scanner& scanner) {
    std::unique_ptr<AbstractNumber<double>> l(left.node);
    std::unique_ptr<AbstractNumber<double>> r(right.node);
    int depth = std::max(left.depth, right.depth) + 1;
    if (depth > kMaxExpressionDepth) {
        scanner.report("expression nested too deeply");
        return false;
    }
    const int nodes = left.nodes + right.nodes + 1;
    if (nodes > kMaxExpressionNodes) {
        scanner.tooLarge = true;
        return false;
    }
    result = {new Formula<double>(std::move(l), op, std::move(r)), depth, nodes};
    return true;
}

}  // namespace

/* "syntax error, unexpected X[, expecting A or B ...]" with up to four
   expected tokens; a token the scanner could not read is named by its
   character, and the end of the text by what it means. */
static int yyreport_syntax_error(const yypcontext_t* context, expression_detail::Scanner& scanner) {
    constexpr int kMaxExpected = 4;
    yysymbol_kind_t unexpected = yypcontext_token(context);
    if (unexpected == YYSYMBOL_YYEMPTY) {
        scanner.report("syntax error");
        return 0;
    }
    yysymbol_kind_t expected[kMaxExpected + 1];
    int count = yypcontext_expected_tokens(context, expected, kMaxExpected + 1);
    if (isEndOfText(unexpected)) {
        scanner.report("syntax error, the expression ends too early");
        return 0;
    }
    std::string message = "syntax error, unexpected ";
    if (unexpected == YYSYMBOL_YYUNDEF)
        message += "character " + characterName(scanner.lastInvalid);
    else
        message += displayName(unexpected);
    if (count > 0 && count <= kMaxExpected) {
        for (int i = 0; i < count; ++i)
            message += (i == 0 ? ", expecting " : " or ") + displayName(expected[i]);
    }
    scanner.report(message);
    return 0;
}

std::unique_ptr<AbstractNumber<double>> parseExpression(const std::string& text, int* nodes) {
    expression_detail::Scanner scanner(text + "\n");
    yyparse(scanner);
    if (scanner.tooLarge)
        throw BulletMLError("expression has more than " + std::to_string(kMaxExpressionNodes) + " nodes");
    if (!scanner.diagnostic.empty()) {
        // A hostile text may be a megabyte long; its start is enough to find it.
        constexpr std::size_t kShown = 40;
        std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
        throw BulletMLError("\"" + shown + "\" does not parse: " + scanner.diagnostic);
    }
    if (nodes != nullptr)
        *nodes = scanner.result != nullptr ? scanner.nodes : 0;
    return std::move(scanner.result);
}
