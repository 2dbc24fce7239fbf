// The journalled object layer of expressions.
#include "qx/journal_expr.h"

#include "expr/store.h"
#include "model/faults.h"
#include "model/parts.h"

namespace qx {

namespace {

// Every failure leaves this layer as a HostError that carries the host code.
[[noreturn]] void raise(int code) {
    throw HostError(code);
}

// Asks the fault injector about this call by name, so an injected failure raises before the store
// is touched.
void check(const char* call) {
    if (int code = injected_failure(call)) raise(code);
}

void ok(int rc) {
    if (rc != 0) raise(rc);
}

// Shared by the read accessors: a deleted or unknown tag raises QX_EXP_ERR_NOT_EXPRESSION instead
// of returning a null record.
const ExpressionRecord& alive(tag_t tag) {
    const ExpressionRecord* rec = alive_expression(tag);
    if (rec == nullptr) raise(QX_EXP_ERR_NOT_EXPRESSION);
    return *rec;
}

} // namespace

std::string Expression::name() const {
    return alive(tag_).name;
}

std::string Expression::right_side() const {
    return alive(tag_).rhs;
}

std::string Expression::definition() const {
    const ExpressionRecord& rec = alive(tag_);
    return rec.name + "=" + rec.rhs;
}

// The store computes the value; a nonzero code from it (for example for a text expression) becomes
// the exception.
double Expression::value() const {
    check("Expression::value");
    double v = 0;
    ok(expr_value(tag_, v));
    return v;
}

void Expression::set_right_side(const std::string& rhs) {
    check("Expression::set_right_side");
    ok(expr_edit(tag_, rhs));
}

void Expression::rename(const std::string& new_name) {
    check("Expression::rename");
    ok(expr_rename(tag_, new_name));
}

Expression ExpressionCollection::create(const std::string& assignment) {
    check("ExpressionCollection::create");
    std::string name, rhs;
    // Text without "=" raises a syntax error; "=5" splits into an empty name and raises
    // QX_EXP_ERR_BAD_NAME below.
    if (!expr::split_assignment(assignment, name, rhs)) raise(QX_EXP_ERR_SYNTAX);
    if (name.empty()) raise(QX_EXP_ERR_BAD_NAME);
    Tag tag = kNullTag;
    ok(expr_create(part_, name, rhs, tag));
    return Expression(tag);
}

Expression ExpressionCollection::create_system_expression(const std::string& rhs) {
    check("ExpressionCollection::create_system_expression");
    Tag tag = kNullTag;
    // No name is passed here; whatever name the expression gets is decided inside expr_create.
    ok(expr_create(part_, {}, rhs, tag));
    return Expression(tag);
}

Expression ExpressionCollection::find(const std::string& name) const {
    check("ExpressionCollection::find");
    // An unloaded part and an unknown name raise different codes, and a miss is never returned as
    // a null Expression.
    if (loaded_part(part_) == nullptr) raise(QX_EXP_ERR_NO_PART);
    Tag tag = expr_find(part_, name);
    if (tag == kNullTag) raise(QX_EXP_ERR_UNDEFINED_NAME);
    return Expression(tag);
}

void ExpressionCollection::remove(const Expression& exp) {
    check("ExpressionCollection::remove");
    // An expression of another part's collection is refused like a dead one.
    if (const ExpressionRecord* rec = alive_expression(exp.tag()); rec == nullptr || rec->part != part_)
        raise(QX_EXP_ERR_NOT_EXPRESSION);
    ok(expr_delete(exp.tag(), false));
}

// Unlike the other calls, all() consults no injected failure.
std::vector<Expression> ExpressionCollection::all() const {
    if (loaded_part(part_) == nullptr) raise(QX_EXP_ERR_NO_PART);
    std::vector<Expression> out;
    for (Tag tag : expr_of_part(part_))
        out.emplace_back(tag);
    return out;
}

} // namespace qx
