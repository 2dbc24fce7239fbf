// The C interface of expressions (qx/expressions.h).
#include "expr/store.h"
#include "model/faults.h"
#include "model/parts.h"
#include "qx/expressions.h"
#include "qx/memory.h"

#include <cstring>

namespace {

using qx::ExpressionRecord;
using qx::Tag;

// Prefers the work part and falls back to the display part; the result is kNullTag only when both
// are unset, which QX_EXP_create and QX_EXP_edit_with_text report as QX_EXP_ERR_NO_PART.
Tag work_part() {
    const qx::PartStore& parts = qx::part_store();
    return parts.work_part != qx::kNullTag ? parts.work_part : parts.display_part;
}

// Hands out a host copy of a text.
int give_text(const std::string& text, char** out) {
    *out = qx::host_strdup(text.c_str());
    return 0;
}

// Hands out a host array of tags (NULL when empty).
int give_tags(const std::vector<Tag>& tags, int* count, tag_t** out) {
    *count = int(tags.size());
    *out = nullptr;
    // An empty list gives a count of 0, a NULL array and success, without allocating anything.
    if (tags.empty()) return 0;
    int error = 0;
    // The size is computed in bytes and narrowed to unsigned; the allocator reports its failure
    // code through `error`.
    auto* array = static_cast<tag_t*>(QX_allocate_memory(unsigned(sizeof(tag_t) * tags.size()), &error));
    // On allocation failure the count is reset to 0, so the caller never sees a nonzero count
    // paired with a NULL array, and the allocator's error code is returned.
    if (array == nullptr) {
        *count = 0;
        return error;
    }
    for (size_t i = 0; i < tags.size(); ++i)
        array[i] = tags[i];
    *out = array;
    return 0;
}

// Every query below treats a null result as QX_EXP_ERR_NOT_EXPRESSION.
const ExpressionRecord* record(tag_t exp) {
    return qx::alive_expression(exp);
}

} // namespace

extern "C" {

int QX_EXP_ask_tag_of_name(tag_t part, const char* name, tag_t* exp) {
    QX_CHECK_FAIL("QX_EXP_ask_tag_of_name");
    if (exp == nullptr || name == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *exp = qx::kNullTag;
    // The output tag has already been cleared, so a part that is not loaded leaves it at kNullTag;
    // for a loaded part, whatever expr_find gives is returned with success.
    if (qx::loaded_part(part) == nullptr) return QX_EXP_ERR_NO_PART;
    *exp = qx::expr_find(part, name);
    return 0;
}

int QX_EXP_ask_definition(tag_t exp, char** text) {
    QX_CHECK_FAIL("QX_EXP_ask_definition");
    if (text == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    const ExpressionRecord* rec = record(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    // Rebuilds the assignment with no spaces around '=', e.g. name "len" and right side "10*2"
    // give "len=10*2".
    return give_text(rec->name + "=" + rec->rhs, text);
}

int QX_EXP_ask_name(tag_t exp, char** name) {
    QX_CHECK_FAIL("QX_EXP_ask_name");
    if (name == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    const ExpressionRecord* rec = record(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    return give_text(rec->name, name);
}

int QX_EXP_ask_right_side(tag_t exp, char** rhs) {
    QX_CHECK_FAIL("QX_EXP_ask_right_side");
    if (rhs == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    const ExpressionRecord* rec = record(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    return give_text(rec->rhs, rhs);
}

// The kind comes only from the formula's is_text flag: a quoted text is QX_EXP_TEXT and anything
// else is QX_EXP_NUMBER.
int QX_EXP_ask_kind(tag_t exp, int* kind) {
    QX_CHECK_FAIL("QX_EXP_ask_kind");
    if (kind == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    const ExpressionRecord* rec = record(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    *kind = rec->formula->is_text ? QX_EXP_TEXT : QX_EXP_NUMBER;
    return 0;
}

int QX_EXP_ask_owning_part(tag_t exp, tag_t* part) {
    QX_CHECK_FAIL("QX_EXP_ask_owning_part");
    if (part == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    const ExpressionRecord* rec = record(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    *part = rec->part;
    return 0;
}

int QX_EXP_dissect_string(const char* assignment, char** name, char** rhs) {
    QX_CHECK_FAIL("QX_EXP_dissect_string");
    if (assignment == nullptr || name == nullptr || rhs == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    std::string n, r;
    // split_assignment fails only when the text has no '='; an empty name is accepted here, unlike
    // in the create calls.
    if (!qx::expr::split_assignment(assignment, n, r)) return QX_EXP_ERR_SYNTAX;
    // Both parts come back trimmed, e.g. " a = b+1 " gives "a" and "b+1".
    give_text(n, name);
    return give_text(r, rhs);
}

int QX_EXP_ask_value(tag_t exp, double* value) {
    QX_CHECK_FAIL("QX_EXP_ask_value");
    if (value == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    // Evaluation errors from expr_value are returned unchanged.
    return qx::expr_value(exp, *value);
}

int QX_EXP_ask_string_value(tag_t exp, char** text) {
    QX_CHECK_FAIL("QX_EXP_ask_string_value");
    if (text == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    const ExpressionRecord* rec = record(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    // A numeric expression has no string value and gets QX_EXP_ERR_TEXT_VALUE.
    if (!rec->formula->is_text) return QX_EXP_ERR_TEXT_VALUE;
    return give_text(rec->formula->text, text);
}

int QX_EXP_evaluate_text(tag_t part, const char* rhs, double* value) {
    QX_CHECK_FAIL("QX_EXP_evaluate_text");
    if (rhs == nullptr || value == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    // Evaluates a right side in the context of `part` without creating an expression.
    return qx::expr_evaluate_text(part, rhs, *value);
}

int QX_EXP_create_in_part(tag_t part, const char* assignment, tag_t* exp) {
    QX_CHECK_FAIL("QX_EXP_create_in_part");
    if (assignment == nullptr || exp == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *exp = qx::kNullTag;
    std::string name, rhs;
    // A text without '=' is a syntax error, and "=5" yields an empty name, rejected as
    // QX_EXP_ERR_BAD_NAME; any further name checks are left to expr_create.
    if (!qx::expr::split_assignment(assignment, name, rhs)) return QX_EXP_ERR_SYNTAX;
    if (name.empty()) return QX_EXP_ERR_BAD_NAME;
    return qx::expr_create(part, name, rhs, *exp);
}

int QX_EXP_create(const char* assignment, tag_t* exp) {
    QX_CHECK_FAIL("QX_EXP_create");
    // The output is cleared first whenever it exists, and the part is checked before the
    // arguments, so with no work or display part even null arguments give QX_EXP_ERR_NO_PART.
    if (exp != nullptr) *exp = qx::kNullTag;
    Tag part = work_part();
    if (part == qx::kNullTag) return QX_EXP_ERR_NO_PART;
    if (assignment == nullptr || exp == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    std::string name, rhs;
    if (!qx::expr::split_assignment(assignment, name, rhs)) return QX_EXP_ERR_SYNTAX;
    if (name.empty()) return QX_EXP_ERR_BAD_NAME;
    return qx::expr_create(part, name, rhs, *exp);
}

int QX_EXP_create_nameless(tag_t part, const char* rhs, tag_t* exp) {
    QX_CHECK_FAIL("QX_EXP_create_nameless");
    if (rhs == nullptr || exp == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    // The right side is passed as is, not split at '=', and the name is empty.
    return qx::expr_create(part, {}, rhs, *exp);
}

int QX_EXP_edit_right_side(tag_t exp, const char* rhs) {
    QX_CHECK_FAIL("QX_EXP_edit_right_side");
    if (rhs == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    return qx::expr_edit(exp, rhs);
}

int QX_EXP_edit_with_text(const char* assignment) {
    QX_CHECK_FAIL("QX_EXP_edit_with_text");
    if (assignment == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    Tag part = work_part();
    if (part == qx::kNullTag) return QX_EXP_ERR_NO_PART;
    std::string name, rhs;
    if (!qx::expr::split_assignment(assignment, name, rhs)) return QX_EXP_ERR_SYNTAX;
    // The name is looked up only in the work part (or display part); an assignment to a name that
    // does not exist there is not created but fails with QX_EXP_ERR_UNDEFINED_NAME.
    Tag exp = qx::expr_find(part, name);
    if (exp == qx::kNullTag) return QX_EXP_ERR_UNDEFINED_NAME;
    return qx::expr_edit(exp, rhs);
}

int QX_EXP_rename(tag_t exp, const char* new_name) {
    QX_CHECK_FAIL("QX_EXP_rename");
    if (new_name == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    return qx::expr_rename(exp, new_name);
}

int QX_EXP_delete(tag_t exp) {
    QX_CHECK_FAIL("QX_EXP_delete");
    return qx::expr_delete(exp, false);
}

int QX_EXP_ask_part_expressions(tag_t part, int* count, tag_t** exps) {
    QX_CHECK_FAIL("QX_EXP_ask_part_expressions");
    if (count == nullptr || exps == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *count = 0;
    *exps = nullptr;
    // The outputs were cleared above, so a part that is not loaded returns with a count of 0 and a
    // NULL array.
    if (qx::loaded_part(part) == nullptr) return QX_EXP_ERR_NO_PART;
    return give_tags(qx::expr_of_part(part), count, exps);
}

int QX_EXP_set_owner(tag_t exp, tag_t owner) {
    QX_CHECK_FAIL("QX_EXP_set_owner");
    // There are no pointer arguments to check; validating both tags is left to expr_set_owner.
    return qx::expr_set_owner(exp, owner);
}

int QX_EXP_ask_owner(tag_t exp, tag_t* owner) {
    QX_CHECK_FAIL("QX_EXP_ask_owner");
    if (owner == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    // The tag is validated before the owner is read, so a stale tag gives an error rather than an
    // owner.
    if (record(exp) == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    *owner = qx::expr_owner(exp);
    return 0;
}

int QX_EXP_ask_owner_expressions(tag_t owner, int* count, tag_t** exps) {
    QX_CHECK_FAIL("QX_EXP_ask_owner_expressions");
    if (count == nullptr || exps == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    // The owner tag itself is not validated here; give_tags sets the count and array in every
    // case.
    return give_tags(qx::expr_of_owner(owner), count, exps);
}

int QX_EXP_set_descriptor(tag_t exp, const char* descriptor) {
    QX_CHECK_FAIL("QX_EXP_set_descriptor");
    if (descriptor == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    ExpressionRecord* rec = qx::find_expression(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    // Any text, including an empty one, is stored in the record.
    rec->descriptor = descriptor;
    return 0;
}

int QX_EXP_ask_descriptor(tag_t exp, char** descriptor) {
    QX_CHECK_FAIL("QX_EXP_ask_descriptor");
    if (descriptor == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    const ExpressionRecord* rec = record(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    return give_text(rec->descriptor, descriptor);
}

int QX_EXP_ask_referenced_parts(tag_t exp, int* count, char*** parts) {
    QX_CHECK_FAIL("QX_EXP_ask_referenced_parts");
    if (count == nullptr || parts == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *count = 0;
    *parts = nullptr;
    const ExpressionRecord* rec = record(exp);
    if (rec == nullptr) return QX_EXP_ERR_NOT_EXPRESSION;
    std::vector<const char*> names;
    // Collects the distinct part names of interpart references in order of first appearance,
    // comparing by content with a linear search; e.g. references p1::a, p2::b and p1::c give "p1"
    // and "p2".
    for (const qx::expr::Reference& ref : rec->formula->refs) {
        if (!ref.interpart) continue;
        bool seen = false;
        for (const char* n : names)
            seen = seen || ref.part == n;
        // The collected pointers point into the record's own strings.
        if (!seen) names.push_back(ref.part.c_str());
    }
    // An expression without interpart references succeeds with a count of 0 and a NULL array.
    if (names.empty()) return 0;
    *parts = qx::host_string_array(names.data(), int(names.size()));
    *count = *parts != nullptr ? int(names.size()) : 0;
    return 0;
}

} // extern "C"
