// The "expressions" section of a part file: every expression of the part with its name, right
// side, persistent handle and the handle of its owner, in creation order.
#include "expr/part_file_section.h"

#include "expr/store.h"
#include "qx/expressions.h"

#include <nlohmann/json.hpp>

namespace qx {

namespace {

// Read early: features and drafting objects refer to expressions.
constexpr int kExpressionSectionOrder = 20;

const Registrar expression_section([] {
    register_part_file_section(
        {"expressions", kExpressionSectionOrder, save_expression_section, load_expression_section});
});

const std::string* text_field(const nlohmann::json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end()) return nullptr;
    return it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

} // namespace

void save_expression_section(Tag part, nlohmann::json& out) {
    out = nlohmann::json::array();
    for (Tag tag : expr_of_part(part)) {
        const ExpressionRecord* rec = alive_expression(tag);
        const ObjectHeader* header = find_object(tag);
        nlohmann::json entry = {{"name", rec->name}, {"rhs", rec->rhs}, {"handle", header->handle}};
        if (!rec->descriptor.empty()) entry["descriptor"] = rec->descriptor;
        // A formula that reads another part keeps its value in the file, for a run that opens the
        // part without the one it reads.
        double value = 0;
        if (rec->interpart && expr_value(tag, value) == 0) entry["kept"] = value;
        Tag owner = expr_owner(tag);
        if (owner != kNullTag) {
            entry["owner"] = find_object(owner)->handle;
        } else if (!rec->owner_handle.empty()) {
            entry["owner"] = rec->owner_handle; // owner not made again since the part was read
        }
        out.push_back(std::move(entry));
    }
}

int load_expression_section(Tag part, const nlohmann::json& in) {
    if (in.is_null()) return 0; // a part without expressions
    if (!in.is_array()) return QX_EXP_ERR_SYNTAX;
    ExpressionStore& store = expression_store();
    std::vector<Tag> made;
    int rc = 0;
    for (const nlohmann::json& entry : in) {
        const std::string* name = entry.is_object() ? text_field(entry, "name") : nullptr;
        const std::string* rhs = entry.is_object() ? text_field(entry, "rhs") : nullptr;
        const std::string* handle = entry.is_object() ? text_field(entry, "handle") : nullptr;
        const std::string* owner = entry.is_object() ? text_field(entry, "owner") : nullptr;
        const std::string* descriptor = entry.is_object() ? text_field(entry, "descriptor") : nullptr;
        if (name == nullptr || rhs == nullptr) {
            rc = QX_EXP_ERR_SYNTAX;
            break;
        }
        if (!name->empty() && !expr::valid_name(*name)) {
            rc = QX_EXP_ERR_BAD_NAME;
            break;
        }
        if (!name->empty() && expr_find(part, *name) != kNullTag) {
            rc = QX_EXP_ERR_DUPLICATE_NAME;
            break;
        }
        // References are not checked: the parts they name may be loaded later.
        auto formula = std::make_shared<expr::Formula>();
        if ((rc = expr::parse_formula(*rhs, *formula)) != 0) break;
        ObjectHeader& header = new_object(kExpressionType, 0, part, *name);
        if (handle != nullptr) header.handle = *handle;
        ExpressionRecord& rec = store.expressions[header.tag];
        rec.tag = header.tag;
        rec.part = part;
        rec.name = *name;
        rec.rhs = *rhs;
        set_formula(rec, std::move(formula));
        if (owner != nullptr) rec.owner_handle = *owner;
        if (descriptor != nullptr) rec.descriptor = *descriptor;
        if (auto kept = entry.find("kept"); kept != entry.end() && kept->is_number()) {
            rec.kept = true;
            rec.kept_value = kept->get<double>();
        }
        if (!name->empty()) store.names[part][*name] = header.tag;
        made.push_back(header.tag);
    }
    if (rc != 0) {
        for (Tag tag : made)
            expr_delete(tag, true);
    }
    ++store.generation;
    ++store.names_generation;
    note_expressions_added_or_removed();
    return rc;
}

} // namespace qx
