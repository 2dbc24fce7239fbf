// The batch expression update of the work part: sorting the pairs, the batch itself, the
// deferred updates of other parts, the tap drill lookup and the model update.
#include "ortzcomint/std_batch_update.h"

#include "core/host_helpers.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "engine_update_common.h"
#include "ortzcomint/die_variants.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/datafile.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/sheet.h"
#include "part_lookup.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/journal_expr.h"
#include "qx/memory.h"
#include "qx/undo.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

using namespace ortz::engine;

constexpr std::size_t kNameMax = 100;
constexpr std::size_t kValueMax = 1024;
constexpr std::size_t kThreadSheetMax = 49;
constexpr const char* kThreadFile = "thread_standard_dat.xls";

// The value reduced by the "Hide" forms and the list rule; empty when the pair is not applied.
std::string reduce_value(const std::string& value) {
    std::string v = value;
    if (v.rfind("Hide", 0) == 0) {
        std::string rest = v.substr(4);
        if (trim(rest).empty()) return "";
        std::size_t eq = rest.find('=');
        v = eq != std::string::npos ? rest.substr(eq + 1) : trim(rest);
    }
    int type = sheet_field_type(v.c_str());
    if (type == SHEET_TYPE_NUMBER_LIST || type == SHEET_TYPE_TEXT_LIST) v = first_comma_element(v);
    return v;
}

// The part text of an inter-part target: quotes around it dropped; in managed mode reduced to
// the part number (everything up to the last revision prefix dropped) and encoded.
std::string target_part_name(const std::string& text) {
    std::size_t start = text.find_first_not_of('"');
    std::string name = start == std::string::npos ? "" : text.substr(start);
    name = name.substr(0, name.find('"'));
    if (!ortz::managed_mode()) return name;
    char prefix[8] = "";
    QX_PDM_ask_revision_separator(prefix);
    if (*prefix) {
        std::size_t at = name.rfind(prefix);
        if (at != std::string::npos) name = name.substr(0, at);
    }
    char encoded[QX_FSPEC_BUFSIZE] = "";
    if (QX_PDM_encode_part_filename(name.c_str(), "", encoded) == 0) name = encoded;
    return name;
}

// The parts of `parent`'s components and theirs in turn, each once.
void batch_component_parts(tag_t parent, std::vector<tag_t>& out, int depth = 0) {
    int n = 0;
    tag_t* instances = nullptr;
    if (depth > 16 || QX_ASSEM_ask_instances(parent, &n, &instances) != 0) return;
    std::vector<tag_t> children;
    for (int i = 0; i < n; ++i) {
        tag_t child = QX_ASSEM_ask_child_of_instance(instances[i]);
        if (child != NULL_TAG && std::find(out.begin(), out.end(), child) == out.end()) {
            out.push_back(child);
            children.push_back(child);
        }
    }
    QX_free(instances);
    for (tag_t child : children)
        batch_component_parts(child, out, depth + 1);
}

// The part that a row names by its library file name ("mb_a_plate_mm::PLATE_W") as a component of
// the part being updated: that component, or the one installed under a numbered name when the
// project folder held another file of that name ("mb_a_plate_mm_1"); else the loaded part of
// that name.
tag_t row_part(tag_t target, const std::string& name) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos) return ortz::part_of_file_name(name);
    std::vector<tag_t> parts;
    batch_component_parts(target, parts);
    tag_t numbered = NULL_TAG;
    for (tag_t part : parts) {
        const std::string simple = ortz::part_simple_name(part);
        if (strcasecmp(simple.c_str(), name.c_str()) == 0) return part;
        if (numbered == NULL_TAG && simple.size() > name.size() + 1 &&
            strncasecmp(simple.c_str(), name.c_str(), name.size()) == 0 && simple[name.size()] == '_' &&
            simple.find_first_not_of("0123456789", name.size() + 1) == std::string::npos)
            numbered = part;
    }
    return numbered != NULL_TAG ? numbered : ortz::part_of_file_name(name);
}

// Stores "name=value" in the part's user object of index 2: replaces the stored assignment of the
// name, else appends.
void store_in_udo(tag_t part, const std::string& name, const std::string& value) {
    std::string text = cut(name + "=" + value, kValueMax);
    char stored[kValueMax] = "";
    int position = zb_std_ask_exp_from_udo(part, name.c_str(), stored);
    ZB_UDO_add_string(part, 2, position >= 0 ? position + 1 : -1, text.c_str());
}

// True when the creation of a nameless expression from the value succeeds in the work part; the
// expression is deleted again.
bool trial_expression(const std::string& value) {
    tag_t work = CONTEXT_ask_work_part();
    if (work == NULL_TAG) return false;
    try {
        qx::ExpressionCollection collection(work);
        qx::Expression exp = collection.create_system_expression(value);
        try {
            collection.remove(exp);
        } catch (const qx::HostError&) {
            QX_EXP_delete(exp.tag());
        }
        return true;
    } catch (const qx::HostError&) {
        return false;
    }
}

struct Deferred {
    tag_t part;
    std::string name;
    std::string value;
};

struct ThreadRequest {
    std::string screw_dia, pitch, sheet;
};

// Project-variable resolution: whether the value is taken from the project variable sheet. A
// value that still names the variable part after node replacement is; so is one written with
// "<ZB_VAR>" when the variable part's units differ from the part's.
bool takes_project_variable(tag_t target, const std::string& reduced, const std::string& resolved) {
    if (resolved.find("<ZB_VAR>") != std::string::npos || resolved.find("<KQ_VAR>") != std::string::npos)
        return true;
    if (reduced.find("<ZB_VAR>") == std::string::npos) return false;
    char name[QX_FSPEC_BUFSIZE] = "", attr[QX_NAME_BUFSIZE] = "";
    if (zb_ask_attr_part("ZB_VAR", name, attr) != 0) return false;
    tag_t var_part = ortz::part_of_file_name(name);
    if (var_part == NULL_TAG) return false;
    int a = 0, b = 0;
    QX_PART_ask_units(var_part, &a);
    QX_PART_ask_units(target, &b);
    return a != b;
}

void look_up_tap_drill(tag_t target, const ThreadRequest& thread) {
    int app = KVLSHARE_get_wizard_type();
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec0(app, nullptr, kThreadFile, path) < 0) return;
    if (!ortz::file_exists(path)) {
        char templates[ORTZSHARE_PATH_SIZE] = "";
        ORTZSHARE_ask_mold_fspec0(app, "/templates", kThreadFile, templates);
        if (!ortz::file_exists(templates)) {
            char text[257];
            std::snprintf(text, sizeof text, QX_MSG_translate("Cannot find the template file.\n%s\n%s"), path,
                          templates);
            message_box(text);
            return;
        }
        ortz::copy_text(path, templates);
    }
    std::string sheet_name = thread.sheet;
    if (sheet_name.empty()) {
        int units = QX_PART_UNITS_MM;
        QX_PART_ask_units(target, &units);
        sheet_name = units == QX_PART_UNITS_INCH ? "Unified" : "Metric";
    }
    std::string spec = std::string(path) + "::" + sheet_name;
    sheet_table table{};
    if (ORTZSHARE_read_spreadsheet(app, spec.c_str(), &table) != 0) {
        sheet_release_memo(&table);
        return;
    }
    StringList fields;
    if (sheet_get_field_name_list(&table, &fields.list) >= 4) {
        std::vector<std::string> f = to_vector(fields.list);
        std::string both = cut(f[0] + "==" + thread.screw_dia + " && " + f[1] + "==" + thread.pitch, 249);
        std::string one = cut(f[0] + "==" + thread.screw_dia, 249);
        if (sheet_search_record(&table, both.c_str(), nullptr, nullptr) <= 0 &&
            sheet_search_record(&table, one.c_str(), nullptr, nullptr) <= 0) {
            message_box(QX_MSG_translate("No thread data record for the screw"));
        } else {
            char value[250] = "";
            sheet_get_field_value(&table, f[3].c_str(), value, sizeof value);
            tag_t work = CONTEXT_ask_work_part();
            if (expression_of(work, "TAP_DRILL_DIA") != NULL_TAG) {
                try {
                    qx::ExpressionCollection(work).find("TAP_DRILL_DIA").set_right_side(value);
                } catch (const qx::HostError& e) {
                    ORTZSHARE_printf("TAP_DRILL_DIA: error %d\n", e.Code());
                }
            }
        }
    }
    sheet_release_memo(&table);
}

} // namespace

int zb_update_expression(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    if (KVLSHARE_get_wizard_type() == ortz::kDieApp) return ::SVX_zb_update_expression(names, values);
    tag_t target = CONTEXT_ask_work_part();
    if (target == NULL_TAG) return -1;
    int mark = 0;
    bool marked = UNDO_TQ_set_mark(QX_UNDO_visible, "Update expression", &mark) == 0;

    std::vector<std::string> batch_names, batch_values;
    std::vector<Deferred> deferred;
    ThreadRequest thread;
    std::size_t count = std::min(names.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i].empty()) continue;
        std::string value = reduce_value(values[i]);
        if (value.empty()) continue;
        std::string name = cut(names[i], kNameMax);
        std::size_t hashes = name.find_first_not_of('#');
        name.erase(0, hashes == std::string::npos ? name.size() : hashes);
        if (name == "THREAD_TYPE") {
            thread.sheet = cut(value, kThreadSheetMax);
            continue;
        }
        if (!name.empty() && name[0] == '*') {
            zb_remove_exp_lock_symbol(name);
            zb_lock_exp(target, name.c_str());
        }
        bool inter_part = false;
        std::size_t sep = name.find("::");
        if (sep != std::string::npos) {
            tag_t part = row_part(target, target_part_name(name.substr(0, sep)));
            if (part == NULL_TAG || expression_of(part, name.substr(sep + 2)) == NULL_TAG) continue;
            // The row names the part it found, whatever name it was installed under.
            deferred.push_back({part, ortz::part_simple_name(part) + name.substr(sep), value});
            if (ASSY_set_work_part(part) != 0) continue;
            inter_part = true;
        } else if (expression_of(target, name) == NULL_TAG) {
            store_in_udo(target, name, value);
            continue;
        }

        std::string resolved;
        if (zb_replace_exp_name(value, resolved) != 0) resolved = value;
        bool other_part = resolved.find("::") != std::string::npos;
        if (!other_part) resolved = resolved.substr(0, resolved.find(':'));
        if (takes_project_variable(target, value, resolved)) {
            // Without a readable variable sheet, or without a row for the variable, the pair has
            // no value and stays out of the batch.
            std::string var;
            bool found = zb_std_get_var_value(value, var) == 0 && !var.empty();
            if (found && !inter_part) {
                batch_names.push_back(name);
                batch_values.push_back(var);
            }
        } else {
            if (name == "SCREW_DIA") thread.screw_dia = cut(resolved, kValueMax);
            if (name == "THREAD_PITCH") thread.pitch = cut(resolved, kValueMax);
            if (other_part || inter_part) {
                if (trial_expression(resolved) && !inter_part)
                    deferred.push_back({CONTEXT_ask_work_part(), name, resolved});
            } else {
                batch_names.push_back(name);
                batch_values.push_back(resolved);
            }
        }
        // A target in another part made that part the work part: the pairs after it belong to the
        // part being updated again.
        if (inter_part) ASSY_set_work_part(target);
    }

    int refused = 0;
    for (std::size_t i = 0; i < batch_names.size(); ++i) {
        try {
            qx::ExpressionCollection(target).find(batch_names[i]).set_right_side(batch_values[i]);
        } catch (const qx::HostError& e) {
            ORTZSHARE_printf("Failed to update expression %s=%s: error %d\n", batch_names[i].c_str(),
                             batch_values[i].c_str(), e.Code());
            refused = e.Code() != 0 ? e.Code() : -1;
            break;
        }
    }
    for (const Deferred& d : deferred)
        ::SVX_update_exp_include_interpart(d.part, d.name.c_str(), d.value.c_str());
    if (CONTEXT_ask_work_part() != target) ASSY_set_work_part(target);
    if (!thread.screw_dia.empty() && !thread.pitch.empty()) look_up_tap_drill(target, thread);

    int status = ZB_MODL_update(mark, "");
    if (marked) UNDO_TQ_delete_mark(mark, nullptr);
    if (CONTEXT_ask_work_part() != target) ASSY_set_work_part(target);
    return refused != 0 ? refused : status;
}

int zb_update_expression(char** names, char** values) {
    return zb_update_expression(to_vector(names), to_vector(values));
}
