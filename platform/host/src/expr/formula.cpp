// Lexer, parser and evaluator of formulas.
#include "expr/formula.h"

#include "qx/expressions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

namespace qx::expr {

namespace {

// Deepest nesting the parser accepts, and deepest tree the evaluator walks (both far above what a
// written formula needs; they keep hostile input off the stack limit).
constexpr int kMaxNesting = 200;
// Checked in Parser::add on each new node, rejecting deeper trees as QX_EXP_ERR_SYNTAX.
constexpr int kMaxTreeDepth = 2000;

// The lexer appends one kEnd token after the last real token, so the parser can always peek at the
// current token without checking bounds.
enum TokenKind : std::uint8_t { kEnd, kNum, kIdent, kPartRef, kText, kOp, kLParen, kRParen, kComma };

// Operator codes, shared by tokens and nodes.
enum Op : std::uint8_t {
    // Codes start at 1 so that 0 means "no operator", which level_of maps to -1; kNeg and kPlus
    // are produced only by the parser, for prefix signs.
    kAdd = 1,
    kSub,
    kMul,
    kDiv,
    kPow,
    kNot,
    kLt,
    kLe,
    kGt,
    kGe,
    kEq,
    kNe,
    kAnd,
    kOr,
    kNeg,
    kPlus
};

// For kPartRef, text holds the part and name holds the expression name; offset and length locate
// that name in the source and end up in the formula's occurrences.
struct Token {
    TokenKind kind = kEnd;
    std::uint8_t op = 0;
    double number = 0;
    std::string text;         // identifier, text, or part of a part reference
    std::string name;         // name of a part reference
    std::uint32_t offset = 0; // of the identifier, or of the name of a part reference
    std::uint32_t length = 0;
};

// The character classes are ASCII only; an apostrophe may continue an identifier but not start
// one.
bool is_ident_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ident_char(char c) {
    return is_ident_start(c) || (c >= '0' && c <= '9') || c == '\'';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A data-sheet token at `i` ("<" or "{", optional "#&*" markers, a name, ">" or "}").
bool is_sheet_token(std::string_view s, size_t i) {
    // E.g. "<#len>" is a data-sheet token, while "< 3" is not because no name follows; a
    // comparison written without spaces, such as x<y>0, also matches at "<y>" and is rejected as a
    // token.
    size_t j = i + 1;
    while (j < s.size() && (s[j] == '#' || s[j] == '&' || s[j] == '*'))
        ++j;
    size_t start = j;
    while (j < s.size() && (is_ident_char(s[j]) || s[j] == '.' || s[j] == '/'))
        ++j;
    return j > start && j < s.size() && (s[j] == '>' || s[j] == '}');
}

// Only ASCII letters are folded; other bytes are kept as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

class Lexer {
public:
    explicit Lexer(std::string_view s) : s_(s) {}

    // All tokens; 0 or kErrToken / kErrSyntax.
    int run(std::vector<Token>& out) {
        int syntax = 0;
        while (true) {
            while (pos_ < s_.size() && is_space(s_[pos_]))
                ++pos_;
            if (pos_ + 1 < s_.size() && s_[pos_] == '/' && s_[pos_ + 1] == '/') pos_ = s_.size();
            if (pos_ >= s_.size()) break;
            char c = s_[pos_];
            // Braces outside quoted text are always left-over data-sheet tokens.
            if (c == '{' || c == '}') return QX_EXP_ERR_TOKEN;
            if (c == '<' && is_sheet_token(s_, pos_)) return QX_EXP_ERR_TOKEN;
            Token t;
            int rc = next(t);
            if (rc == QX_EXP_ERR_TOKEN) return rc;
            if (rc != 0) {
                // Keep scanning: a leftover token later in the text takes precedence.
                syntax = rc;
                // Scanning resumes one character past where next() stopped.
                ++pos_;
                continue;
            }
            out.push_back(std::move(t));
        }
        if (syntax != 0) return syntax;
        out.push_back(Token{});
        return 0;
    }

private:
    std::string_view s_;
    size_t pos_ = 0;

    // substr clamps at the end of the text, so a match near the end just fails.
    bool at(std::string_view text) const { return s_.substr(pos_, text.size()) == text; }

    int next(Token& t) {
        char c = s_[pos_];
        // A number starts with a digit or with '.' followed by a digit, so ".5" is a number, while
        // a lone "." falls through to the operator switch and is a syntax error.
        if (is_digit(c) || (c == '.' && pos_ + 1 < s_.size() && is_digit(s_[pos_ + 1]))) return number(t);
        if (is_ident_start(c)) return identifier(t);
        if (c == '"') return quoted(t);
        // kOp is the default; parentheses and commas override the kind below.
        t.kind = kOp;
        switch (c) {
        case '+':
            t.op = kAdd;
            break;
        case '-':
            t.op = kSub;
            break;
        case '*':
            t.op = kMul;
            break;
        case '/':
            t.op = kDiv;
            break;
        case '^':
            t.op = kPow;
            break;
        case '(':
            t.kind = kLParen;
            break;
        case ')':
            t.kind = kRParen;
            break;
        case ',':
            t.kind = kComma;
            break;
        case '<':
            t.op = at("<=") ? kLe : kLt;
            break;
        case '>':
            t.op = at(">=") ? kGe : kGt;
            break;
        case '=':
            // A single '=' is not an operator in a formula; equality is written "==".
            if (!at("==")) return QX_EXP_ERR_SYNTAX;
            t.op = kEq;
            break;
        case '!':
            t.op = at("!=") ? kNe : kNot;
            break;
        case '&':
            if (!at("&&")) return QX_EXP_ERR_SYNTAX;
            t.op = kAnd;
            break;
        case '|':
            if (!at("||")) return QX_EXP_ERR_SYNTAX;
            t.op = kOr;
            break;
        default:
            return QX_EXP_ERR_SYNTAX;
        }
        // Two-character operators consume both characters; "!" alone is one-character logical not.
        bool two = t.op == kLe || t.op == kGe || t.op == kEq || t.op == kNe || t.op == kAnd || t.op == kOr;
        pos_ += two ? 2 : 1;
        return 0;
    }

    int number(Token& t) {
        size_t start = pos_;
        while (pos_ < s_.size() && is_digit(s_[pos_]))
            ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            while (pos_ < s_.size() && is_digit(s_[pos_]))
                ++pos_;
        }
        // An exponent is taken only when digits follow, so "1e5" is 100000, while in "2e" the 'e'
        // is left over and rejected by the check below.
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            size_t j = pos_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && is_digit(s_[j])) {
                pos_ = j;
                while (pos_ < s_.size() && is_digit(s_[pos_]))
                    ++pos_;
            }
        }
        t.kind = kNum;
        // from_chars parses without regard to the locale, so '.' is always the decimal point.
        auto res = std::from_chars(s_.data() + start, s_.data() + pos_, t.number);
        if (res.ec == std::errc::result_out_of_range) {
            // Too large a literal: infinity makes the evaluation fail with a math error.
            t.number = HUGE_VAL;
        } else if (res.ec != std::errc()) {
            return QX_EXP_ERR_SYNTAX;
        }
        // A digit directly followed by a letter ("2x") is no formula.
        if (pos_ < s_.size() && is_ident_char(s_[pos_])) return QX_EXP_ERR_SYNTAX;
        return 0;
    }

    // "::" and a name after a part; fills the name of a part reference.
    int part_tail(Token& t) {
        // The name after "::" must start like an identifier, so "p::" and "p::1" are syntax
        // errors; offset and length cover the name, not the part.
        pos_ += 2;
        if (pos_ >= s_.size() || !is_ident_start(s_[pos_])) return QX_EXP_ERR_SYNTAX;
        size_t start = pos_;
        while (pos_ < s_.size() && is_ident_char(s_[pos_]))
            ++pos_;
        t.kind = kPartRef;
        t.name.assign(s_.substr(start, pos_ - start));
        t.offset = std::uint32_t(start);
        t.length = std::uint32_t(pos_ - start);
        return 0;
    }

    int identifier(Token& t) {
        size_t start = pos_;
        while (pos_ < s_.size() && is_ident_char(s_[pos_]))
            ++pos_;
        t.text.assign(s_.substr(start, pos_ - start));
        // "a::b" becomes a part reference with text "a" and name "b"; a plain identifier stays
        // kIdent.
        if (at("::")) return part_tail(t);
        t.kind = kIdent;
        t.offset = std::uint32_t(start);
        t.length = std::uint32_t(pos_ - start);
        return 0;
    }

    int quoted(Token& t) {
        // Quoted text has no escapes and runs to the next '"'. Followed by "::" it names a part,
        // e.g. "\"my part\"::len"; otherwise it is a kText token, which the parser rejects.
        size_t close = s_.find('"', pos_ + 1);
        if (close == std::string_view::npos) return QX_EXP_ERR_SYNTAX;
        t.text.assign(s_.substr(pos_ + 1, close - pos_ - 1));
        pos_ = close + 1;
        if (at("::")) {
            if (t.text.empty()) return QX_EXP_ERR_SYNTAX;
            // A part written as a data-sheet token that was never replaced.
            if (t.text.find_first_of("<>{}") != std::string::npos) return QX_EXP_ERR_TOKEN;
            return part_tail(t);
        }
        t.kind = kText;
        return 0;
    }
};

struct FunctionInfo {
    std::uint8_t code;
    int min_args;
    // With -1 the parser checks only the lower bound.
    int max_args; // -1: any number
};

// These codes are stored in Node::op of call nodes and start at 1.
enum Fn : std::uint8_t {
    fAbs = 1,
    fSqrt,
    fSin,
    fCos,
    fTan,
    fAsin,
    fAcos,
    fAtan,
    fAtan2,
    fMin,
    fMax,
    fFloor,
    fCeil,
    fRound,
    fTrunc,
    fExp,
    fLn,
    fLog10,
    fMod,
    fPi
};

const FunctionInfo* find_function(const std::string& name) {
    // The table is built once, and names are matched case-insensitively; "log" is the natural
    // logarithm, the same as "ln", and base 10 is "log10".
    static const std::map<std::string, FunctionInfo> table = {
        {"abs", {fAbs, 1, 1}},     {"sqrt", {fSqrt, 1, 1}},   {"sin", {fSin, 1, 1}},
        {"cos", {fCos, 1, 1}},     {"tan", {fTan, 1, 1}},     {"asin", {fAsin, 1, 1}},
        {"acos", {fAcos, 1, 1}},   {"atan", {fAtan, 1, 1}},   {"atan2", {fAtan2, 2, 2}},
        {"min", {fMin, 1, -1}},    {"max", {fMax, 1, -1}},    {"floor", {fFloor, 1, 1}},
        {"ceil", {fCeil, 1, 1}},   {"round", {fRound, 1, 1}}, {"trunc", {fTrunc, 1, 1}},
        {"exp", {fExp, 1, 1}},     {"ln", {fLn, 1, 1}},       {"log", {fLn, 1, 1}},
        {"log10", {fLog10, 1, 1}}, {"mod", {fMod, 2, 2}},     {"pi", {fPi, 0, 0}},
    };
    auto it = table.find(lower(name));
    return it == table.end() ? nullptr : &it->second;
}

class Parser {
public:
    // Nodes are appended to f as they are built, children before parents, so a child's index is
    // always lower than its parent's.
    Parser(const std::vector<Token>& tokens, Formula& f) : toks_(tokens), f_(f) {}

    int run() {
        std::int32_t root = -1;
        if (int rc = parse_or(root)) return rc;
        // Every token must be consumed, so "1 2" is a syntax error.
        if (peek().kind != kEnd) return QX_EXP_ERR_SYNTAX;
        f_.root = root;
        return 0;
    }

private:
    const std::vector<Token>& toks_;
    Formula& f_;
    size_t pos_ = 0;
    // nesting_ counts the open recursion through parse_or, prefix signs, exponents and
    // if-branches; depth_ runs parallel to f_.nodes.
    int nesting_ = 0;
    std::vector<int> depth_; // tree depth per node
    // Maps (part, name) to a reference slot; local references use an empty part in the key.
    std::map<std::pair<std::string, std::string>, std::uint32_t> slots_;

    const Token& peek() const { return toks_[pos_]; }
    bool peek_op(std::uint8_t op) const { return peek().kind == kOp && peek().op == op; }

    int add(Node n, std::int32_t& out) {
        // A node's depth is one more than its deepest child, counting call arguments; negative
        // child indices are absent. E.g. in "1+2*3" the literals have depth 1, the product 2 and
        // the sum 3.
        int d = 1;
        for (std::int32_t child : {n.a, n.b, n.c})
            if (child >= 0) d = std::max(d, depth_[size_t(child)] + 1);
        if (n.kind == Node::kCall)
            for (std::uint32_t i = 0; i < n.arg_count; ++i)
                d = std::max(d, depth_[size_t(f_.args[n.first_arg + i])] + 1);
        if (d > kMaxTreeDepth) return QX_EXP_ERR_SYNTAX;
        f_.nodes.push_back(n);
        depth_.push_back(d);
        out = std::int32_t(f_.nodes.size() - 1);
        return 0;
    }

    int binary(std::uint8_t op, std::int32_t a, std::int32_t b, std::int32_t& out) {
        Node n;
        n.kind = Node::kBinary;
        n.op = op;
        n.a = a;
        n.b = b;
        return add(n, out);
    }

    int parse_or(std::int32_t& out) {
        // Each full sub-expression (top level, parentheses, call arguments, if-conditions) counts
        // one level of nesting.
        if (++nesting_ > kMaxNesting) return QX_EXP_ERR_SYNTAX;
        int rc = parse_left(0, out);
        --nesting_;
        return rc;
    }

    // Left-associative binary levels: 0 ||, 1 &&, 2 comparisons, 3 + -, 4 * /.
    int parse_left(int level, std::int32_t& out) {
        // Each level recurses into the next tighter one, and the loop folds to the left, so
        // "8-3-2" is (8-3)-2 = 3 and "1<2<3" is (1<2)<3, i.e. 1<3 = 1.
        if (level == 5) return parse_unary(out);
        if (int rc = parse_left(level + 1, out)) return rc;
        // level_of gives -1 for ^, ! and the unary codes, which ends the loop.
        while (peek().kind == kOp && level_of(peek().op) == level) {
            std::uint8_t op = peek().op;
            ++pos_;
            std::int32_t rhs = -1;
            if (int rc = parse_left(level + 1, rhs)) return rc;
            if (int rc = binary(op, out, rhs, out)) return rc;
        }
        return 0;
    }

    static int level_of(std::uint8_t op) {
        switch (op) {
        case kOr:
            return 0;
        case kAnd:
            return 1;
        case kLt:
        case kLe:
        case kGt:
        case kGe:
        case kEq:
        case kNe:
            return 2;
        case kAdd:
        case kSub:
            return 3;
        case kMul:
        case kDiv:
            return 4;
        default:
            return -1;
        }
    }

    int parse_unary(std::int32_t& out) {
        // Any number of prefix signs may stack. They bind looser than ^, since the operand goes
        // through parse_power, so "-2^2" is -(2^2) = -4.
        if (peek_op(kAdd) || peek_op(kSub) || peek_op(kNot)) {
            std::uint8_t op = peek().op == kAdd ? kPlus : peek().op == kSub ? kNeg : kNot;
            ++pos_;
            if (++nesting_ > kMaxNesting) return QX_EXP_ERR_SYNTAX;
            std::int32_t operand = -1;
            int rc = parse_unary(operand);
            --nesting_;
            if (rc) return rc;
            Node n;
            n.kind = Node::kUnary;
            n.op = op;
            n.a = operand;
            return add(n, out);
        }
        return parse_power(out);
    }

    int parse_power(std::int32_t& out) {
        if (int rc = parse_primary(out)) return rc;
        // The exponent is parsed as a unary, which makes ^ right-associative and allows a sign:
        // "2^3^2" is 2^(3^2) = 512, and "2^-1" is 0.5.
        if (peek_op(kPow)) {
            ++pos_;
            if (++nesting_ > kMaxNesting) return QX_EXP_ERR_SYNTAX;
            std::int32_t exponent = -1;
            int rc = parse_unary(exponent);
            --nesting_;
            if (rc) return rc;
            return binary(kPow, out, exponent, out);
        }
        return 0;
    }

    int reference(const std::string& part, const std::string& name, bool interpart, const Token& t,
                  std::int32_t& out) {
        // Repeated uses of one name share a slot, but each use adds an occurrence with its own
        // offset and length. The evaluator reads values by slot, so values must follow the order
        // of f_.refs.
        auto key = std::make_pair(interpart ? part : std::string(), name);
        auto it = slots_.find(key);
        std::uint32_t slot;
        if (it == slots_.end()) {
            slot = std::uint32_t(f_.refs.size());
            f_.refs.push_back({key.first, name, interpart});
            slots_.emplace(key, slot);
        } else {
            slot = it->second;
        }
        f_.occurrences.push_back({slot, t.offset, t.length});
        Node n;
        n.kind = Node::kRef;
        n.slot = slot;
        return add(n, out);
    }

    int expect(TokenKind kind) {
        if (peek().kind != kind) return QX_EXP_ERR_SYNTAX;
        ++pos_;
        return 0;
    }

    int parse_primary(std::int32_t& out) {
        // t stays valid after pos_ moves, because the token vector itself is never changed.
        const Token& t = peek();
        switch (t.kind) {
        case kNum: {
            ++pos_;
            Node n;
            n.kind = Node::kNumber;
            n.number = t.number;
            return add(n, out);
        }
        case kPartRef:
            ++pos_;
            return reference(t.text, t.name, true, t, out);
        case kLParen: {
            ++pos_;
            if (int rc = parse_or(out)) return rc;
            return expect(kRParen);
        }
        case kIdent: {
            ++pos_;
            // An identifier followed by "(" is a call or an if, and otherwise a reference, so a
            // bare "pi" is a reference to a name, not the constant; "pi()" is the constant.
            bool call = peek().kind == kLParen;
            std::string word = lower(t.text);
            if (call && word == "if") return parse_if(out);
            if (call) return parse_call(t, out);
            return reference({}, t.text, false, t, out);
        }
        default:
            return QX_EXP_ERR_SYNTAX; // a text in a formula, an operator, the end
        }
    }

    // Both "if" and "else" are matched case-insensitively. The branches are parsed as unary terms,
    // so "if(a) 1+2 else 3" is a syntax error at '+', and "if(c) 1 else 2+3" means (if(c) 1 else
    // 2)+3.
    int parse_if(std::int32_t& out) {
        Node n;
        n.kind = Node::kIf;
        ++pos_; // "("
        if (int rc = parse_or(n.a)) return rc;
        if (int rc = expect(kRParen)) return rc;
        if (++nesting_ > kMaxNesting) return QX_EXP_ERR_SYNTAX;
        int rc = parse_unary(n.b);
        if (rc == 0) {
            if (peek().kind == kIdent && lower(peek().text) == "else") {
                ++pos_;
                rc = parse_unary(n.c);
            } else {
                rc = QX_EXP_ERR_SYNTAX;
            }
        }
        --nesting_;
        if (rc) return rc;
        return add(n, out);
    }

    int parse_call(const Token& name, std::int32_t& out) {
        const FunctionInfo* fn = find_function(name.text);
        // An unknown function name is a syntax error, and the argument count is checked only after
        // all arguments have been parsed.
        if (fn == nullptr) return QX_EXP_ERR_SYNTAX;
        ++pos_; // "("
        std::vector<std::int32_t> args;
        if (peek().kind != kRParen) {
            while (true) {
                std::int32_t arg = -1;
                if (int rc = parse_or(arg)) return rc;
                args.push_back(arg);
                if (peek().kind != kComma) break;
                ++pos_;
            }
        }
        if (int rc = expect(kRParen)) return rc;
        int n_args = int(args.size());
        if (n_args < fn->min_args || (fn->max_args >= 0 && n_args > fn->max_args)) return QX_EXP_ERR_SYNTAX;
        Node n;
        n.kind = Node::kCall;
        n.op = fn->code;
        n.first_arg = std::uint32_t(f_.args.size());
        n.arg_count = std::uint32_t(args.size());
        // Inner calls have already appended their arguments while being parsed, so each call's
        // arguments form one contiguous range of f_.args starting at first_arg.
        f_.args.insert(f_.args.end(), args.begin(), args.end());
        return add(n, out);
    }
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr double kDeg = std::numbers::pi / 180.0;

class Evaluator {
public:
    Evaluator(const Formula& f, const std::vector<RefValue>& v) : f_(f), values_(v) {}

    // Recurses over node indices from the root. A reference error surfaces only if that reference
    // is actually evaluated, so it is hidden in an untaken if-branch or a short-circuited side.
    // Results that are not finite become QX_EXP_ERR_MATH.
    int eval(std::int32_t index, double& out) const {
        const Node& n = f_.nodes[size_t(index)];
        switch (n.kind) {
        case Node::kNumber:
            out = n.number;
            break;
        case Node::kRef: {
            // A slot for which the caller supplied no value counts as an undefined name.
            if (n.slot >= values_.size()) return QX_EXP_ERR_UNDEFINED_NAME;
            const RefValue& v = values_[n.slot];
            if (v.rc != 0) return v.rc;
            out = v.value;
            break;
        }
        case Node::kUnary: {
            double a = 0;
            if (int rc = eval(n.a, a)) return rc;
            // ! gives 1 for zero and 0 for anything else; unary plus leaves the value unchanged.
            out = n.op == kNeg ? -a : n.op == kNot ? (a == 0 ? 1.0 : 0.0) : a;
            break;
        }
        case Node::kBinary: {
            double a = 0, b = 0;
            if (int rc = eval(n.a, a)) return rc;
            // && and || look at their right side only when they must.
            if (n.op == kAnd && a == 0) {
                out = 0;
                return 0;
            }
            if (n.op == kOr && a != 0) {
                out = 1;
                return 0;
            }
            if (int rc = eval(n.b, b)) return rc;
            switch (n.op) {
            case kAdd:
                out = a + b;
                break;
            case kSub:
                out = a - b;
                break;
            case kMul:
                out = a * b;
                break;
            case kDiv:
                // Division by zero (including -0) is a math error rather than an infinity.
                if (b == 0) return QX_EXP_ERR_MATH;
                out = a / b;
                break;
            case kPow:
                // A non-finite power, such as (-8)^(1/3), is rejected as QX_EXP_ERR_MATH by the
                // finiteness check after the switch.
                out = std::pow(a, b);
                break;
            case kLt:
                // Comparisons yield 1.0 or 0.0.
                out = a < b;
                break;
            case kLe:
                out = a <= b;
                break;
            case kGt:
                out = a > b;
                break;
            case kGe:
                out = a >= b;
                break;
            case kEq:
                out = a == b;
                break;
            case kNe:
                out = a != b;
                break;
            case kAnd:
            case kOr:
                // Reaching here means && had a nonzero left side or || had a zero one, so the
                // result is the truth value of the right side.
                out = b != 0;
                break;
            default:
                return QX_EXP_ERR_SYNTAX;
            }
            break;
        }
        case Node::kIf: {
            double c = 0;
            if (int rc = eval(n.a, c)) return rc;
            // Only the chosen branch is evaluated; its result was already checked for finiteness.
            return eval(c != 0 ? n.b : n.c, out);
        }
        case Node::kCall:
            return call(n, out);
        }
        if (!std::isfinite(out)) return QX_EXP_ERR_MATH;
        return 0;
    }

private:
    const Formula& f_;
    const std::vector<RefValue>& values_;

    int call(const Node& n, double& out) const {
        double x[2] = {0, 0};
        // min and max take any number of arguments (the parser ensures at least one), and their
        // result is returned without another finiteness check because every argument already
        // passed one.
        if (n.op == fMin || n.op == fMax) {
            for (std::uint32_t i = 0; i < n.arg_count; ++i) {
                double v = 0;
                if (int rc = eval(f_.args[n.first_arg + i], v)) return rc;
                out = i == 0 ? v : n.op == fMin ? std::min(out, v) : std::max(out, v);
            }
            return 0;
        }
        // Every other function uses at most its first two arguments, read into x.
        for (std::uint32_t i = 0; i < n.arg_count && i < 2; ++i)
            if (int rc = eval(f_.args[n.first_arg + i], x[i])) return rc;
        double a = x[0];
        switch (n.op) {
        case fAbs:
            out = std::fabs(a);
            break;
        case fSqrt:
            // Out-of-domain inputs produce NaN, which the final check turns into QX_EXP_ERR_MATH.
            out = a < 0 ? NAN : std::sqrt(a);
            break;
        case fSin:
            out = std::sin(a * kDeg);
            break;
        case fCos:
            out = std::cos(a * kDeg);
            break;
        case fTan:
            out = std::tan(a * kDeg);
            break;
        case fAsin:
            out = std::asin(a) / kDeg;
            break;
        case fAcos:
            out = std::acos(a) / kDeg;
            break;
        case fAtan:
            out = std::atan(a) / kDeg;
            break;
        case fAtan2:
            out = std::atan2(a, x[1]) / kDeg;
            break;
        case fFloor:
            out = std::floor(a);
            break;
        case fCeil:
            out = std::ceil(a);
            break;
        case fRound:
            out = std::round(a);
            break;
        case fTrunc:
            out = std::trunc(a);
            break;
        case fExp:
            out = std::exp(a);
            break;
        case fLn:
            out = a <= 0 ? NAN : std::log(a);
            break;
        case fLog10:
            out = a <= 0 ? NAN : std::log10(a);
            break;
        case fMod:
            // fmod keeps the sign of the dividend, so mod(-7,3) is -1; a zero divisor is a math
            // error.
            out = x[1] == 0 ? NAN : std::fmod(a, x[1]);
            break;
        case fPi:
            out = std::numbers::pi;
            break;
        default:
            return QX_EXP_ERR_SYNTAX;
        }
        return std::isfinite(out) ? 0 : QX_EXP_ERR_MATH;
    }
};

} // namespace

int parse_formula(std::string_view rhs, Formula& out) {
    out = Formula{};
    std::string_view body = trim(rhs);
    // A text expression: one quoted text and nothing after it but a comment.
    if (body.size() >= 2 && body.front() == '"') {
        size_t close = body.find('"', 1);
        if (close != std::string_view::npos) {
            std::string_view rest = trim(body.substr(close + 1));
            if (rest.empty() || rest.substr(0, 2) == "//") {
                out.is_text = true;
                out.text.assign(body.substr(1, close - 1));
                return 0;
            }
        }
    }
    std::vector<Token> tokens;
    Lexer lexer(rhs);
    if (int rc = lexer.run(tokens)) {
        // On any failure, out is reset to a default Formula, so no partial tree survives.
        out = Formula{};
        return rc;
    }
    Parser parser(tokens, out);
    if (int rc = parser.run()) {
        out = Formula{};
        return rc;
    }
    return 0;
}

int evaluate_formula(const Formula& formula, const std::vector<RefValue>& values, double& out) {
    // A text formula has no numeric value, and out is written only on success.
    if (formula.is_text) return QX_EXP_ERR_TEXT_VALUE;
    if (formula.root < 0) return QX_EXP_ERR_SYNTAX;
    Evaluator ev(formula, values);
    double v = 0;
    if (int rc = ev.eval(formula.root, v)) return rc;
    out = v;
    return 0;
}

bool split_assignment(std::string_view text, std::string& name, std::string& rhs) {
    // Splits at the first '=', so "a = b == c" gives name "a" and right side "b == c", while
    // "a==b" gives right side "=b", which fails later as a syntax error. Either side may be empty.
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    name.assign(trim(text.substr(0, eq)));
    rhs.assign(trim(text.substr(eq + 1)));
    return true;
}

bool valid_name(std::string_view name) {
    // Uses the same rules as the lexer's identifiers: "x'" is valid, and "2x" or an empty name is
    // not.
    if (name.empty() || !is_ident_start(name.front())) return false;
    return std::all_of(name.begin(), name.end(), is_ident_char);
}

} // namespace qx::expr
