// The recorded rule language of parts.
#include "qx/rules.h"
#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/memory.h"
#include "qx/tooling.h"

#include <nlohmann/json.hpp>

namespace qx {

namespace {
// Rules come back in store order, which fixes the index that QX_QN_ask_rule uses.
std::vector<const RuleRecord*> rules_of(Tag part) {
    std::vector<const RuleRecord*> out;
    for (const RuleRecord& r : rule_store().rules)
        if (r.part == part) out.push_back(&r);
    return out;
}

// Maps null to an empty string, so the argument checks treat null and "" alike.
std::string text(const char* s) {
    return s != nullptr ? s : "";
}

// Rule entries are stored in the same order rules_of returns them.
void rules_section_save(Tag part, nlohmann::json& out) {
    nlohmann::json list = nlohmann::json::array();
    for (const RuleRecord* r : rules_of(part)) {
        list.push_back({{"parent", r->parent},
                        {"name", r->name},
                        {"type", r->type},
                        {"value", r->value},
                        {"parameters", r->parameters},
                        {"child", r->child}});
    }
    // The section is written when the part has rules or is marked initialised; otherwise out is
    // left untouched and no section is saved.
    bool initialised = rule_store().initialised_parts.count(part) != 0;
    if (!list.empty() || initialised) out = {{"rules", list}, {"initialised", initialised}};
}

// Loaded rules are appended to the store without clearing what is there; a missing "initialised"
// key reads as false.
int rules_section_load(Tag part, const nlohmann::json& in) {
    if (in.is_null()) return 0;
    for (const auto& e : in.at("rules")) {
        RuleRecord r;
        r.part = part;
        r.parent = e.at("parent").get<std::string>();
        r.name = e.at("name").get<std::string>();
        r.type = e.at("type").get<std::string>();
        r.value = e.at("value").get<std::string>();
        r.parameters = e.at("parameters").get<std::vector<std::pair<std::string, std::string>>>();
        r.child = e.at("child").get<bool>();
        rule_store().rules.push_back(r);
    }
    if (in.value("initialised", false)) rule_store().initialised_parts.insert(part);
    return 0;
}

// Deleting a part drops its rules and its initialised mark; tags of other objects match nothing
// here.
void rules_on_delete(Tag tag) {
    std::erase_if(rule_store().rules, [&](const RuleRecord& r) { return r.part == tag; });
    rule_store().initialised_parts.erase(tag);
}

Registrar rules_registrar([] {
    register_delete_hook(&rules_on_delete);
    register_part_file_section({"rules", 50, &rules_section_save, &rules_section_load});
});
} // namespace

} // namespace qx

using namespace qx;

// The rule goes to the work part; a null value is stored as an empty string and the rule is not a
// child.
extern "C" int QX_QN_create_rule(const char* parent, const char* name, const char* type, const char* value) {
    QX_CHECK_FAIL("QX_QN_create_rule");
    Tag part = part_store().work_part;
    if (find_part(part) == nullptr) return QX_ERR_no_work_part;
    if (text(parent).empty() || text(name).empty() || text(type).empty()) return QX_ERR_bad_argument;
    RuleRecord r;
    r.part = part;
    r.parent = parent;
    r.name = name;
    r.type = type;
    r.value = text(value);
    rule_store().rules.push_back(r);
    note_part_modified(part);
    return 0;
}

// A parameter with an empty or null name ends the call before anything is stored, so a failed call
// adds no rule.
extern "C" int QX_QN_create_child_rule(tag_t part, const char* parent, const char* name,
                                       const char* class_name, int n, const char* const* names,
                                       const char* const* values) {
    QX_CHECK_FAIL("QX_QN_create_child_rule");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    if (text(parent).empty() || text(name).empty() || text(class_name).empty() || n < 0 ||
        (n > 0 && (names == nullptr || values == nullptr)))
        return QX_ERR_bad_argument;
    RuleRecord r;
    r.part = part;
    r.parent = parent;
    r.name = name;
    r.type = class_name;
    r.child = true;
    // The value text joins the pairs with ';': names {"a", "b"} with values {"1", null} give
    // "a=1;b=".
    for (int i = 0; i < n; ++i) {
        if (text(names[i]).empty()) return QX_ERR_bad_argument;
        r.parameters.emplace_back(names[i], text(values[i]));
        r.value += (i > 0 ? ";" : "") + std::string(names[i]) + "=" + text(values[i]);
    }
    rule_store().rules.push_back(r);
    note_part_modified(part);
    return 0;
}

// Any tag is accepted; a tag with no rules, including one that is not a part, gives 0 without
// error.
extern "C" int QX_QN_ask_num_rules(tag_t part, int* n) {
    if (n == nullptr) return QX_ERR_bad_argument;
    *n = int(rules_of(part).size());
    return 0;
}

// The index follows rules_of order; texts longer than QX_NAME_BUFSIZE are cut by bounded_copy.
extern "C" int QX_QN_ask_rule(tag_t part, int index, char name[QX_NAME_BUFSIZE], char type[QX_NAME_BUFSIZE],
                              char value[QX_NAME_BUFSIZE], int* is_child) {
    auto rules = rules_of(part);
    if (index < 0 || size_t(index) >= rules.size()) return QX_ERR_bad_index;
    const RuleRecord& r = *rules[size_t(index)];
    if (name != nullptr) bounded_copy(name, QX_NAME_BUFSIZE, r.name.c_str());
    if (type != nullptr) bounded_copy(type, QX_NAME_BUFSIZE, r.type.c_str());
    if (value != nullptr) bounded_copy(value, QX_NAME_BUFSIZE, r.value.c_str());
    if (is_child != nullptr) *is_child = r.child ? 1 : 0;
    return 0;
}

extern "C" int QX_QN_is_part_initialised(tag_t part, int* initialised) {
    if (initialised == nullptr) return QX_ERR_bad_argument;
    *initialised = rule_store().initialised_parts.count(part) ? 1 : 0;
    return 0;
}

// Marking is by set insertion, so repeated calls leave one mark.
extern "C" int TOOLING_QN_kbl_init_part(tag_t part) {
    QX_CHECK_FAIL("TOOLING_QN_kbl_init_part");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    rule_store().initialised_parts.insert(part);
    return 0;
}
