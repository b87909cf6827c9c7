/* The grammar of BulletML number texts. Operators by increasing precedence:
   "+" "-" left, "*" "/" left, unary minus; "^" is declared but no rule uses
   it, so a caret is always a syntax error. The diagnostics printed for a
   text that does not fit are part of the game's log, word for word. */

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

/* Bison's own words for two tokens differ from those the log has always
   shown; everything else is bison's display name as it stands. */
std::string displayName(yysymbol_kind_t symbol) {
    if (symbol == YYSYMBOL_YYUNDEF)
        return "$undefined";
    return yysymbol_name(symbol);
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
   expected tokens, as a yacc-style parser words it. */
static int yyreport_syntax_error(const yypcontext_t* context, expression_detail::Scanner& scanner) {
    constexpr int kMaxExpected = 4;
    yysymbol_kind_t unexpected = yypcontext_token(context);
    if (unexpected == YYSYMBOL_YYEMPTY) {
        scanner.report("syntax error");
        return 0;
    }
    yysymbol_kind_t expected[kMaxExpected + 1];
    int count = yypcontext_expected_tokens(context, expected, kMaxExpected + 1);
    std::string message = "syntax error, unexpected " + displayName(unexpected);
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
    if (nodes != nullptr)
        *nodes = scanner.result != nullptr ? scanner.nodes : 0;
    return std::move(scanner.result);
}
