// Standard parts whose data-sheet formulas read the mold base ("<ZB_MOLDBASE>"), re-linked to the
// present mold base; the concept_part mold base made from a light template; removing a mold-base
// component.
#include "ortzcomint/moldbase.h"
#include "std_dialogs/catalog_follow.h"
#include "std_dialogs/moldbase_internal.h"

#include "core/host_helpers.h"
#include "moldbase_lookup.h"
#include "moldbase_paths.h"

#include "core/part_guard.h"
#include "core/std_attributes_internal.h"
#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/std_batch_update.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_catalog.h"
#include "ortzcomint/std_concept_design.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/assembly.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/journal_expr.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kMbToken = "<ZB_MOLDBASE>";
constexpr std::size_t kLinkExpMax = 256;

struct LinkCatalogs {
    kq_std_client_data metric{};
    kq_std_client_data english{};
    ~LinkCatalogs() {
        for (kq_std_client_data* r : {&metric, &english}) {
            zb_free_str_list(&r->catalog_names);
            zb_free_str_list(&r->catalog_specs);
            zb_free_str_list(&r->bitmaps);
        }
    }
};

// The catalog of the mold base's own parts: the standard list of the chosen type's data sheet,
// which the mold base's data sheets and Edit Components use. Parts added from it read the mold
// base too, so they are linked again with the standard catalogs of the project's unit.
void append_moldbase_parts_catalog(kq_std_client_data& record, const sheet_table* table) {
    if (table == nullptr || table->rows == nullptr) return;
    char** line = nullptr;
    if (sheet_ask_keyword_line(table, SHEET_KEY_STANDARD_LIST, &line) >= 0 && zb_str_list_count(line) >= 2 &&
        line[0][0] != '\0' && line[1][0] != '\0' && zb_str_list_find(record.catalog_names, line[0]) < 0) {
        zb_add_str_list(&record.catalog_names, line[0]);
        zb_add_str_list(&record.catalog_specs, line[1]);
    }
    zb_free_str_list(&line);
}

void release_link_table(sheet_table& t) {
    sheet_release_memo(&t);
    t = sheet_table{};
}

std::string link_cell(const sheet_table* t, int row, int col) {
    if (row < 0 || row >= t->row_count || col >= t->col_count || t->rows[row] == nullptr ||
        t->rows[row][col] == nullptr)
        return {};
    return t->rows[row][col];
}

std::string part_name_of(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    if (part == NULL_TAG || QX_PART_ask_part_name(part, name) != 0) return {};
    return name;
}

std::string simple_name_of(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    if (part == NULL_TAG || QX_PART_ask_simple_name(part, name) != 0) return {};
    return name;
}

int units_of_part(tag_t part) {
    int units = 0;
    if (part == NULL_TAG || QX_PART_ask_units(part, &units) != 0) return 0;
    return units;
}

// The quoted name that stands for the mold base in a formula.
std::string moldbase_reference(const std::string& simple) {
    char encoded[ORTZSHARE_PATH_SIZE] = "";
    if (zb_encode_part_file_name(simple.c_str(), encoded) != 0 || *encoded == '\0')
        ortz::copy_text(encoded, simple);
    if (!zb_is_in_vork()) return "\"" + std::string(encoded) + "\"";
    char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
    zb_ask_tqmgr_decode_name1(encoded, number, revision);
    char* prefix = nullptr;
    zb_ask_revision_prefix(&prefix);
    std::string text = "\"" + std::string(number) + (prefix ? prefix : "") + revision + "\"";
    zb_free_revision_prefix(prefix);
    return text;
}

std::string replace_token(std::string text, const std::string& token, const std::string& replacement) {
    if (token.empty()) return text;
    std::size_t count = 0;
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + token.size()))
        ++count;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t at = text.find(token);
        if (at == std::string::npos) break;
        text = text.substr(0, at) + replacement + text.substr(at + token.size());
    }
    return text;
}

std::string dialog_text(int dialog, const char* item) {
    char text[257] = "";
    if (ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text) != 0) return {};
    return text;
}

std::vector<std::string> list_rows(int dialog) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = "LIST_DIM";
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    std::vector<std::string> rows;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return rows;
    for (int i = 0; i < v.count && v.value.strings; ++i)
        rows.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return rows;
}

std::string before_colon(const std::string& s) {
    return s.substr(0, s.find(':'));
}

void info_dialog(const std::string& line) {
    const char* lines[] = {line.c_str()};
    QX_UI_information_dialog("Mold Base", 1, lines);
}

} // namespace

extern "C" char* kq_replace_moldbase_token(char* text, const char* token, const char* replacement) {
    if (text == nullptr || token == nullptr || replacement == nullptr) return text;
    std::string out = replace_token(text, token, replacement);
    ortz::copy_text(text, KQ_MB_EXP_TEXT_SIZE, out);
    return text;
}

extern "C" int kq_read_std_catalogs_of_unit(const char* register_spec, const char* unit_folder,
                                            kq_std_client_data* record) {
    if (register_spec == nullptr || unit_folder == nullptr || record == nullptr) return -1;
    int app = KVLSHARE_get_wizard_type();
    char sheet_path[ORTZSHARE_PATH_SIZE] = "", workbook[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec0(app, "/standard", register_spec, sheet_path) != 0) return -1;
    std::string file = register_spec;
    file = file.substr(0, file.find("::"));
    ORTZSHARE_ask_mold_fspec0(app, "/standard", file.c_str(), workbook);
    int kind = 0;
    if (QX_FILE_ask_exists(workbook, &kind) == 0 && kind == 1) {
        sheet_table table{};
        if (ORTZSHARE_read_spreadsheet(app, sheet_path, &table) == 0) {
            for (int r : ortz::moldbase_record_rows(&table)) {
                std::string name = link_cell(&table, r, 0);
                std::string spec = "/standard/" + file + "::" + link_cell(&table, r, 1);
                zb_add_str_list(&record->catalog_names, name.c_str());
                zb_add_str_list(&record->catalog_specs, spec.c_str());
            }
        }
        release_link_table(table);
    }
    char folder[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(app, (std::string("/standard/") + unit_folder).c_str(), folder) == 0)
        zb_search_subdirectory_catalog(folder, record);
    record->post_add = nullptr;
    record->pick_filter = nullptr;
    return 0;
}

extern "C" int kq_read_std_catalogs_both_units(kq_std_client_data* metric, kq_std_client_data* english) {
    if (int rc = kq_read_std_catalogs_of_unit("standard_reg.xs4::METRIC", "metric", metric); rc != 0)
        return rc;
    return kq_read_std_catalogs_of_unit("standard_reg.xs4::ENGLISH", "english", english);
}

namespace {

// The catalog of the installed mold base's own parts when the mold-base dialog has read no type:
// the standard list of the size sheet that the mold-base catalogs name beside the installed model.
void append_installed_moldbase_parts_catalog(kq_std_client_data& record) {
    tag_t moldbase = ortz::moldbase_attribute_part("ZB_MOLDBASE");
    char model[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (moldbase == NULL_TAG || QX_ATTR_ask_string(moldbase, "ZB_MOLDBASE", model, &found) != 0 || !found)
        return;
    const int app = KVLSHARE_get_wizard_type();
    LinkCatalogs moldbase_catalogs;
    if (kq_client_data_init(&moldbase_catalogs.metric) != 0 ||
        kq_moldbase_read_catalogs(&moldbase_catalogs.metric) != 0)
        return;
    std::string size_sheet;
    for (int i = 0; size_sheet.empty() && i < zb_str_list_count(moldbase_catalogs.metric.catalog_specs);
         ++i) {
        char path[ORTZSHARE_PATH_SIZE] = "";
        sheet_table types{};
        if (ORTZSHARE_ask_mold_fspec(app, moldbase_catalogs.metric.catalog_specs[i], path) != 0 ||
            ORTZSHARE_read_spreadsheet(app, path, &types) != 0) {
            release_link_table(types);
            continue;
        }
        ortz::StringList fields;
        sheet_get_field_name_list(&types, &fields.list);
        const int model_col = zb_str_list_find(fields.list, "MODEL");
        const int sheet_col = zb_str_list_find(fields.list, "CAT_DAT");
        for (int r : ortz::moldbase_record_rows(&types))
            if (model_col >= 0 && sheet_col >= 0 && link_cell(&types, r, model_col) == model) {
                size_sheet = link_cell(&types, r, sheet_col);
                break;
            }
        release_link_table(types);
    }
    char path[ORTZSHARE_PATH_SIZE] = "";
    sheet_table sizes{};
    if (!size_sheet.empty() && !ortz::moldbase_spec_climbs(size_sheet) &&
        ORTZSHARE_ask_mold_fspec(app, size_sheet.c_str(), path) == 0 &&
        ORTZSHARE_read_spreadsheet(app, path, &sizes) == 0)
        append_moldbase_parts_catalog(record, &sizes);
    release_link_table(sizes);
}

// The standard catalogs of both units and the catalog of the mold base's own parts of the project's
// unit: the one of the type the mold-base dialog has read, else the installed mold base's.
int read_link_catalogs(LinkCatalogs& catalogs) {
    if (kq_client_data_init(&catalogs.metric) != 0 || kq_client_data_init(&catalogs.english) != 0) return -1;
    if (kq_read_std_catalogs_both_units(&catalogs.metric, &catalogs.english) != 0) return -1;
    kq_std_client_data& unit = zb_ask_proj_unit() == 2 ? catalogs.english : catalogs.metric;
    sheet_table* type = kq_moldbase_ask_catalog_table();
    if (type != nullptr && type->rows != nullptr)
        append_moldbase_parts_catalog(unit, type);
    else
        append_installed_moldbase_parts_catalog(unit);
    return 0;
}

// The data sheet a placed standard part was made from: its saved catalog and part (ZB_STD_DIM)
// looked up in the catalogs of its unit and that catalog's register. The path is left empty when
// the part names none that is found; the result is the status of the last host call that failed
// on the way (0 when none did).
int placed_part_data_path(tag_t part, LinkCatalogs& catalogs, std::string& path) {
    path.clear();
    int app = KVLSHARE_get_wizard_type();
    char dim[QX_NAME_BUFSIZE] = "";
    int found = 0;
    int result = QX_ATTR_read_string_of_part_name(part_name_of(part).c_str(), "ZB_STD_DIM", dim, &found);
    if (result != 0 || !found) return result;
    std::vector<std::string> fields;
    std::string all = dim;
    for (std::size_t pos = 0; fields.size() < 3;) {
        std::size_t star = all.find('*', pos);
        fields.push_back(all.substr(pos, star == std::string::npos ? std::string::npos : star - pos));
        if (star == std::string::npos) break;
        pos = star + 1;
    }
    fields.resize(3);
    for (std::string& f : fields)
        f = f.substr(0, f.find('('));
    std::string catalog = ortz::cut(fields[0], 79), size = ortz::cut(fields[2], 119);
    kq_std_client_data& unit_catalogs = units_of_part(part) == 2 ? catalogs.english : catalogs.metric;
    int at = zb_str_list_find(unit_catalogs.catalog_names, catalog.c_str());
    if (at < 0 || at >= zb_str_list_count(unit_catalogs.catalog_specs)) return 0;
    // A catalog of a folder's catalog file is named with a blank before its register, which the
    // standard-part dialog passes over too.
    std::string spec = unit_catalogs.catalog_specs[at];
    spec.erase(0, spec.find_first_not_of(" \t"));
    char reg_path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(app, spec.c_str(), reg_path) != 0) return 0;
    sheet_table reg{};
    result = ORTZSHARE_read_spreadsheet(app, reg_path, &reg);
    if (result != 0 || reg.col_count < 3) {
        release_link_table(reg);
        return result;
    }
    // The register entry of that size: the size is stored cut at its first "(", so the entry
    // it was cut from ("Pin A (hardened)") is it. One that equals it whole comes first, then one
    // that is it cut at its "(", then, as the rule goes, the first entry that contains it.
    int row = -1;
    const std::string wanted = ortz::trim(size);
    const std::vector<int> rows = ortz::moldbase_record_rows(&reg);
    for (int pass = 0; pass < 3 && row < 0 && !wanted.empty(); ++pass)
        for (int r : rows) {
            const std::string entry = link_cell(&reg, r, 0);
            const bool match = pass == 0   ? ortz::trim(entry) == wanted
                               : pass == 1 ? ortz::trim(entry.substr(0, entry.find('('))) == wanted
                                           : entry.find(wanted) != std::string::npos;
            if (match) {
                row = r;
                break;
            }
        }
    if (row < 0) {
        release_link_table(reg);
        return 0;
    }
    std::string folder = link_cell(&reg, row, 1), file = link_cell(&reg, row, 2);
    release_link_table(reg);
    char data_path[ORTZSHARE_PATH_SIZE] = "";
    if (ortz::moldbase_spec_climbs(folder) || ortz::moldbase_spec_climbs(file) ||
        ORTZSHARE_ask_mold_fspec0(app, folder.c_str(), file.c_str(), data_path) != 0)
        return 0;
    path = data_path;
    return 0;
}

} // namespace

extern "C" int KQ_STD_UpdateExpressionsLinkedToMoldBase(int count, tag_t* parts) {
    if (parts == nullptr || count < 1) return -1;
    tag_t root = CONTEXT_ask_work_part();
    tag_t display = QX_PART_ask_display_part();
    LinkCatalogs catalogs;
    tag_t moldbase = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_MOLDBASE", &moldbase) != 0 || moldbase == NULL_TAG) return -1;
    std::string simple = simple_name_of(moldbase);
    if (simple.empty()) return -1;
    if (read_link_catalogs(catalogs) != 0) return -1;
    int app = KVLSHARE_get_wizard_type();
    int project_units = zb_ask_proj_unit();
    std::string reference = moldbase_reference(simple);

    int result = 0;
    for (int i = 0; i < count; ++i) {
        if (QX_ASSEM_is_occurrence(parts[i])) parts[i] = QX_ASSEM_ask_prototype_of_occ(parts[i]);
        tag_t part = parts[i];
        std::string data_path;
        result = placed_part_data_path(part, catalogs, data_path);
        if (data_path.empty()) continue;
        int part_units = units_of_part(part);
        sheet_table data{};
        result = ORTZSHARE_read_spreadsheet(app, data_path.c_str(), &data);
        if (result != 0) {
            release_link_table(data);
            continue;
        }
        char** names = nullptr;
        char** texts = nullptr;
        sheet_get_keyword_list(&data, SHEET_KEY_EXPRESSION, &names, &texts);
        release_link_table(data);

        bool other_units = part_units != project_units;
        if (other_units)
            PART_set_displayed_part(part);
        else
            ASSY_set_work_part(part);
        std::string factor;
        if (project_units == 1 && part_units == 2) factor = "(1/25.4)*";
        if (project_units == 2 && part_units == 1) factor = "25.4*";
        tag_t work = CONTEXT_ask_work_part();
        for (int k = 0; names && names[k]; ++k) {
            std::string text = texts && texts[k] ? texts[k] : "";
            if (text.find(kMbToken) == std::string::npos) continue;
            // The factor goes in front of every reference to the mold base, so each term is scaled.
            std::string linked = ortz::cut(replace_token(text, kMbToken, factor + reference),
                                           factor.empty() ? kLinkExpMax : KQ_MB_EXP_TEXT_SIZE - 1);
            tag_t exp = NULL_TAG;
            if (QX_EXP_ask_tag_of_name(work, names[k], &exp) != 0 || exp == NULL_TAG) continue;
            try {
                qx::ExpressionCollection(work).find(names[k]).set_right_side(linked);
                result = QX_MODL_update();
            } catch (const qx::HostError& e) {
                ORTZSHARE_printf("Cannot link %s to the mold base: error %d\n", names[k], e.Code());
                result = e.Code();
            }
        }
        zb_free_str_list(&names);
        zb_free_str_list(&texts);
        if (other_units && display != NULL_TAG) PART_set_displayed_part(display);
        if (root != NULL_TAG) ASSY_set_work_part(root);
    }
    return result;
}

std::vector<std::string> ortz::catalog_texts_follow(const std::vector<tag_t>& parts) {
    std::vector<std::string> not_followed;
    if (parts.empty()) return not_followed;
    LinkCatalogs catalogs;
    const bool read = read_link_catalogs(catalogs) == 0;
    std::vector<tag_t> done;
    for (tag_t part : parts) {
        if (QX_ASSEM_is_occurrence(part)) part = QX_ASSEM_ask_prototype_of_occ(part);
        if (part == NULL_TAG || std::find(done.begin(), done.end(), part) != done.end()) continue;
        done.push_back(part);
        std::string path, why;
        if (!read || placed_part_data_path(part, catalogs, path) != 0 || path.empty()) {
            why = "its catalog's data sheet is not found";
        } else {
            sheet_table data{};
            why = ortz::read_part_data_sheet(path.c_str(), &data);
            if (why.empty()) why = ortz::follow_catalog_text(&data, part);
            release_link_table(data);
        }
        if (!why.empty()) not_followed.push_back(ortz::part_simple_stem(part) + ": " + why);
    }
    return not_followed;
}

namespace {

// A standard part placed from a catalog (it keeps its choices) whose sizes read another part.
bool driven_standard_part(tag_t part) {
    int type = 0;
    if (part == NULL_TAG || QX_ATTR_find_attribute(part, QX_ATTR_string, "ZB_STD_OPT_DIM", &type) != 0 ||
        type == 0)
        return false;
    int n = 0;
    tag_t* exps = nullptr;
    bool driven = false;
    if (QX_EXP_ask_part_expressions(part, &n, &exps) != 0) return false;
    for (int i = 0; i < n && !driven; ++i) {
        char* rhs = nullptr;
        if (QX_EXP_ask_right_side(exps[i], &rhs) == 0 && rhs != nullptr)
            driven = std::strstr(rhs, "::") != nullptr;
        QX_free(rhs);
    }
    QX_free(exps);
    return driven;
}

} // namespace

std::vector<std::string> ortz::driven_catalog_texts_follow() {
    std::vector<tag_t> driven;
    for (int i = 0, count = QX_PART_ask_num_parts(); i < count; ++i)
        if (tag_t part = QX_PART_ask_nth_part(i); driven_standard_part(part)) driven.push_back(part);
    return catalog_texts_follow(driven);
}

extern "C" int kq_moldbase_remove(const char* part_name) {
    tag_t part = NULL_TAG;
    if (part_name == nullptr || PART_ask_part_of_filename(part_name, &part) != 0 || part == NULL_TAG)
        return -1;
    tag_t context = QX_PART_ask_display_part();
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(context, part);
    if (occ == NULL_TAG) return -1;
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occ);
    tag_t parent = instance != NULL_TAG ? QX_ASSEM_ask_parent_of_instance(instance) : NULL_TAG;
    if (parent == NULL_TAG || ASSY_set_work_part(parent) != 0) return -1;
    if (QX_ASSEM_remove_instance(instance) != 0) return -1;
    return QX_PART_close(part, 1) == 0 ? 0 : -1;
}

extern "C" int kq_moldbase_read_type_record(const char* sheet_spec, const char* type, char*** names,
                                            char*** values) {
    if (sheet_spec == nullptr || type == nullptr || names == nullptr || values == nullptr) return -1;
    sheet_table t{};
    int rc = ORTZSHARE_read_spreadsheet(TOOLING_get_wizard_type(), sheet_spec, &t);
    if (rc != 0) {
        release_link_table(t);
        return rc;
    }
    zb_free_str_list(names);
    zb_free_str_list(values);
    char** fields = nullptr;
    sheet_get_field_name_list(&t, &fields);
    // The record whose TYPE cell is the type, compared as text (never read as search language).
    int type_col = zb_str_list_find(fields, "TYPE");
    for (int r : ortz::moldbase_record_rows(&t))
        if (type_col >= 0 && t.current_record < 0 && link_cell(&t, r, type_col) == type) t.current_record = r;
    if (t.current_record >= 0) {
        for (int c = 0; fields && fields[c]; ++c) {
            zb_add_str_list(names, fields[c]);
            zb_add_str_list(values, link_cell(&t, t.current_record, c).c_str());
        }
    }
    zb_free_str_list(&fields);
    release_link_table(t);
    return 0;
}

extern "C" void kq_moldbase_update_changed_expressions(tag_t part, char** names, char** values) {
    std::vector<std::string> n, v;
    for (int i = 0; names && values && names[i] && values[i]; ++i) {
        std::string name = names[i], value = values[i];
        if (name == "TYPE" || name == value) continue;
        tag_t exp = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(part, name.c_str(), &exp) != 0 || exp == NULL_TAG) continue;
        char* rhs = nullptr;
        bool same = QX_EXP_ask_right_side(exp, &rhs) == 0 && rhs != nullptr && value == rhs;
        QX_free(rhs);
        if (same) continue;
        n.push_back(name);
        v.push_back(value);
    }
    if (n.empty()) return;
    tag_t work = CONTEXT_ask_work_part();
    if (work != part) ASSY_set_work_part(part);
    const int rc = zb_update_expression(n, v);
    if (work != NULL_TAG && work != part) ASSY_set_work_part(work);
    if (rc != 0) {
        const std::string text =
            std::string(QX_MSG_translate("Failed to update the concept_part mold base")) + ": " +
            ortz::fail_text(rc);
        uc1601(text.c_str(), 1);
    }
}

namespace {

// What one Apply of the concept road works with: the dialog's choices, and the concept record of
// the TYPE item's text once it is read (freed on every way out).
struct ConceptRun {
    int dialog = 0;
    int app = 0;
    bool managed = false;
    char template_path[QX_FSPEC_BUFSIZE] = "";
    std::string model, type_text, map_path;
    char** record_names = nullptr;
    char** record_values = nullptr;
    ConceptRun() = default;
    ConceptRun(const ConceptRun&) = delete;
    ConceptRun& operator=(const ConceptRun&) = delete;
    ~ConceptRun() {
        zb_free_str_list(&record_names);
        zb_free_str_list(&record_values);
    }
    void read_type_record() {
        if (!map_path.empty())
            kq_moldbase_read_type_record(map_path.c_str(), type_text.c_str(), &record_names, &record_values);
    }
};

void close_loaded_part(const char* file) {
    tag_t loaded = NULL_TAG;
    if (*file && PART_ask_part_of_filename(file, &loaded) == 0 && loaded != NULL_TAG)
        QX_PART_close(loaded, 1);
}

// The template copied into the project (cloned under the manager, renamed otherwise); a copy that
// got loaded before the install failed is closed again.
bool install_concept_template(const ConceptRun& run, char (&installed)[ORTZSHARE_PATH_SIZE]) {
    if (ORTZSHARE_UI_install_assembly(run.app,
                                      run.managed ? ORTZSHARE_INSTALL_CLONE : ORTZSHARE_INSTALL_RENAME,
                                      run.template_path, "", "", 0, 1, installed) == 0)
        return true;
    close_loaded_part(installed);
    return false;
}

// The installed file added to the parent as the component "MOLD BASE" at the identity placement,
// under the tool's assembly options. The component's part, or NULL_TAG (the new part closed).
tag_t add_concept_component(tag_t parent, const char* installed, tag_t& instance) {
    tag_t part = ortz::add_moldbase_component(parent, installed, &instance);
    if (part == NULL_TAG) close_loaded_part(installed);
    return part;
}

// The clone names the naming service gives the new part (host memory, freed on every way out).
struct ConceptNames {
    char *new_name = nullptr, *number = nullptr, *item_type = nullptr;
    char** children = nullptr;
    ConceptNames() = default;
    ConceptNames(const ConceptNames&) = delete;
    ConceptNames& operator=(const ConceptNames&) = delete;
    ~ConceptNames() {
        QX_free(new_name);
        QX_free(number);
        QX_free(item_type);
        zb_free_str_list(&children);
    }
};

// The origin attributes of the new concept part: its model, data sheets, source and new names, and
// each child's clone names.
void write_concept_origin(const ConceptRun& run, tag_t part, const char* model_path,
                          const ConceptNames& names) {
    QX_ATTR_assign_string(part, "CONCEPT_MOLDBASE", "1");
    QX_ATTR_assign_string(part, "ZB_MOLDBASE", run.model.c_str());
    QX_ATTR_assign_string(part, "TEMPLATE_PART_FILE", run.model.c_str());
    QX_ATTR_assign_string(part, "TEMPLATE_DATA_FILE", kq_moldbase_ask_type_data_sheet());
    QX_ATTR_assign_string(part, "REGISTER_DATA_FILE", kq_moldbase_ask_register_spec());
    {
        char folder[QX_FILE_SPEC_BUFSIZE] = "", file[QX_FILE_SPEC_BUFSIZE] = "";
        QX_FILE_split_spec(model_path, QX_FILE_TYPE_PART, folder, file);
        std::string original = file;
        std::size_t dot = original.rfind('.');
        if (dot != std::string::npos) original.resize(dot);
        QX_ATTR_assign_string(part, "ORIGINAL_NAME", original.c_str());
    }
    if (names.new_name && *names.new_name) QX_ATTR_assign_string(part, "CURRENT_NAME", names.new_name);
    if (run.managed) {
        if (names.number && *names.number) QX_ATTR_assign_string(part, "PART_NUMBER", names.number);
        QX_ATTR_assign_string(part, "ITEM_TYPE", names.item_type ? names.item_type : "");
    }
    // The clone names come per child part: its source name and new name, and under the manager
    // its part number and item type too.
    const char* const child_titles[] = {"CHILD_ORIGINAL_NAME", "CHILD_CURRENT_NAME",
                                        "CHILD_CURRENT_PART_NUMBER", "CHILD_CURRENT_ITEM_TYPE"};
    const int per_child = run.managed ? 4 : 2;
    const int listed = zb_str_list_count(names.children);
    for (int n = 0; (n + 1) * per_child <= listed; ++n)
        for (int k = 0; k < per_child; ++k) {
            char title[64];
            std::snprintf(title, sizeof title, "%s%d", child_titles[k], n);
            QX_ATTR_assign_string(part, title, names.children[n * per_child + k]);
        }
}

// The clone naming of the model for the new part, then its origin attributes (the part made the
// work part). false when the naming fails: the component is removed and the part closed.
bool name_concept_part(const ConceptRun& run, tag_t parent, tag_t instance, tag_t part) {
    char model_path[ORTZSHARE_PATH_SIZE] = "";
    ORTZSHARE_ask_mold_fspec(run.app, run.model.c_str(), model_path);
    int rename = 0;
    ORTZSHARE_UI_ask_item_int(run.dialog, "RENAME", &rename);
    ConceptNames names;
#ifdef ORTZ_LEGACY_BUILD
    (void)rename;
    int named = -1; // the older build has no clone naming (and no mold-base command)
#else
    int named =
        KQ_STD_ReadStandardPartNames(run.app, run.managed ? 0 : 2, model_path, "", "", rename, 1,
                                     &names.new_name, &names.number, &names.item_type, &names.children);
#endif
    if (named != 0) {
        ASSY_set_work_part(parent);
        QX_ASSEM_remove_instance(instance);
        QX_PART_close(part, 1);
        return false;
    }
    ASSY_set_work_part(part);
    write_concept_origin(run, part, model_path, names);
    return true;
}

// A new concept mold base: the template installed as a component of the project top part (shown
// and made the work part) or, without one, of the remembered work part. Its part, or NULL_TAG
// when a step failed (what was added is taken away again).
tag_t add_new_concept(ConceptRun& run, tag_t remembered) {
    if (QX_PART_is_loaded(run.template_path)) {
        char text[QX_FSPEC_BUFSIZE + 32];
        std::snprintf(text, sizeof text, "%s is loaded.", run.template_path);
        info_dialog(text);
        return NULL_TAG;
    }
    tag_t parent = remembered;
    tag_t top = NULL_TAG;
    if (TOOLING_ask_attribute_part("ZB_TOP", &top) == 0 && top != NULL_TAG) {
        PART_set_displayed_part(top);
        ASSY_set_work_part(top);
        parent = top;
    }
    if (parent == NULL_TAG) return NULL_TAG;
    char installed[ORTZSHARE_PATH_SIZE] = "";
    if (!install_concept_template(run, installed)) return NULL_TAG;
    tag_t instance = NULL_TAG;
    tag_t part = add_concept_component(parent, installed, instance);
    if (part == NULL_TAG || !name_concept_part(run, parent, instance, part)) return NULL_TAG;
    run.read_type_record();
    return part;
}

// A concept mold base of another model is removed after the question (nothing new in that run:
// false); one of the chosen model is made the work part and its concept record read again when its
// type changed (true).
bool reuse_concept(ConceptRun& run, tag_t concept_part, const char* moldbase_value, int& result) {
    if (run.model != moldbase_value) {
        const char* lines[] = {"Confirming to remove current mold base and add a new one:"};
        QX_UI_message_buttons_t buttons{{"&Yes", "&No", nullptr}, {1, 2, 0}};
        int answer = 0;
        QX_UI_message_dialog("Mold Base", QX_UI_MESSAGE_INFORMATION, 1, lines, &buttons, &answer);
        result = 0;
        if (answer == 1 && kq_moldbase_remove(part_name_of(concept_part).c_str()) != 0) {
            info_dialog("Cannot remove previous mold base.");
            result = -1;
        }
        return false;
    }
    ASSY_set_work_part(concept_part);
    char classification[QX_NAME_BUFSIZE] = "";
    int present = 0;
    QX_ATTR_ask_string(concept_part, "STANDARD_CLASSIFICATION", classification, &present);
    if (run.type_text != classification) run.read_type_record();
    return true;
}

// The dimension rows as expressions of the concept part (those it lacks are created), the batch
// update with the dimension list, then the concept record's changed values. A host error caught in
// the update is the answer.
int update_concept_expressions(const ConceptRun& run, tag_t target, const std::vector<std::string>& rows) {
    int result = 0;
    std::vector<std::string> names, values;
    zb_ask_dim(run.dialog, names, values);
    for (std::string& v : values)
        v = before_colon(v);
    for (std::size_t n = 0; n < rows.size() && n < names.size(); ++n) {
        std::string row = before_colon(rows[n]);
        tag_t exp = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(target, names[n].c_str(), &exp) == 0 && exp != NULL_TAG) continue;
        std::string name, value;
        if (zb_split_exp(row, name, value) != 0) continue;
        tag_t created = NULL_TAG;
        QX_EXP_create_in_part(target, (ortz::trim(name) + "=" + ortz::trim(value)).c_str(), &created);
    }
    ASSY_set_work_part(target);
    // A size the host refuses is told with what it said: the part would keep its old size under
    // a title that names the new one.
    if (int rc = zb_update_expression(names, values); rc != 0) {
        const std::string text =
            std::string(QX_MSG_translate("The concept mold base keeps its sizes: the host refused them")) +
            " (" + ortz::fail_text(rc) + ").";
        uc1601(text.c_str(), 1);
        return KQ_MB_SIZE_REFUSED;
    }
    if (run.record_names != nullptr)
        kq_moldbase_update_changed_expressions(target, run.record_names, run.record_values);
    return result;
}

// The dialog's choices on the concept part, and saved for the next run.
void write_concept_choices(const ConceptRun& run, tag_t target, const std::vector<std::string>& rows) {
    ASSY_set_work_part(target);
    QX_ATTR_assign_string(target, "STANDARD_CATALOG", dialog_text(run.dialog, "CATALOG").c_str());
    QX_ATTR_assign_string(target, "STANDARD_CLASSIFICATION", run.type_text.c_str());
    QX_ATTR_assign_string(target, "STANDARD_TITLE", dialog_text(run.dialog, "PARTLIST").c_str());
    for (std::size_t n = 0; n < rows.size(); ++n) {
        char title[64];
        std::snprintf(title, sizeof title, "%s%d", "EXPNAME", static_cast<int>(n));
        QX_ATTR_assign_string(target, title, ortz::cut(rows[n], 132).c_str());
    }
    kq_moldbase_save_choices(run.dialog);
}

} // namespace

extern "C" int kq_moldbase_add_concept(int dialog) {
    ConceptRun run;
    run.dialog = dialog;
    run.app = TOOLING_get_wizard_type();
    // Whatever way this ends, the displayed and the work part of the start come back; only a
    // concept mold base made or changed leaves the project top shown.
    ortz::PartGuard context{ortz::PartGuard::both, ortz::PartGuard::skip_gone};
    tag_t remembered = context.work_part();
    run.managed = zb_is_in_vork() != 0;
    const char* template_file = zb_ask_proj_unit() == 1 ? "moldbase_mm.prt" : "moldbase_in.prt";
    int found = 0;
    if (TOOLING_ask_data_file(run.app, "/templates", template_file, run.template_path, &found) != 0 || !found)
        return -1;

    tag_t moldbase = NULL_TAG, concept_part = NULL_TAG;
    char moldbase_value[QX_NAME_BUFSIZE] = "";
    if (TOOLING_ask_attribute_part("ZB_MOLDBASE", &moldbase) == 0 && moldbase != NULL_TAG) {
        int present = 0;
        QX_ATTR_ask_string(moldbase, "ZB_MOLDBASE", moldbase_value, &present);
    }
    TOOLING_ask_attribute_part("CONCEPT_MOLDBASE", &concept_part);
    run.model = kq_moldbase_ask_model();
    run.type_text = dialog_text(dialog, "TYPE");
    {
        char path[ORTZSHARE_PATH_SIZE] = "";
        if (!ortz::moldbase_spec_climbs(kq_moldbase_ask_map_file()) &&
            ORTZSHARE_ask_mold_fspec(run.app, kq_moldbase_ask_map_file(), path) == 0)
            run.map_path = path;
    }

    if (concept_part == NULL_TAG && moldbase != NULL_TAG) return 0;
    ++ortz::moldbase_changes_made();
    tag_t target = NULL_TAG;
    if (concept_part == NULL_TAG) {
        target = add_new_concept(run, remembered);
        if (target == NULL_TAG) return -1;
    } else {
        int result = 0;
        if (!reuse_concept(run, concept_part, moldbase_value, result)) return result;
        target = concept_part;
    }

    std::vector<std::string> rows = list_rows(dialog);
    int result = update_concept_expressions(run, target, rows);
    // Refused sizes leave the part's title and choices as they were.
    if (result != KQ_MB_SIZE_REFUSED) write_concept_choices(run, target, rows);
    // The work part of the start comes back, or the project top when that part is gone.
    context.keep_displayed();
    if (remembered == NULL_TAG || QX_OBJ_ask_status(remembered) != QX_OBJ_ALIVE) {
        tag_t top = NULL_TAG;
        TOOLING_ask_attribute_part("ZB_TOP", &top);
        if (top != NULL_TAG) ASSY_set_work_part(top);
    }
    return result;
}
