// Callback session, register check, thread table lookup and the hole report's object class.
#include "ortzshare/services.h"

#include "ortzshare/datafile.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/udobj.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// True only for a non-empty spec that exists and that the host reports as kind 1.
bool is_file(const char* spec) {
    int kind = 0;
    return spec && *spec && QX_FILE_ask_exists(spec, &kind) == 0 && kind == 1;
}

// value is meaningful only when this returns true.
bool expression_value(tag_t part, const char* name, double& value) {
    tag_t exp = NULL_TAG;
    return QX_EXP_ask_tag_of_name(part, name, &exp) == 0 && exp != NULL_TAG &&
           QX_EXP_ask_value(exp, &value) == 0;
}

// %f writes six decimals, so 6.0 becomes "6.000000". The search conditions below compare against
// this text.
std::string number_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// The old text is freed first, so a slot must hold host memory or null before the call.
void replace_text(char*& slot, const std::string& text) {
    QX_free(slot);
    slot = qx::host_strdup(text.c_str());
}

// Releases the table's memory on every return path once a read has filled it.
struct Table {
    sheet_table t{};
    ~Table() { sheet_release_memo(&t); }
};

} // namespace

extern "C" int ORTZSHARE_callback_session_open(void) {
    return QX_SESSION_open();
}
extern "C" int ORTZSHARE_callback_session_close(void) {
    return QX_SESSION_close();
}

extern "C" int ORTZSHARE_check_database(const char* folder, const char* file, const char* sheet) {
    if (!file || !*file) return -1;
    int app = KVLSHARE_get_wizard_type();
    char path[ORTZSHARE_PATH_SIZE] = "";
    // The resolved path must name an existing file; a sheet name is appended as "::sheet".
    if (ORTZSHARE_ask_mold_fspec0(app, folder, file, path) < 0 || !is_file(path)) return -1;
    std::string spec = path;
    if (sheet && *sheet) spec += std::string("::") + sheet;
    Table table;
    if (ORTZSHARE_read_spreadsheet(app, spec.c_str(), &table.t) != 0) return -1;
    return 0;
}

extern "C" int ORTZSHARE_get_thread_parameters(int units, tag_t part, int given, const char* form,
                                               QX_MODL_symb_thread_data_t* thread) {
    if (part == NULL_TAG || !thread) return -1;
    double diameter = 0, pitch = 0;
    // Both expressions must exist on the part, or -1.
    if (!expression_value(part, "SCREW_DIA", diameter) || !expression_value(part, "THREAD_PITCH", pitch))
        return -1;

    int app = KVLSHARE_get_wizard_type();
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec0(app, nullptr, "thread_standard_dat.xls", path) < 0) return -1;
    // The default location is tried first, then "/templates".
    if (!is_file(path) &&
        (ORTZSHARE_ask_mold_fspec0(app, "/templates", "thread_standard_dat.xls", path) < 0 || !is_file(path)))
        return -1;

    // A given non-empty form names the sheet. Otherwise units 2 selects "Unified" and any other
    // value "Metric".
    std::string sheet = given && form && *form ? form : (units == 2 ? "Unified" : "Metric");
    double factor = 1.0;
    int project_unit = zb_ask_proj_unit();
    // With project unit 1 and the Unified sheet, sizes are multiplied by 25.4, so "0.25" becomes
    // "6.350000". Unit 2 with Metric divides by 25.4, and any other pairing leaves sizes as read.
    if (project_unit == 1 && sheet == "Unified") factor = 25.4;
    if (project_unit == 2 && sheet == "Metric") factor = 1.0 / 25.4;

    Table table;
    if (ORTZSHARE_read_spreadsheet(app, (std::string(path) + "::" + sheet).c_str(), &table.t) != 0) return -1;
    char** names = nullptr;
    int n_names = sheet_get_field_name_list(&table.t, &names);
    // The first two field names are taken as the diameter and pitch columns. A sheet with fewer
    // than two fields fails.
    std::string first = n_names > 0 ? names[0] : "", second = n_names > 1 ? names[1] : "";
    zb_free_str_list(&names);
    if (first.empty() || second.empty()) return -1;

    const std::string d = number_text(diameter), p = number_text(pitch);
    std::string both = first + "==" + d + " && " + second + "==" + p;
    // Tries diameter and pitch together, then diameter alone. -1 when neither search returns a
    // positive count; the fields below are read after this search.
    if (sheet_search_record(&table.t, both.c_str(), nullptr, nullptr) <= 0 &&
        sheet_search_record(&table.t, (first + "==" + d).c_str(), nullptr, nullptr) <= 0)
        return -1;

    auto field = [&](const char* name, bool& present) {
        char value[256] = "";
        present = sheet_get_field_value(&table.t, name, value, int(sizeof value)) == 0;
        return std::string(value);
    };
    auto size = [&](const char* name) {
        bool present = false;
        std::string text = field(name, present);
        if (factor == 1.0 || text.empty()) return text;
        char* end = nullptr;
        double v = std::strtod(text.c_str(), &end);
        // Only text that parses completely as a number is scaled; mixed text passes through
        // unchanged.
        return end && *end == '\0' ? number_text(v * factor) : text;
    };
    bool present = false;
    // form receives the sheet actually used, which may differ from the form given.
    replace_text(thread->form, sheet);
    replace_text(thread->callout, field("CALLOUT", present));
    replace_text(thread->major_dia, size("MAJOR_DIA"));
    replace_text(thread->minor_dia, size("MINOR_DIA"));
    replace_text(thread->tapped_dia, size("TAP_DRILL_DIA"));
    replace_text(thread->pitch, size("PITCH"));
    std::string depth = size("DEPTH");
    replace_text(thread->length, depth);
    // length_flag is 1 when the sheet has no DEPTH value, and length is then empty.
    thread->length_flag = depth.empty() ? 1 : 0;
    return 0;
}

extern "C" unsigned int HOLE_REPORT_UDO_ask_class_id(void) {
    unsigned int id = 0;
    // Finds the class first and creates it, under the label "Hole Report", only when absent; 0
    // when both fail.
    if (UDOBJ_ask_class_id_of_name("HOLE_REPORT_UDO", &id) == 0 && id != 0) return id;
    if (UDOBJ_create_class("HOLE_REPORT_UDO", "Hole Report", &id) != 0) return 0;
    return id;
}
