// The journalled object layer of expressions: a thin C++ layer over the same store as the C calls
// of qx/expressions.h. Its failures throw qx::HostError carrying the host code.
//
// Each method runs the failure check under its own name ("ExpressionCollection::create",
// "ExpressionCollection::create_system_expression", "ExpressionCollection::find",
// "ExpressionCollection::remove", "Expression::set_right_side", "Expression::rename",
// "Expression::value"); a failure armed for that name is thrown as a HostError with its code.
#pragma once

#include "qx/expressions.h"
#include "qx/journal.h"

#include <exception>
#include <string>
#include <vector>

namespace qx {

// HostError comes from qx/journal.h.

class Expression {
public:
    Expression() = default;
    explicit Expression(tag_t tag) : tag_(tag) {}
    tag_t tag() const noexcept { return tag_; }
    std::string name() const;
    std::string right_side() const;
    // "name=rhs".
    std::string definition() const;
    double value() const;
    // Replaces the right side (refused with the codes of QX_EXP_edit_right_side).
    void set_right_side(const std::string& rhs);
    void rename(const std::string& new_name);

private:
    tag_t tag_ = 0;
};

// The expressions of one part.
class ExpressionCollection {
public:
    explicit ExpressionCollection(tag_t part) : part_(part) {}
    tag_t part() const noexcept { return part_; }
    // Creates "name=rhs" (a number expression in the part's length unit, or a text expression).
    Expression create(const std::string& assignment);
    // Creates a nameless expression from a right side (the trial of a value).
    Expression create_system_expression(const std::string& rhs);
    // The expression of that name; throws QX_EXP_ERR_UNDEFINED_NAME when there is none.
    Expression find(const std::string& name) const;
    // Deletes an expression (refused while in use).
    void remove(const Expression& exp);
    std::vector<Expression> all() const;

private:
    tag_t part_;
};

} // namespace qx
