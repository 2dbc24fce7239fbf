// Concept-design services of the tooling library, and the tooling library's project settings.
#include "qx/concept.h"

#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/attributes.h"
#include "qx/memory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

namespace qx {
namespace {

// Session settings of concept design and the project: kept across undo.
struct ConceptSettings {
    // Toggled only through QX_TOOLING_CD_set_environment_active.
    bool active = false;
    // True only when a non-empty entry was set; entry and title are each held to QX_NAME_BUFSIZE -
    // 1 characters.
    bool has_entry = false;
    std::string entry, title;
    std::vector<Tag> points;
    std::map<std::string, std::string> symbols; // normalized data sheet -> symbol name
    // Counts calls to TOOLING_CD_show_symbols; nothing here resets it.
    int symbols_shown = 0;
    bool new_style_template = false;
    std::string default_task;
};
// Registered with keep_across_undo below, so undo does not roll these settings back.
ConceptSettings& settings() {
    return state<ConceptSettings>();
}

// The point tag, a 3×3 matrix that defaults to identity, the symbol name, and name/value
// expressions kept in order of first insertion.
struct SymbolRecord {
    Tag point = kNullTag;
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::string name;
    std::vector<std::pair<std::string, std::string>> expressions;
};
// Keyed by the tag of the symbol object. Unlike ConceptSettings, it is not registered with
// keep_across_undo here.
struct SymbolStore {
    std::map<Tag, SymbolRecord> symbols;
};
SymbolStore& symbols() {
    return state<SymbolStore>();
}

// A record counts only while its tag is still alive.
SymbolRecord* find_symbol(Tag tag) {
    auto it = symbols().symbols.find(tag);
    return it == symbols().symbols.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

void concept_on_delete(Tag tag) {
    symbols().symbols.erase(tag);
}

// Only symbols with a file id are written. The point is saved by its file id, and the matrix as
// nine numbers.
void concept_section_save(Tag part, nlohmann::json& out) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& [tag, s] : symbols().symbols) {
        if (file_id_of(tag) == 0) continue;
        (void)part;
        list.push_back({{"id", file_id_of(tag)},
                        {"point", file_id_of(s.point)},
                        {"matrix", s.matrix},
                        {"name", s.name},
                        {"expressions", s.expressions}});
    }
    if (!list.empty()) out = list;
}

// Every id must resolve to a live concept symbol object, or the load fails with
// QX_ERR_bad_part_file. Records read before that point stay.
int concept_section_load(Tag, const nlohmann::json& in) {
    if (in.is_null()) return 0;
    for (const auto& e : in) {
        Tag tag = tag_of_file_id(file_u32(e.at("id")));
        const ObjectHeader* h = alive_object(tag);
        if (h == nullptr || h->type != QX_concept_symbol_type) return QX_ERR_bad_part_file;
        SymbolRecord s;
        s.point = tag_of_file_id(file_u32(e.at("point")));
        s.matrix = e.at("matrix").get<std::array<double, 9>>();
        s.name = e.at("name").get<std::string>();
        s.expressions = e.at("expressions").get<std::vector<std::pair<std::string, std::string>>>();
        symbols().symbols[tag] = std::move(s);
    }
    return 0;
}

Registrar concept_registrar([] {
    keep_across_undo<ConceptSettings>();
    register_delete_hook(&concept_on_delete);
    register_part_file_section({"concept_symbols", 46, &concept_section_save, &concept_section_load});
});

// Reads a null-terminated array of C strings; a null array yields an empty list.
std::vector<std::string> list_of(char** list) {
    std::vector<std::string> out;
    for (char** p = list; p != nullptr && *p != nullptr; ++p)
        out.emplace_back(*p);
    return out;
}

// Fixed-size fields may lack a terminator, so strnlen stops at the field's size.
std::string field(const char* text, size_t size) {
    return std::string(text, strnlen(text, size));
}

} // namespace
} // namespace qx

using namespace qx;

extern "C" int TOOLING_CD_ask_entry_record(int* present, TOOLING_CD_entry_record_t* record) {
    QX_CHECK_FAIL("TOOLING_CD_ask_entry_record");
    if (present == nullptr || record == nullptr) return QX_ERR_bad_argument;
    *record = TOOLING_CD_entry_record_t{};
    const ConceptSettings& s = settings();
    *present = s.has_entry ? 1 : 0;
    if (s.has_entry) {
        bounded_copy(record->entry, sizeof record->entry, s.entry.c_str());
        bounded_copy(record->title, sizeof record->title, s.title.c_str());
    }
    return 0;
}

// A null or empty entry clears both entry and title; otherwise both are cut to QX_NAME_BUFSIZE - 1
// characters.
extern "C" int QX_TOOLING_CD_set_entry_record(const char* entry, const char* title) {
    ConceptSettings& s = settings();
    s.has_entry = entry != nullptr && *entry != '\0';
    s.entry = s.has_entry ? std::string(entry).substr(0, QX_NAME_BUFSIZE - 1) : "";
    s.title = s.has_entry && title != nullptr ? std::string(title).substr(0, QX_NAME_BUFSIZE - 1) : "";
    return 0;
}

extern "C" int TOOLING_CD_is_environment_active(int* active) {
    QX_CHECK_FAIL("TOOLING_CD_is_environment_active");
    if (active == nullptr) return QX_ERR_bad_argument;
    *active = settings().active ? 1 : 0;
    return 0;
}

extern "C" int QX_TOOLING_CD_set_environment_active(int active) {
    settings().active = active != 0;
    return 0;
}

// Only points still alive are returned, in stored order. Dead ones stay in the settings but are
// left out.
extern "C" int TOOLING_CD_ask_points(int* n, tag_t** points) {
    QX_CHECK_FAIL("TOOLING_CD_ask_points");
    if (n == nullptr || points == nullptr) return QX_ERR_bad_argument;
    *n = 0;
    *points = nullptr;
    std::vector<Tag> alive;
    for (Tag p : settings().points)
        if (alive_object(p) != nullptr) alive.push_back(p);
    if (alive.empty()) return 0;
    *points = static_cast<tag_t*>(host_alloc(alive.size() * sizeof(tag_t), QX_MEM_BLOCK));
    for (size_t i = 0; i < alive.size(); ++i)
        (*points)[i] = alive[i];
    *n = int(alive.size());
    return 0;
}

// Replaces the whole list. n of 0 with a null array clears it.
extern "C" int QX_TOOLING_CD_set_points(int n, const tag_t* points) {
    if (n < 0 || (n > 0 && points == nullptr)) return QX_ERR_bad_argument;
    settings().points.assign(points, points + n);
    return 0;
}

// The data sheet is looked up by its normalized_name, so it matches the key written by
// QX_TOOLING_CD_register_symbol.
extern "C" int TOOLING_CD_ask_symbol_name(const char* data_sheet, char name[QX_NAME_BUFSIZE], int* found) {
    QX_CHECK_FAIL("TOOLING_CD_ask_symbol_name");
    if (data_sheet == nullptr || name == nullptr || found == nullptr) return QX_ERR_bad_argument;
    name[0] = '\0';
    *found = 0;
    auto& map = settings().symbols;
    auto it = map.find(normalized_name(data_sheet));
    if (it == map.end()) return 0;
    bounded_copy(name, QX_NAME_BUFSIZE, it->second.c_str());
    *found = 1;
    return 0;
}

extern "C" int QX_TOOLING_CD_register_symbol(const char* data_sheet, const char* symbol_name) {
    if (data_sheet == nullptr || symbol_name == nullptr || *symbol_name == '\0') return QX_ERR_bad_argument;
    // A second registration whose data sheet normalizes to the same name replaces the symbol name.
    settings().symbols[normalized_name(data_sheet)] = symbol_name;
    return 0;
}

// The symbol name must equal some registered symbol name, matched against the values and not the
// data sheets. Otherwise the call returns 0 with *symbol left NULL_TAG. The new object is created
// in the point's part.
extern "C" int TOOLING_CD_insert_symbol(tag_t point, const double matrix[9], const char* symbol_name,
                                        tag_t* symbol) {
    QX_CHECK_FAIL("TOOLING_CD_insert_symbol");
    if (symbol == nullptr || matrix == nullptr) return QX_ERR_bad_argument;
    *symbol = NULL_TAG;
    const ObjectHeader* p = alive_object(point);
    if (p == nullptr) return QX_ERR_invalid_tag;
    bool known = false;
    if (symbol_name != nullptr)
        for (auto& [sheet, name] : settings().symbols)
            known = known || name == symbol_name;
    if (!known) return 0;
    Tag part = p->part;
    ObjectHeader& h = new_object(QX_concept_symbol_type, 0, part, symbol_name);
    SymbolRecord& s = symbols().symbols[h.tag];
    s.point = point;
    std::copy(matrix, matrix + 9, s.matrix.begin());
    s.name = symbol_name;
    note_part_modified(part);
    *symbol = h.tag;
    return 0;
}

extern "C" int TOOLING_CD_is_symbol(tag_t object, int* is_symbol) {
    QX_CHECK_FAIL("TOOLING_CD_is_symbol");
    if (is_symbol == nullptr) return QX_ERR_bad_argument;
    *is_symbol = find_symbol(object) != nullptr ? 1 : 0;
    return 0;
}

extern "C" int TOOLING_CD_ask_symbol(tag_t symbol, tag_t* point, double matrix[9],
                                     char name[QX_NAME_BUFSIZE]) {
    QX_CHECK_FAIL("TOOLING_CD_ask_symbol");
    const SymbolRecord* s = find_symbol(symbol);
    if (s == nullptr) return QX_ERR_invalid_tag;
    if (point != nullptr) *point = s->point;
    if (matrix != nullptr) std::copy(s->matrix.begin(), s->matrix.end(), matrix);
    if (name != nullptr) bounded_copy(name, QX_NAME_BUFSIZE, s->name.c_str());
    return 0;
}

extern "C" int TOOLING_CD_show_symbols(void) {
    QX_CHECK_FAIL("TOOLING_CD_show_symbols");
    ++settings().symbols_shown;
    return 0;
}

extern "C" int TOOLING_CD_ask_symbols_shown(int* count) {
    if (count == nullptr) return QX_ERR_bad_argument;
    *count = settings().symbols_shown;
    return 0;
}

// Each row is split at its first '=': "L=a=b" gives name L and value "a=b". Rows without '=' or
// starting with it are skipped. A known name is updated in place, so "D=10" then "D=12" leaves one
// D=12. The part is marked modified even when no row applied.
extern "C" int TOOLING_CD_update_symbol_expressions(tag_t symbol, const TOOLING_std_part_info_t* info) {
    QX_CHECK_FAIL("TOOLING_CD_update_symbol_expressions");
    if (info == nullptr) return QX_ERR_bad_argument;
    SymbolRecord* s = find_symbol(symbol);
    if (s == nullptr) return QX_ERR_invalid_tag;
    for (const std::string& row : list_of(info->dimension_list)) {
        size_t eq = row.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string name = row.substr(0, eq), value = row.substr(eq + 1);
        auto it = std::find_if(s->expressions.begin(), s->expressions.end(),
                               [&](const auto& e) { return e.first == name; });
        if (it != s->expressions.end())
            it->second = value;
        else
            s->expressions.emplace_back(name, value);
    }
    note_part_modified(find_object(symbol)->part);
    return 0;
}

// Rows come back as "name=value" in stored order.
extern "C" int TOOLING_CD_ask_symbol_expressions(tag_t symbol, int* n, char*** rows) {
    QX_CHECK_FAIL("TOOLING_CD_ask_symbol_expressions");
    if (n == nullptr || rows == nullptr) return QX_ERR_bad_argument;
    *n = 0;
    *rows = nullptr;
    const SymbolRecord* s = find_symbol(symbol);
    if (s == nullptr) return QX_ERR_invalid_tag;
    std::vector<std::string> texts;
    for (const auto& [name, value] : s->expressions)
        texts.push_back(name + "=" + value);
    std::vector<const char*> ptrs;
    for (const auto& t : texts)
        ptrs.push_back(t.c_str());
    *rows = host_string_array(ptrs.data(), int(ptrs.size()));
    *n = int(ptrs.size());
    return 0;
}

// Collects every write first from the info pairs, then the option pairs, then the clone names. All
// sizes are checked before anything is assigned, so an oversized title or value changes nothing.
// Without pdm, PART_NUMBER and ITEM_TYPE pairs are skipped.
extern "C" int TOOLING_CD_assign_info_attributes(tag_t object, const TOOLING_std_part_info_t* info, int pdm) {
    QX_CHECK_FAIL("TOOLING_CD_assign_info_attributes");
    if (info == nullptr) return QX_ERR_bad_argument;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    std::vector<std::pair<std::string, std::string>> writes;
    for (int i = 0; i < TOOLING_STD_PART_INFO_PAIRS; ++i) {
        std::string name = field(info->names[i], QX_NAME_BUFSIZE);
        if (name.empty()) continue;
        if (!pdm && (name == "PART_NUMBER" || name == "ITEM_TYPE")) continue;
        writes.emplace_back(name, field(info->values[i], QX_FSPEC_BUFSIZE));
    }
    std::vector<std::string> options = list_of(info->option_list);
    // Options are taken as name/value pairs; a trailing odd string is ignored and an empty name is
    // skipped.
    for (size_t i = 0; i + 1 < options.size(); i += 2)
        if (!options[i].empty()) writes.emplace_back(options[i], options[i + 1]);
    std::vector<std::string> clones = list_of(info->clone_names);
    const size_t stride = pdm ? 4 : 2;
    static const char* titles[] = {"CHILD_ORIGINAL_NAME", "CHILD_CURRENT_NAME", "CHILD_CURRENT_PART_NUMBER",
                                   "CHILD_CURRENT_ITEM_TYPE"};
    // Each child takes stride strings. Without pdm, 5 clone names give children 0 and 1
    // (CHILD_ORIGINAL_NAME0, CHILD_CURRENT_NAME0, …), and the fifth string is ignored.
    for (size_t child = 0; (child + 1) * stride <= clones.size(); ++child)
        for (size_t k = 0; k < stride; ++k)
            writes.emplace_back(titles[k] + std::to_string(child), clones[child * stride + k]);
    for (const auto& [title, value] : writes)
        if (value.size() >= QX_NAME_BUFSIZE || title.size() >= QX_NAME_BUFSIZE) return QX_ERR_bad_argument;
    for (const auto& [title, value] : writes)
        if (int rc = QX_ATTR_assign_string(object, title.c_str(), value.c_str())) return rc;
    return 0;
}

extern "C" int TOOLING_is_new_style_template(int* is_new) {
    QX_CHECK_FAIL("TOOLING_is_new_style_template");
    if (is_new == nullptr) return QX_ERR_bad_argument;
    *is_new = settings().new_style_template ? 1 : 0;
    return 0;
}

extern "C" int QX_TOOLING_set_new_style_template(int is_new) {
    settings().new_style_template = is_new != 0;
    return 0;
}

// The stored text is always copied, an empty one included; has is 1 only when it is non-empty.
extern "C" int TOOLING_WF_ask_concurrent_default_task(char part_name[QX_FSPEC_BUFSIZE], int* has) {
    QX_CHECK_FAIL("TOOLING_WF_ask_concurrent_default_task");
    if (part_name == nullptr || has == nullptr) return QX_ERR_bad_argument;
    bounded_copy(part_name, QX_FSPEC_BUFSIZE, settings().default_task.c_str());
    *has = settings().default_task.empty() ? 0 : 1;
    return 0;
}

// A null part name clears the default task.
extern "C" int QX_TOOLING_WF_set_concurrent_default_task(const char* part_name) {
    settings().default_task = part_name != nullptr ? part_name : "";
    return 0;
}
