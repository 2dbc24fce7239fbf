// Formulas of expressions: the right side of "name=rhs" parsed once into a small tree, evaluated
// many times against the values of the names it refers to.
//
// Grammar (lowest precedence first):
//   or      := and { "||" and }
//   and     := compare { "&&" compare }
//   compare := sum { ("<" | "<=" | ">" | ">=" | "==" | "!=") sum }
//   sum     := product { ("+" | "-") product }
//   product := unary { ("*" | "/") unary }
//   unary   := ("+" | "-" | "!") unary | power
//   power   := primary [ "^" unary ]                      (right associative: -2^2 = -4)
//   primary := number | name | part "::" name | "(" or ")" | function "(" [or { "," or }] ")"
//            | "if" "(" or ")" unary "else" unary
//   part    := '"' any text but '"' '"' | identifier
// Numbers take exponents ("1.5e-3"); names are letters, digits, "_" and "'" ("z0''tmp") not
// starting with a digit or "'". Functions: abs sqrt sin cos tan asin acos atan atan2 (degrees),
// min max (one or more arguments), floor ceil round trunc exp ln log log10 mod pi; function names,
// "if" and "else" are matched without regard to case. "//" starts a comment up to the end.
// A right side that is one quoted text ("abc") is a text expression: it has no number value.
// Tokens of the library's data sheets that were not replaced ("<NAME>", "{NAME}", any brace) are
// refused with their own code, before any syntax error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::expr {

// What a formula refers to: a name of the same part (part empty) or of another part.
struct Reference {
    std::string part; // part name as written, quotes removed; empty: the same part
    std::string name;
    bool interpart = false;
};

// Where a reference is written in the right side (so that a rename can rewrite it).
struct Occurrence {
    std::uint32_t slot = 0;   // index into Formula::refs
    std::uint32_t offset = 0; // of the name in the right side
    std::uint32_t length = 0;
};

struct Node {
    enum Kind : std::uint8_t { kNumber, kRef, kUnary, kBinary, kCall, kIf } kind = kNumber;
    std::uint8_t op = 0;                        // operator or function code
    double number = 0;                          // kNumber
    std::int32_t a = -1, b = -1, c = -1;        // operands (kIf: condition, then, else)
    std::uint32_t slot = 0;                     // kRef: index into Formula::refs
    std::uint32_t first_arg = 0, arg_count = 0; // kCall: indices into Formula::args
};

struct Formula {
    std::vector<Node> nodes;
    std::vector<std::int32_t> args;
    std::int32_t root = -1;
    std::vector<Reference> refs;         // distinct references
    std::vector<Occurrence> occurrences; // every place a reference is written
    bool is_text = false;                // a text expression
    std::string text;                    // its value
};

// The value of one reference as the caller resolved it: 0 and a value, or the host code that
// evaluating the reference gives (unknown name, part not loaded, text value, ...).
struct RefValue {
    int rc = 0;
    double value = 0;
};

// Parses a right side. 0, or kErrToken / kErrSyntax (codes of qx/expressions.h).
int parse_formula(std::string_view rhs, Formula& out);

// Evaluates a numeric formula; values[i] belongs to refs[i]. Only the references that the
// evaluation reaches count (the branch of an "if" that is not taken is not evaluated).
// 0, or the code of the failure (text value, failed reference, math error).
int evaluate_formula(const Formula& formula, const std::vector<RefValue>& values, double& out);

// Splits "name=rhs" at the first "=": the name without surrounding blanks, the right side
// without leading and trailing blanks. False when there is no "=".
bool split_assignment(std::string_view text, std::string& name, std::string& rhs);

// A valid expression name: a letter or "_" first, then letters, digits, "_" and "'".
bool valid_name(std::string_view name);

} // namespace qx::expr
