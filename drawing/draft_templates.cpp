// Drawing templates and sheet sizes: the template folders and their names, the sheet a size tag
// stands for, the proposed template, the drawing page's template list, reading a template part
// (sheets, drafting preferences, attributes), making the sheets of a drawing from a template,
// replacing the template of a drawing, numbering sheet names, and the views of a template.
#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/part_lookup.h"
#include "core/text_edit.h"
#include "core/tolerances.h"
#include "drawing/draft_pages.h"
#include "drawing/draft_preference_held.h"
#include "drawing/drafting_internal.h"
#include "ortzcomint/drafting.h"

#include "core/text_copy.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/project.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/drf.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tabnote.h"
#include "qx/ui.h"
#include "qx/undo.h"
#include "qx/view.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kNameBlock = 257;
constexpr int kNameGrowth = 200;
constexpr double kFitTolerance = 0.001;
// The symbol preference set to 0 while a symbol is made (as the ID symbols page makes them).
constexpr int kSymbolRealOff = 9;

struct SheetTag {
    const char* tag;
    double width;
    double height;
};

constexpr std::array<SheetTag, 5> kMetricTags{
    {{"_a0_", 1189, 841}, {"_a1_", 841, 594}, {"_a2_", 594, 420}, {"_a3_", 420, 297}, {"_a4_", 297, 210}}};
constexpr std::array<SheetTag, 8> kEnglishTags{{{"_a_", 11, 8.5},
                                                {"_b_", 17, 11},
                                                {"_c_", 22, 17},
                                                {"_d_", 34, 22},
                                                {"_e_", 44, 34},
                                                {"_f_", 40, 28},
                                                {"_h_", 44, 28},
                                                {"_j_", 55, 34}}};

using ortz::application_code;

const char* kind_folder(KQ_DR_dialog_type_e type) {
    return type == KQ_DR_COMPONENT_DRAWING ? "component_drawing" : "assembly_drawing";
}

using ortz::lower;

// <drafting>\<kind>\<units> of the application's data tree.
int template_folder(const char* units, const char* kind, std::string* folder) {
    const int application = application_code();
    char* tree = nullptr;
    if (int rc =
            QX_ENV_translate_variable(application == ortz::kDieApp ? "STAMVEX_DIR" : "CAVORA_DIR", &tree))
        return rc;
    char drafting[ORTZSHARE_PATH_SIZE] = "";
    if (int rc = ORTZSHARE_ask_mold_fspec(application, "/drafting", drafting)) return rc;
    char with_kind[QX_FILE_SPEC_BUFSIZE] = "", with_units[QX_FILE_SPEC_BUFSIZE] = "";
    if (int rc = QX_FILE_join_spec(drafting, kind, QX_FILE_TYPE_OTHER, with_kind)) return rc;
    if (int rc = QX_FILE_join_spec(with_kind, units, QX_FILE_TYPE_OTHER, with_units)) return rc;
    *folder = with_units;
    return 0;
}

using ortz::file_exists;

// The work part switched without refreshing anything: the previous comes back the same way on
// every way out, the ordinary way when the quiet one is refused.
constexpr unsigned kQuietWorkPart =
    ortz::PartGuard::reset_work | ortz::PartGuard::null_too | ortz::PartGuard::quietly;

// The part of a file: the loaded one, else opened quietly (*opened true).
int load_part(const char* path, tag_t* part, bool* opened) {
    *part = NULL_TAG;
    *opened = false;
    PART_ask_part_of_filename(path, part);
    if (*part != NULL_TAG) return 0;
    QX_PART_load_status_t status{};
    int rc = QX_PART_open_quiet(path, part, &status);
    QX_PART_free_load_status(&status);
    if (rc == 0) *opened = true;
    return rc;
}

bool contains_application_title(const std::string& title) {
    return title.find("SVX") != std::string::npos || title.find("ZB") != std::string::npos ||
           title.find("KQ") != std::string::npos;
}

int assign_attribute(tag_t part, const QX_ATTR_info_t& attribute) {
    switch (attribute.type) {
    case QX_ATTR_integer:
        return QX_ATTR_assign_integer(part, attribute.title, std::atoi(attribute.value));
    case QX_ATTR_real:
        return QX_ATTR_assign_real(part, attribute.title, std::atof(attribute.value));
    default:
        return QX_ATTR_assign_string(part, attribute.title, attribute.value);
    }
}

// Preference sets read from a template and set on the drawing part. The older build carries the
// lettering, symbol and units-format sets only.
#ifdef ORTZ_LEGACY_BUILD
constexpr int kPreferenceSets[] = {QX_DRF_PREF_LETTERING, QX_DRF_PREF_SYMBOLS, QX_DRF_PREF_UNITS_FORMAT};
#else
constexpr int kPreferenceSets[] = {
    QX_DRF_PREF_LETTERING,    QX_DRF_PREF_SYMBOLS,    QX_DRF_PREF_UNITS_FORMAT,
    QX_DRF_PREF_LINES_ARROWS, QX_DRF_PREF_DIMENSIONS, QX_DRF_PREF_DIAMETER_RADIUS,
    QX_DRF_PREF_HATCH_FILL,   QX_DRF_PREF_STACKING,   QX_DRF_PREF_ORDINATE};
#endif
constexpr size_t kPreferenceCount = sizeof kPreferenceSets / sizeof kPreferenceSets[0];
// The units-format set keeps the linear unit in its first integer (1 millimetres, 3 inches).
constexpr int kLinearUnitField = 0;
// The lettering set keeps its character size, the symbol set the ID symbols' size, in its first
// double.
constexpr int kSizeField = 0;

struct Preferences {
    int ints[QX_DRF_PREF_INTS] = {};
    double doubles[QX_DRF_PREF_DOUBLES] = {};
};

std::string decimal_plus_one(std::string digits) {
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[static_cast<size_t>(i)] != '9') {
            ++digits[static_cast<size_t>(i)];
            break;
        }
        digits[static_cast<size_t>(i)] = '0';
    }
    if (i < 0) digits.insert(digits.begin(), '1');
    return digits;
}

void free_view_records(KQ_DR_draw_template_t* templates) {
    QX_free(templates->views);
    templates->views = nullptr;
}

} // namespace

extern "C" {

int KQ_DR_get_template_part_names(const char* units, const char* kind, int* count, char*** names) {
    if (units == nullptr || kind == nullptr || count == nullptr || names == nullptr) return 0;
    std::string folder;
    if (int rc = template_folder(units, kind, &folder)) return rc;
    int scan = QX_FILE_scan_begin(folder.c_str(), "*.prt", 0);
    if (scan < 0) return -scan;
    int error = 0;
    int room = *count + kNameGrowth;
    char** list = static_cast<char**>(
        QX_reallocate_memory(*names, static_cast<unsigned>(sizeof(char*) * room), &error));
    int status = list == nullptr ? (error != 0 ? error : QX_ERR_NO_MEMORY) : 0;
    while (status == 0) {
        char name[QX_FILE_SPEC_BUFSIZE] = "";
        int type = 0;
        if ((status = QX_FILE_scan_next(scan, name, &type)) != 0 || type < 0) break;
        if (name[0] == '\0') continue;
        char* block = static_cast<char*>(QX_allocate_memory(kNameBlock, &error));
        if (block == nullptr) {
            status = error != 0 ? error : QX_ERR_NO_MEMORY;
            break;
        }
        ortz::copy_text(block, kNameBlock, name);
        list[(*count)++] = block;
        if (*count % kNameGrowth == 0) {
            room = *count + kNameGrowth;
            char** grown = static_cast<char**>(
                QX_reallocate_memory(list, static_cast<unsigned>(sizeof(char*) * room), &error));
            if (grown == nullptr) {
                status = error != 0 ? error : QX_ERR_NO_MEMORY;
                break;
            }
            list = grown;
        }
    }
    QX_FILE_scan_end(scan);
    if (list != nullptr && *count == 0) {
        QX_free(list);
        list = nullptr;
    }
    *names = list;
    return status;
}

int KQ_DR_get_full_path_name(const char* name, const char* kind, char* path) {
    if (name == nullptr || kind == nullptr || path == nullptr) return QX_ERR_bad_argument;
    path[0] = '\0';
    std::string folder;
    int status = template_folder("english", kind, &folder);
    char spec[QX_FILE_SPEC_BUFSIZE] = "";
    if (status == 0) status = QX_FILE_join_spec(folder.c_str(), name, QX_FILE_TYPE_PART, spec);
    if (spec[0] != '\0' && !file_exists(spec)) {
        spec[0] = '\0';
        status = template_folder("metric", kind, &folder);
        if (status == 0) status = QX_FILE_join_spec(folder.c_str(), name, QX_FILE_TYPE_PART, spec);
    }
    ortz::copy_text(path, KQ_DR_FILE_BUFSIZE, spec);
    if (spec[0] == '\0') return status;
    return file_exists(spec) ? 0 : KQ_DR_ERR_NO_TEMPLATE;
}

bool kq_dr_template_size_of_name(int unit_system, const char* name, double* width, double* height) {
    if (name == nullptr) return false;
    auto match = [&](const auto& tags) {
        for (const SheetTag& t : tags) {
            if (std::strstr(name, t.tag) != nullptr) {
                if (width != nullptr) *width = t.width;
                if (height != nullptr) *height = t.height;
                return true;
            }
        }
        return false;
    };
    if (unit_system == 1) return match(kMetricTags);
    if (unit_system == 2) return match(kEnglishTags);
    return false;
}

int kq_dr_template_sizes(int unit_system, const KQ_DR_draw_template_t* templates, int* count, char* fallback,
                         KQ_DR_sheet_size_t** sizes) {
    if (templates == nullptr || count == nullptr || sizes == nullptr) return QX_ERR_bad_argument;
    *count = 0;
    *sizes = nullptr;
    if (unit_system != 1 && unit_system != 2) return 0;
    const int n = unit_system == 2 ? templates->english_count : templates->metric_count;
    char** names = unit_system == 2 ? templates->english_names : templates->metric_names;
    const char* fallback_tag = unit_system == 2 ? "_e_" : "_a0_";
    if (n <= 0 || names == nullptr) return 0;
    int error = 0;
    *sizes = static_cast<KQ_DR_sheet_size_t*>(
        QX_allocate_memory(static_cast<unsigned>(sizeof(KQ_DR_sheet_size_t) * n), &error));
    if (*sizes == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    for (int i = 0; i < n; ++i) {
        if (names[i] == nullptr) continue;
        KQ_DR_sheet_size_t record{};
        if (!kq_dr_template_size_of_name(unit_system, names[i], &record.width, &record.height)) continue;
        ortz::copy_text(record.template_name, names[i]);
        (*sizes)[(*count)++] = record;
        if (fallback != nullptr && std::strstr(names[i], fallback_tag) != nullptr) {
            ortz::copy_text(fallback, KQ_DR_NAME_BUFSIZE, names[i]);
        }
    }
    return 0;
}

int kq_dr_choose_default_template(int unit_system, tag_t part, const KQ_DR_draw_template_t* templates,
                                  char* name) {
    if (templates == nullptr || name == nullptr) return QX_ERR_bad_argument;
    int count = 0;
    char fallback[KQ_DR_NAME_BUFSIZE] = "";
    KQ_DR_sheet_size_t* sizes = nullptr;
    if (int rc = kq_dr_template_sizes(unit_system, templates, &count, fallback, &sizes)) return rc;
    double width = 0, height = 0;
    if (int rc = KQ_DR_ask_size_of_mold_assy(part, 2, 2, &width, &height)) {
        QX_free(sizes);
        return rc;
    }
    // The assembly measures in its part's units; the sheets of the list in theirs.
    tag_t measured = QX_ASSEM_is_occurrence(part) ? QX_ASSEM_ask_prototype_of_occ(part) : part;
    int part_units = unit_system;
    if (QX_PART_ask_units(measured, &part_units) == 0 && part_units != unit_system) {
        const double factor = part_units == QX_PART_UNITS_MM ? 1.0 / 25.4 : 25.4;
        width *= factor;
        height *= factor;
    }
    // The smallest sheet that holds it, whatever order the folder lists the templates in; the
    // largest when none does.
    std::string chosen;
    double chosen_area = 0;
    for (int i = 0; i < count; ++i) {
        const double area = sizes[i].width * sizes[i].height;
        if (sizes[i].width + kFitTolerance > width && sizes[i].height + kFitTolerance > height &&
            (chosen.empty() || area < chosen_area)) {
            chosen = sizes[i].template_name;
            chosen_area = area;
        }
    }
    if (chosen.empty()) chosen = fallback;
    // An empty proposal leaves the name as it was.
    if (!chosen.empty()) ortz::copy_text(name, KQ_DR_FILE_BUFSIZE, chosen);
    QX_free(sizes);
    return 0;
}

int kq_dr_draw_fill_templates(int dialog_id, KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return QX_ERR_bad_argument;
    KQ_DR_draw_template_t& t = draw->template_info;
    const char* kind = kind_folder(draw->dialog_type);
    if (t.english_names == nullptr) {
        if (int rc = KQ_DR_get_template_part_names("english", kind, &t.english_count, &t.english_names))
            return rc;
    }
    if (t.metric_names == nullptr) {
        if (int rc = KQ_DR_get_template_part_names("metric", kind, &t.metric_count, &t.metric_names))
            return rc;
    }
    const tag_t work = CONTEXT_ask_work_part();
    int units = 0;
    if (int rc = QX_PART_ask_units(work, &units)) return rc;
    if (units == QX_PART_UNITS_MM && t.metric_count > 0) {
        if (int rc = KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "TEMP_LIST", t.metric_count, t.metric_names))
            return rc;
        if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "RAD_TEMP_UNITS", 1)) return rc;
    } else if (units == QX_PART_UNITS_INCH && t.english_count > 0) {
        if (int rc =
                KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "TEMP_LIST", t.english_count, t.english_names))
            return rc;
        if (int rc = KQ_DR_UI_DLG_set_option_index(dialog_id, "RAD_TEMP_UNITS", 0)) return rc;
    }
    // An assembly without a box gets no proposal; the list then starts at its first template.
    kq_dr_choose_default_template(units, work, &t, t.template_path);
    return KQ_DR_UI_DLG_set_option_str(dialog_id, "TEMP_LIST", t.template_path);
}

int KQ_DR_DRAW_rad_temp_cb(int dialog_id, KQ_DR_draw_p_t draw) {
    if (QX_SESSION_open() != 0) return 1;
    int status = 0;
    if (draw == nullptr) {
        status = QX_ERR_bad_argument;
    } else {
        KQ_DR_draw_template_t& t = draw->template_info;
        int index = 0;
        status = KQ_DR_UI_DLG_get_option_index(dialog_id, "RAD_TEMP_UNITS", &index);
        if (status == 0 && index == 0 && t.english_count > 0) {
            status =
                KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "TEMP_LIST", t.english_count, t.english_names);
        } else if (status == 0 && index == 1 && t.metric_count > 0) {
            status = KQ_DR_UI_DLG_set_sel_list_values(dialog_id, "TEMP_LIST", t.metric_count, t.metric_names);
        }
        // The proposal follows the list: the smallest sheet of these units that holds the assembly.
        // An assembly without a box keeps the proposal it had (not in this list: its first entry).
        if (status == 0 && (index == 0 || index == 1))
            kq_dr_choose_default_template(index == 0 ? 2 : 1, CONTEXT_ask_work_part(), &t, t.template_path);
        if (status == 0) status = KQ_DR_UI_DLG_set_option_str(dialog_id, "TEMP_LIST", t.template_path);
    }
    QX_SESSION_close();
    return status;
}

int kq_dr_read_template_sheets(bool copy_attributes, KQ_DR_draw_p_t draw, tag_t* template_part,
                               int* sheet_count, QX_DRAW_info_t** sheets) {
    if (draw == nullptr || template_part == nullptr || sheet_count == nullptr || sheets == nullptr) {
        return QX_ERR_bad_argument;
    }
    *template_part = NULL_TAG;
    *sheet_count = 0;
    *sheets = nullptr;
    const tag_t display = QX_PART_ask_display_part();
    bool opened = false;
    if (int rc = load_part(draw->template_info.template_path, template_part, &opened)) return rc;
    const tag_t tmpl = *template_part;

    int status = 0;
    int n_attributes = 0;
    QX_ATTR_info_t* attributes = nullptr;
    std::array<Preferences, kPreferenceCount> preferences{};
    {
        ortz::PartGuard work{ortz::PartGuard::none, kQuietWorkPart};
        status = work.set_work_quietly(tmpl);
        if (status == 0) status = QX_ATTR_ask_attributes(tmpl, &n_attributes, &attributes);
        int n_drawings = 0;
        tag_t* drawings = nullptr;
        if (status == 0) status = QX_DRAW_ask_drawings(tmpl, &n_drawings, &drawings);
        const int n = std::min(n_drawings, KQ_DR_MAX_TEMPLATE_SHEETS);
        if (status == 0 && n > 0) {
            int error = 0;
            *sheets = static_cast<QX_DRAW_info_t*>(
                QX_allocate_memory(static_cast<unsigned>(sizeof(QX_DRAW_info_t) * n), &error));
            if (*sheets == nullptr) status = error != 0 ? error : QX_ERR_NO_MEMORY;
            for (int i = 0; status == 0 && i < n; ++i) {
                (*sheets)[i] = QX_DRAW_info_t{};
                status = QX_DRAW_ask_drawing_info(drawings[i], &(*sheets)[i]);
                if (status == 0) *sheet_count = i + 1;
            }
        }
        QX_free(drawings);
        for (size_t i = 0; status == 0 && i < kPreferenceCount; ++i) {
            status =
                QX_DRF_ask_preferences(tmpl, kPreferenceSets[i], preferences[i].ints, preferences[i].doubles);
        }
    }
    if (status == 0) {
        const bool inch = *sheet_count > 0 && (*sheets)[0].units == QX_PART_UNITS_INCH;
        for (size_t i = 0; i < kPreferenceCount; ++i) {
            if (kPreferenceSets[i] == QX_DRF_PREF_UNITS_FORMAT)
                preferences[i].ints[kLinearUnitField] = inch ? 3 : 1;
        }
    }
    if (status == 0 && copy_attributes && display != NULL_TAG) {
        for (int i = 0; status == 0 && i < n_attributes; ++i) {
            const QX_ATTR_info_t& a = attributes[i];
            if (contains_application_title(a.title)) continue;
            int found_type = 0;
            if ((status = QX_ATTR_find_attribute(display, QX_ATTR_any, a.title, &found_type)) != 0) break;
            if (found_type == 0) status = assign_attribute(display, a);
        }
    }
    // The lettering's character size and the ID symbols' size are lengths in the part's units: a
    // template of the other unit system gives them converted, so that a sheet's lettering and
    // balloons keep their size on it.
    if (status == 0 && display != NULL_TAG) {
        int template_units = QX_PART_UNITS_MM, display_units = QX_PART_UNITS_MM;
        QX_PART_ask_units(tmpl, &template_units);
        QX_PART_ask_units(display, &display_units);
        const double factor = template_units == display_units       ? 1.0
                              : display_units == QX_PART_UNITS_INCH ? 1.0 / 25.4
                                                                    : 25.4;
        for (size_t i = 0; i < kPreferenceCount; ++i) {
            if (kPreferenceSets[i] == QX_DRF_PREF_LETTERING || kPreferenceSets[i] == QX_DRF_PREF_SYMBOLS)
                preferences[i].doubles[kSizeField] *= factor;
        }
    }
    for (size_t i = 0; status == 0 && display != NULL_TAG && i < kPreferenceCount; ++i) {
        status =
            QX_DRF_set_preferences(display, kPreferenceSets[i], preferences[i].ints, preferences[i].doubles);
    }
    QX_free(attributes);
    return status;
}

int KQ_DR_create_dwg_of_template_size(bool new_sheets, int dialog_id, char* sheet_name, KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return QX_ERR_bad_argument;
    tag_t tmpl = NULL_TAG;
    int n_sheets = 0;
    QX_DRAW_info_t* sheets = nullptr;
    int status = kq_dr_read_template_sheets(new_sheets, draw, &tmpl, &n_sheets, &sheets);
    // A template part without a drawing sheet makes no drawing: that is no drawing created.
    if (status == 0 && new_sheets && n_sheets == 0) status = KQ_DR_ERR_NO_TEMPLATE;
    int auto_views = 0;
    ORTZSHARE_get_customer_default(application_code(), "KQ_Drawing_AutoViews", 0, ORTZSHARE_CD_LOGICAL,
                                   &auto_views);
    const bool create_views = draw->dialog_type == KQ_DR_COMPONENT_DRAWING || auto_views == 1;
    if (status == 0 && new_sheets) {
        std::string name = sheet_name != nullptr ? sheet_name : "";
        for (int i = 0; status == 0 && i < n_sheets; ++i) {
            tag_t drawing = NULL_TAG;
            status = QX_DRAW_create_drawing(name.c_str(), &sheets[i], &drawing);
            if (status != 0) break;
            draw->current_drawing = drawing;
            char next[KQ_DR_NAME_BUFSIZE] = "";
            KQ_DR_increment_number_in_drawing_name(name.c_str(), next);
            name = next;
            if (sheet_name != nullptr) ortz::copy_text(sheet_name, KQ_DR_NAME_BUFSIZE, name);
            status = KQ_DR_UI_retrieve_template(true, create_views, dialog_id, draw);
        }
    } else if (status == 0) {
        if (n_sheets > 0) status = QX_DRAW_set_drawing_info(draw->current_drawing, &sheets[0]);
        if (status == 0) status = KQ_DR_UI_retrieve_template(true, create_views, dialog_id, draw);
    }
    // The template part was loaded for this run only; it leaves on every way out.
    if (tmpl != NULL_TAG && tmpl != QX_PART_ask_display_part() && tmpl != CONTEXT_ask_work_part()) {
        QX_PART_close(tmpl, 0);
    }
    QX_free(sheets);
    return status;
}

} // extern "C"

namespace {

// The view names (before the at sign, upper case) of a template given by its short name; the
// template part is closed again when it was loaded for this only.
int template_view_names(const std::string& short_name, KQ_DR_dialog_type_e type,
                        std::vector<std::string>* names) {
    names->clear();
    char path[KQ_DR_FILE_BUFSIZE] = "";
    const std::string file = short_name + ".prt";
    if (KQ_DR_get_full_path_name(file.c_str(), kind_folder(type), path) != 0 || path[0] == '\0') return 0;
    tag_t loaded = NULL_TAG;
    PART_ask_part_of_filename(path, &loaded);
    int count = 0;
    char** list = nullptr;
    const int status = KQ_DR_ask_view_names_in_template(path, &count, &list);
    for (int i = 0; i < count; ++i)
        names->push_back(ortz::upper(list[i]));
    QX_free_string_array(count, list);
    tag_t tmpl = NULL_TAG;
    PART_ask_part_of_filename(path, &tmpl);
    if (loaded == NULL_TAG && tmpl != NULL_TAG && tmpl != QX_PART_ask_display_part() &&
        tmpl != CONTEXT_ask_work_part())
        QX_PART_close(tmpl, 0);
    return status;
}

void tell_table_over_views(const std::string& over) {
    if (over.empty()) return;
    uc1601((std::string(
                QX_MSG_translate("No room on this sheet for the table beside the views: it stands over")) +
            " " + over)
               .c_str(),
           1);
}

// A table moved onto another sheet stays inside its border: a table taller than the room between
// its foot and the border (a parts list standing on the title block, rows above its heading; a
// table hanging from its top) goes on in sections beside it, towards the middle of the sheet, as
// a drafter splits a long list; one the border cannot hold even so is named to the drafter.
int keep_table_in_border(tag_t drawing, tag_t table) {
    double border[4], title[4], box[4];
    bool has_title = false;
    QX_TABNOT_params_t params{};
    if (kq_dr_sheet_border(drawing, border, title, &has_title) != 0 ||
        QX_TABNOT_ask_parameters(table, &params) != 0)
        return 0;
    double was = 0;
    int was_overflow = -1;
    if (int rc = QX_TABNOT_ask_max_height(table, &was, &was_overflow)) return rc;
    if (was > 0) {
        if (int rc = QX_TABNOT_set_max_height(table, 0, was_overflow)) return rc;
    }
    if (int rc = QX_TABNOT_ask_box(table, box)) return rc == QX_DRAFT_ERR_NOT_FOUND ? 0 : rc;
    const bool standing = std::fabs(box[1] - params.origin[1]) <= std::fabs(box[3] - params.origin[1]);
    // Across, inside the border where it fits; up or down, its foot (a standing table's bottom, a
    // hanging table's top) inside the border, the rows above or below it split as they need.
    double shift[2] = {0, 0};
    if (box[2] > border[2]) shift[0] = border[2] - box[2];
    if (box[0] + shift[0] < border[0]) shift[0] = border[0] - box[0];
    const double foot = standing ? box[1] : box[3];
    shift[1] = std::clamp(foot, border[1], border[3]) - foot;
    if (shift[0] != 0 || shift[1] != 0) {
        const double origin[3] = {params.origin[0] + shift[0], params.origin[1] + shift[1], 0};
        if (int rc = QX_TABNOT_set_origin(table, origin)) return rc;
        for (int axis = 0; axis < 2; ++axis) {
            box[axis] += shift[axis];
            box[axis + 2] += shift[axis];
        }
    }
    const double room = standing ? border[3] - box[1] : box[3] - border[1];
    if (box[3] - box[1] <= room + ortz::tol::kNoLength) return 0;
    const int overflow = (box[0] + box[2]) / 2 > (border[0] + border[2]) / 2 ? -1 : 1;
    if (int rc = QX_TABNOT_set_max_height(table, room, overflow)) return rc;
    if (int rc = QX_TABNOT_ask_box(table, box)) return rc;
    if (box[0] >= border[0] - ortz::tol::kNoLength && box[2] <= border[2] + ortz::tol::kNoLength) return 0;
    int sections = 0;
    QX_TABNOT_ask_nm_sections(table, &sections);
    uc1601((std::string(QX_MSG_translate("No room inside this sheet's border for the table")) + ": " +
            std::to_string(params.num_rows) + " " + QX_MSG_translate("rows in") + " " +
            std::to_string(sections) + " " + QX_MSG_translate("sections reach past it"))
               .c_str(),
           1);
    return 0;
}

// A drawing's table as it stood before its template was replaced: its box, and whether it stood on
// the title block (a parts list above it) or by the sheet's corner it is nearest.
struct TableBefore {
    tag_t table = NULL_TAG;
    double box[4] = {0, 0, 0, 0};
    bool on_title = false;
};

// The sheet before its template was replaced: its size, units, border and title block, and tables.
struct SheetBefore {
    double width = 0, height = 0;
    int units = 0;
    double border[4] = {0, 0, 0, 0}, title[4] = {0, 0, 0, 0};
    bool has_title = false;
    std::vector<TableBefore> tables;
};

std::vector<tag_t> template_tables_of(tag_t drawing) {
    std::vector<tag_t> tables;
    tag_t object = NULL_TAG;
    const tag_t part = kq_dr_part_of_drawing(drawing);
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != NULL_TAG) {
        int type = 0, subtype = 0;
        QX_TABNOT_params_t params{};
        if (QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && subtype == 4 &&
            QX_TABNOT_ask_parameters(object, &params) == 0 && params.drawing == drawing)
            tables.push_back(object);
    }
    return tables;
}

int sheet_units_of(tag_t drawing) {
    QX_DRAW_info_t info{};
    return drawing != NULL_TAG && QX_DRAW_ask_drawing_info(drawing, &info) == 0 ? info.units : 0;
}

// A length of the sheet before in the units of the sheet after.
double sheet_unit_factor(int before, int after) {
    if (before == 0 || after == 0 || before == after) return 1.0;
    return after == QX_PART_UNITS_INCH ? 1.0 / 25.4 : 25.4;
}

SheetBefore sheet_before(tag_t drawing) {
    SheetBefore b;
    if (drawing == NULL_TAG) return b;
    kq_dr_ask_size_of_drawing(drawing, &b.width, &b.height);
    b.units = sheet_units_of(drawing);
    if (kq_dr_sheet_border(drawing, b.border, b.title, &b.has_title) != 0) {
        b.border[0] = b.border[1] = 0;
        b.border[2] = b.width;
        b.border[3] = b.height;
        b.has_title = false;
    }
    const double e = std::max(b.width, b.height) * 1e-6;
    for (tag_t table : template_tables_of(drawing)) {
        TableBefore t;
        t.table = table;
        if (QX_TABNOT_ask_box(table, t.box) != 0) continue;
        t.on_title = b.has_title && std::fabs(t.box[1] - b.title[3]) <= e &&
                     std::min(t.box[2], b.title[2]) > std::max(t.box[0], b.title[0]);
        b.tables.push_back(t);
    }
    return b;
}

// The tables of a drawing whose sheet changed (its parts list, a hole report) keep their place on
// it, their distances converted where the sheet's units changed: a list standing on the title block
// stands on the new one, as far from the border's side as it stood; another keeps its distances from
// the sheet's corner it stood nearest. Each then stays inside the border (in sections as it needs),
// and the drafter is told what it stands over where the sheet has no room beside the views.
int keep_tables_on_sheet(tag_t drawing, const SheetBefore& before) {
    double width = 0, height = 0;
    if (drawing == NULL_TAG || kq_dr_ask_size_of_drawing(drawing, &width, &height) != 0 || !(width > 0) ||
        !(height > 0) || !(before.width > 0) || !(before.height > 0))
        return 0;
    const double f = sheet_unit_factor(before.units, sheet_units_of(drawing));
    double border[4] = {0, 0, width, height}, title[4] = {0, 0, 0, 0};
    bool has_title = false;
    if (kq_dr_sheet_border(drawing, border, title, &has_title) != 0) {
        border[0] = border[1] = 0;
        border[2] = width;
        border[3] = height;
    }
    // A sheet of the same size and units keeps its tables where they stand only when its border and
    // title block are the old ones too: a taller title block would stand under the list. Either way
    // the new template's views are checked against the tables.
    auto same_box = [](const double a[4], const double b[4]) {
        for (int i = 0; i < 4; ++i)
            if (std::fabs(a[i] - b[i]) > ortz::tol::kNoLength) return false;
        return true;
    };
    const bool same_frame = width == before.width && height == before.height && f == 1.0 &&
                            same_box(border, before.border) && has_title == before.has_title &&
                            (!has_title || same_box(title, before.title));
    for (const TableBefore& was : before.tables) {
        const tag_t table = was.table;
        if (QX_OBJ_ask_status(table) != QX_OBJ_ALIVE) continue;
        if (same_frame) {
            tell_table_over_views(kq_dr_views_under_table(table));
            continue;
        }
        QX_TABNOT_params_t params{};
        double box[4];
        // Its whole height in one section, as the new sheet's room decides its sections again.
        double max_height = 0;
        int overflow = -1;
        if (QX_TABNOT_ask_max_height(table, &max_height, &overflow) == 0 && max_height > 0)
            QX_TABNOT_set_max_height(table, 0, overflow);
        if (QX_TABNOT_ask_parameters(table, &params) != 0 || QX_TABNOT_ask_box(table, box) != 0) continue;
        double right = 0, foot = 0; // where the box's right side and foot go
        const double* b = was.box;
        if (was.on_title && has_title) {
            right = border[2] - (before.border[2] - b[2]) * f;
            foot = title[3];
        } else {
            const bool on_right = (b[0] + b[2]) / 2 > before.width / 2;
            const bool on_top = (b[1] + b[3]) / 2 > before.height / 2;
            const double w = box[2] - box[0], h = box[3] - box[1];
            right = on_right ? width - (before.width - b[2]) * f : b[0] * f + w;
            foot = on_top ? height - (before.height - b[3]) * f - h : b[1] * f;
            // A table that stood clear of the old title block stands clear of the new one: one that
            // would now reach down onto it stands on it instead (in sections, as the room needs).
            const bool was_clear = !before.has_title || b[1] >= before.title[3] - ortz::tol::kNoLength ||
                                   b[2] <= before.title[0] || b[0] >= before.title[2];
            if (has_title && was_clear && foot < title[3] - ortz::tol::kNoLength && right > title[0] &&
                right - w < title[2])
                foot = title[3];
        }
        const double shift[2] = {right - box[2], foot - box[1]};
        if (std::fabs(shift[0]) > ortz::tol::kNoLength || std::fabs(shift[1]) > ortz::tol::kNoLength) {
            const double origin[3] = {params.origin[0] + shift[0], params.origin[1] + shift[1], 0};
            if (int rc = QX_TABNOT_set_origin(table, origin)) return rc;
        }
        if (int rc = keep_table_in_border(drawing, table)) return rc;
        // A sheet too small for the views and the table beside them: the drafter is told which.
        tell_table_over_views(kq_dr_views_under_table(table));
    }
    return 0;
}

// An ID symbol of a drawing as it stood before its template was replaced: its texts, its leader
// (object, view, the model point it ends on) and its balloon's place beside the view's borders.
struct BalloonBefore {
    tag_t symbol = NULL_TAG;
    int type = 1;
    std::string upper, lower;
    tag_t object = NULL_TAG, view = NULL_TAG;
    bool into_view = false; // its leader ran into a view
    double point[3] = {0, 0, 0};
    double origin[3] = {0, 0, 0};
    double borders[4] = {0, 0, 0, 0};
};

bool template_is_id_symbol(tag_t object) {
    int type = 0, subtype = 0;
    return QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 && type == QX_DRAFT_ANNOTATION_TYPE &&
           subtype == QX_DRAFT_ID_SYMBOL_SUBTYPE;
}

std::vector<BalloonBefore> balloons_before(tag_t drawing) {
    std::vector<BalloonBefore> out;
    if (drawing == NULL_TAG) return out;
    tag_t object = NULL_TAG;
    const tag_t part = kq_dr_part_of_drawing(drawing);
    while (QX_OBJ_cycle_objs_in_part(part, QX_DRAFT_ANNOTATION_TYPE, &object) == 0 && object != NULL_TAG) {
        tag_t of = NULL_TAG;
        if (!template_is_id_symbol(object) || QX_KQ_ask_drawing_of_object(object, &of) != 0 || of != drawing)
            continue;
        QX_DRF_id_symbol_info_t* info = nullptr;
        if (QX_DRF_ask_id_symbol_info(object, &info) != 0 || info == nullptr) continue;
        BalloonBefore b;
        b.symbol = object;
        b.type = info->type;
        b.upper = info->upper_text;
        b.lower = info->lower_text;
        std::copy(info->origin, info->origin + 3, b.origin);
        if (info->num_leaders >= 1 && info->leaders[0].num_points >= 1) {
            b.object = info->leaders[0].leader_object;
            b.view = info->leaders[0].leader_view;
            b.into_view = b.view != NULL_TAG;
            const double at[2] = {info->leaders[0].points[0], info->leaders[0].points[1]};
            if (b.view != NULL_TAG) QX_VIEW_map_drawing_to_model(b.view, at, b.point);
            if (b.view == NULL_TAG || QX_DRAW_ask_view_borders(b.view, b.borders) != 0) b.view = NULL_TAG;
        }
        QX_DRF_free_idsymbol(info);
        out.push_back(b);
    }
    return out;
}

// The balloons' size on the current sheet (the symbol preference, in the part's units, on the
// sheet in the sheet's units); 0 when it cannot be read.
double balloon_size_now(tag_t drawing) {
    int ints[QX_DRF_PREF_INTS] = {};
    double doubles[QX_DRF_PREF_DOUBLES] = {};
    if (QX_DRF_ask_preferences(0, QX_DRF_PREF_SYMBOLS, ints, doubles) != 0 || !(doubles[kSizeField] > 0))
        return 0;
    int part_units = QX_PART_UNITS_MM;
    QX_PART_ask_units(QX_PART_ask_display_part(), &part_units);
    return doubles[kSizeField] * sheet_unit_factor(part_units, sheet_units_of(drawing));
}

// Where a coordinate beside (or along) a view's old borders stands beside its new ones: as far from
// the side it stood out of (in the new sheet's units), or at the same share of the view's extent.
double template_beside(double x, double lo, double hi, double new_lo, double new_hi, double f) {
    if (x < lo) return new_lo - (lo - x) * f;
    if (x > hi) return new_hi + (x - hi) * f;
    return hi > lo ? new_lo + (x - lo) / (hi - lo) * (new_hi - new_lo) : (new_lo + new_hi) / 2;
}

bool template_boxes_meet(const double a[4], const double b[4]) {
    return std::min(a[2], b[2]) > std::max(a[0], b[0]) && std::min(a[3], b[3]) > std::max(a[1], b[1]);
}

// Every balloon of the drawing follows its view onto the new sheet: beside the view's new borders
// as it stood beside the old ones, its leader ending where it ended on its part. A balloon whose view
// went with the old template, or that finds no place there inside the border clear of the views,
// their labels, the tables, the title block and the other balloons, is removed, and the drafter is
// told which (Auto Create places them again).
int move_balloons_onto_sheet(tag_t drawing, const std::vector<BalloonBefore>& balloons, double f) {
    if (drawing == NULL_TAG || balloons.empty()) return 0;
    double border[4] = {0, 0, 0, 0}, title[4] = {0, 0, 0, 0};
    bool has_title = false;
    if (int rc = kq_dr_sheet_border(drawing, border, title, &has_title)) return rc;
    // What a balloon keeps clear of, each box with the view whose borders it is (0 for the title
    // block, the tables' sections and the views' labels): a leader runs into its own view alone.
    std::vector<std::pair<std::array<double, 4>, tag_t>> taken;
    if (has_title) taken.push_back({{title[0], title[1], title[2], title[3]}, NULL_TAG});
    for (tag_t table : template_tables_of(drawing))
        for (const auto& section : kq_dr_table_section_boxes(table))
            taken.push_back({section, NULL_TAG});
    int n = 0;
    tag_t* views = nullptr;
    if (int rc = QX_DRAW_ask_views(drawing, &n, &views)) return rc;
    for (int i = 0; i < n; ++i) {
        std::array<double, 4> b{};
        if (QX_DRAW_ask_view_borders(views[i], b.data()) == 0) taken.push_back({b, views[i]});
        if (QX_DRAW_ask_view_label_box(views[i], b.data()) == 0) taken.push_back({b, NULL_TAG});
    }
    QX_free(views);
    const double size = balloon_size_now(drawing);
    const double r = size > 0 ? size / 2 : 0;
    std::vector<std::array<double, 2>> placed;
    std::vector<std::string> no_view, no_room;
    auto name_of = [](const BalloonBefore& b) { return b.upper.empty() ? std::string("?") : b.upper; };
    auto inside = [](const std::array<double, 4>& box, double x, double y) {
        const double e = ortz::tol::kNoLength;
        return x > box[0] + e && x < box[2] - e && y > box[1] + e && y < box[3] - e;
    };
    for (const BalloonBefore& b : balloons) {
        if (QX_OBJ_ask_status(b.symbol) != QX_OBJ_ALIVE) {
            no_view.push_back(name_of(b));
            continue;
        }
        if (!b.into_view) {
            // A symbol of no view stays where the drafter put it, while that is inside the border.
            const double* o = b.origin;
            if (o[0] - r >= border[0] && o[1] - r >= border[1] && o[0] + r <= border[2] &&
                o[1] + r <= border[3]) {
                placed.push_back({o[0], o[1]});
                continue;
            }
            if (int rc = QX_DRF_delete_object(b.symbol)) return rc;
            no_room.push_back(name_of(b));
            continue;
        }
        const bool view_kept = b.view != NULL_TAG && QX_OBJ_ask_status(b.view) == QX_OBJ_ALIVE &&
                               b.object != NULL_TAG && QX_OBJ_ask_status(b.object) == QX_OBJ_ALIVE;
        double now[4] = {0, 0, 0, 0};
        if (!view_kept || QX_DRAW_ask_view_borders(b.view, now) != 0) {
            if (int rc = QX_DRF_delete_object(b.symbol)) return rc;
            no_view.push_back(name_of(b));
            continue;
        }
        const double origin[3] = {template_beside(b.origin[0], b.borders[0], b.borders[2], now[0], now[2], f),
                                  template_beside(b.origin[1], b.borders[1], b.borders[3], now[1], now[3], f),
                                  0};
        const double circle[4] = {origin[0] - r, origin[1] - r, origin[0] + r, origin[1] + r};
        bool clear = circle[0] >= border[0] && circle[1] >= border[1] && circle[2] <= border[2] &&
                     circle[3] <= border[3];
        for (const auto& t : taken)
            clear = clear && !template_boxes_meet(circle, t.first.data());
        for (const auto& p : placed)
            clear = clear && std::hypot(p[0] - origin[0], p[1] - origin[1]) >= 2 * r;
        // Its leader, from the balloon's edge to where it ends on its part, runs over nothing but its
        // own view.
        double end[2] = {0, 0};
        if (clear && QX_VIEW_map_model_to_drawing(b.view, b.point, end) == 0) {
            const double length = std::hypot(end[0] - origin[0], end[1] - origin[1]);
            for (int k = 0; clear && k <= 50 && length > r; ++k) {
                const double t = (r + (length - r) * k / 50.0) / length;
                const double x = origin[0] + t * (end[0] - origin[0]),
                             y = origin[1] + t * (end[1] - origin[1]);
                for (const auto& [box, view] : taken)
                    clear = clear && (view == b.view || !inside(box, x, y));
            }
        }
        if (!clear) {
            if (int rc = QX_DRF_delete_object(b.symbol)) return rc;
            no_room.push_back(name_of(b));
            continue;
        }
        const bool moved = std::fabs(origin[0] - b.origin[0]) > ortz::tol::kNoLength ||
                           std::fabs(origin[1] - b.origin[1]) > ortz::tol::kNoLength;
        if (moved) {
            tag_t made = NULL_TAG;
            const QX_DRF_object_t leader{b.object, b.view, 1, 1};
            int rc = 0;
            {
                const ortz::draft::DraftingPreferenceHeld held(
                    QX_DRF_PREF_SYMBOLS, ortz::draft::DraftingPreferenceHeld::Field::Real, kSymbolRealOff, 0);
                rc = QX_DRF_create_id_symbol(b.type, b.upper.c_str(), b.lower.c_str(), origin, 2, 1, &leader,
                                             b.point, &made);
            }
            if (rc != 0) return rc;
            if ((rc = QX_DRF_delete_object(b.symbol)) != 0) return rc;
        }
        placed.push_back({origin[0], origin[1]});
    }
    // Named as the parts list numbers them, in its order.
    auto listed = [](std::vector<std::string> names) {
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const bool na = !a.empty() && std::all_of(a.begin(), a.end(), ::isdigit),
                       nb = !b.empty() && std::all_of(b.begin(), b.end(), ::isdigit);
            if (na && nb) return a.size() != b.size() ? a.size() < b.size() : a < b;
            return na && !nb;
        });
        std::string out;
        for (const std::string& name : names)
            out += (out.empty() ? "" : ", ") + name;
        return out;
    };
    std::string text;
    if (!no_view.empty())
        text += std::string(QX_MSG_translate("The ID symbols of views the new template does not have were "
                                             "removed")) +
                ": " + listed(no_view);
    if (!no_room.empty())
        text += (text.empty() ? "" : ". ") +
                std::string(QX_MSG_translate(
                    "No room on the new sheet beside their views for the ID symbols, which were removed")) +
                ": " + listed(no_room);
    if (!text.empty()) {
        text += ". " + std::string(QX_MSG_translate("Auto Create places them again."));
        uc1601(text.c_str(), 1);
    }
    return 0;
}

} // namespace

std::string kq_dr_views_under_table(tag_t table) {
    QX_TABNOT_params_t params{};
    if (table == NULL_TAG || QX_TABNOT_ask_parameters(table, &params) != 0 || params.drawing == NULL_TAG)
        return {};
    const std::vector<std::array<double, 4>> sections = kq_dr_table_section_boxes(table);
    if (sections.empty()) return {};
    int n = 0;
    tag_t* views = nullptr;
    if (QX_DRAW_ask_views(params.drawing, &n, &views) != 0) return {};
    auto covers = [&sections](const double b[4]) {
        return std::any_of(sections.begin(), sections.end(), [&b](const std::array<double, 4>& s) {
            return std::min(b[2], s[2]) > std::max(b[0], s[0]) && std::min(b[3], s[3]) > std::max(b[1], s[1]);
        });
    };
    // The views, then the labels of views (a section's "SECTION A-A") and the title block it covers.
    std::string over, labels;
    for (int i = 0; i < n; ++i) {
        double b[4];
        char name[133] = "";
        if (QX_VIEW_ask_name(views[i], name) != 0) continue;
        if (QX_DRAW_ask_view_borders(views[i], b) == 0 && covers(b))
            over += (over.empty() ? "" : ", ") + std::string(name);
        if (QX_DRAW_ask_view_label_box(views[i], b) == 0 && covers(b))
            labels +=
                (labels.empty() ? "" : ", ") + std::string(QX_MSG_translate("the label of")) + " " + name;
    }
    QX_free(views);
    if (!labels.empty()) over += (over.empty() ? "" : ", ") + labels;
    double border[4], title[4];
    bool has_title = false;
    if (kq_dr_sheet_border(params.drawing, border, title, &has_title) == 0 && has_title) {
        const double inner[4] = {title[0] + ortz::tol::kNoLength, title[1] + ortz::tol::kNoLength,
                                 title[2] - ortz::tol::kNoLength, title[3] - ortz::tol::kNoLength};
        if (covers(inner))
            over += (over.empty() ? "" : ", ") + std::string(QX_MSG_translate("the title block"));
    }
    return over;
}

std::string kq_dr_table_past_border(tag_t table) {
    QX_TABNOT_params_t params{};
    if (table == NULL_TAG || QX_TABNOT_ask_parameters(table, &params) != 0 || params.drawing == NULL_TAG)
        return {};
    double border[4], title[4];
    bool has_title = false;
    if (kq_dr_sheet_border(params.drawing, border, title, &has_title) != 0) return {};
    const std::vector<std::array<double, 4>> sections = kq_dr_table_section_boxes(table);
    if (sections.empty()) return {};
    std::array<double, 4> box = sections.front();
    for (const auto& b : sections)
        box = {std::min(box[0], b[0]), std::min(box[1], b[1]), std::max(box[2], b[2]),
               std::max(box[3], b[3])};
    const double past[4] = {border[0] - box[0], border[1] - box[1], box[2] - border[2], box[3] - border[3]};
    static const char* const sides[4] = {"its left side", "its foot", "its right side", "its top"};
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (past[i] <= ortz::tol::kNoLength) continue;
        char by[64];
        std::snprintf(by, sizeof by, "%.3f", past[i]);
        text += (text.empty() ? "" : ", ") + std::string(QX_MSG_translate(sides[i])) + " " + by + " " +
                QX_MSG_translate("past it");
    }
    return text;
}

int kq_dr_keep_changed_table_on_sheet(tag_t table, const std::string& over_before) {
    QX_TABNOT_params_t params{};
    if (table == NULL_TAG || QX_TABNOT_ask_parameters(table, &params) != 0 || params.drawing == NULL_TAG)
        return 0;
    if (int rc = keep_table_in_border(params.drawing, table)) return rc;
    const std::string over = kq_dr_views_under_table(table);
    if (over != over_before) tell_table_over_views(over);
    return 0;
}

namespace {

// Deletes the views of the drawing that the old template made and the new one does not make;
// section views first, so that no section view is left without its parent.
int remove_views_not_in(tag_t drawing, const std::vector<std::string>& old_views,
                        const std::vector<std::string>& new_views) {
    if (drawing == NULL_TAG) return 0;
    int n = 0;
    tag_t* views = nullptr;
    if (int rc = QX_DRAW_ask_views(drawing, &n, &views)) return rc;
    std::vector<tag_t> gone;
    for (int i = 0; i < n; ++i) {
        char name[133] = "";
        if (QX_VIEW_ask_name(views[i], name) != 0) continue;
        std::string base = name;
        base = ortz::upper(base.substr(0, base.find('@')));
        auto listed = [&base](const std::vector<std::string>& list) {
            return std::find(list.begin(), list.end(), base) != list.end();
        };
        if (listed(old_views) && !listed(new_views)) gone.push_back(views[i]);
    }
    QX_free(views);
    std::stable_partition(gone.begin(), gone.end(), [](tag_t view) {
        tag_t line = NULL_TAG;
        int kind = 0;
        return QX_DRAW_ask_section_line_of_view(view, &line, &kind) == 0 && line != NULL_TAG;
    });
    for (tag_t view : gone)
        if (int rc = QX_VIEW_delete(view)) return rc;
    return 0;
}

} // namespace

extern "C" {

int KQ_DR_edit_template(int dialog_id, tag_t part, const char* template_name, KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return QX_ERR_bad_argument;
    bool found = false;
    tag_t group = NULL_TAG;
    char imported[KQ_DR_NAME_BUFSIZE] = "";
    if (int rc = KQ_DR_UI_ask_template_name(part, &found, &group, imported)) return rc;
    if (template_name == nullptr) return 0;
    std::string chosen = template_name;
    if (chosen.size() > 4 && lower(chosen.substr(chosen.size() - 4)) == ".prt")
        chosen.resize(chosen.size() - 4);
    if (found && lower(chosen) == lower(imported)) return 0;

    int mark = 0;
    if (int rc = UNDO_TQ_set_mark(QX_UNDO_invisible, nullptr, &mark)) return rc;
    // The sheet, its tables and balloons and the drafter's title texts as they stand before the
    // template goes.
    const SheetBefore before = sheet_before(draw->current_drawing);
    const std::vector<BalloonBefore> balloons = balloons_before(draw->current_drawing);
    const auto titles = ortz::draft::title_texts();
    // The views the old template made, named as its views are: read before it goes.
    std::vector<std::string> old_views;
    int status = found ? template_view_names(imported, draw->dialog_type, &old_views) : 0;
    if (group != NULL_TAG) {
        // The imported template is its border, title block and notes, gathered in the group: they
        // go with it, else the new template's lines would stand over the old ones.
        int n = 0;
        tag_t* members = nullptr;
        status = QX_GROUP_ask_members(group, &n, &members);
        for (int i = 0; status == 0 && i < n; ++i) {
            if (QX_OBJ_ask_status(members[i]) == QX_OBJ_ALIVE) status = QX_DRF_delete_object(members[i]);
        }
        QX_free(members);
        if (status == 0) status = QX_DRF_delete_object(group);
    }
    if (status == 0) {
        status = KQ_DR_get_full_path_name(template_name, kind_folder(draw->dialog_type),
                                          draw->template_info.template_path);
    }
    // One set of views stays: a view of the old template that the new one also has is moved onto
    // the new sheet when the views are made (it keeps its hidden components, section line and
    // balloons); one the new template does not have goes with the old template.
    std::vector<std::string> new_views;
    if (status == 0 && !old_views.empty())
        status = template_view_names(chosen, draw->dialog_type, &new_views);
    if (status == 0 && !old_views.empty())
        status = remove_views_not_in(draw->current_drawing, old_views, new_views);
    if (status == 0) status = KQ_DR_create_dwg_of_template_size(false, dialog_id, nullptr, draw);
    // The drafter's title texts stand in the new title block (the scale is the drawing's own).
    if (status == 0)
        status = ortz::draft::restore_title_texts(titles, draw->dialog_type == KQ_DR_COMPONENT_DRAWING);
    if (status == 0) status = keep_tables_on_sheet(draw->current_drawing, before);
    if (status == 0)
        status =
            move_balloons_onto_sheet(draw->current_drawing, balloons,
                                     sheet_unit_factor(before.units, sheet_units_of(draw->current_drawing)));
    if (status != 0) UNDO_TQ_undo_to_mark(mark, nullptr);
    return status;
}

int KQ_DR_increment_number_in_drawing_name(const char* name, char* next) {
    if (next == nullptr) return 0;
    std::string text = name != nullptr ? name : "";
    if (text.size() > KQ_DR_NAME_BUFSIZE - 1) text.resize(KQ_DR_NAME_BUFSIZE - 1);
    std::string result = text;
    // Digits at the end, from the last character towards the second; the first is never examined.
    if (text.size() > 1) {
        size_t start = text.size();
        while (start > 1 && std::isdigit(static_cast<unsigned char>(text[start - 1])))
            --start;
        if (start > 1 || !std::isdigit(static_cast<unsigned char>(text[1]))) {
            result = text.substr(0, start) + decimal_plus_one(text.substr(start));
        }
    }
    ortz::copy_text(next, KQ_DR_NAME_BUFSIZE, result);
    return 0;
}

int KQ_DR_ask_view_names_in_template(const char* template_path, int* count, char*** names) {
    if (template_path == nullptr || count == nullptr || names == nullptr) return QX_ERR_bad_argument;
    *count = 0;
    *names = nullptr;
    tag_t tmpl = NULL_TAG;
    bool opened = false;
    if (int rc = load_part(template_path, &tmpl, &opened)) return rc;
    ortz::PartGuard work{ortz::PartGuard::none, kQuietWorkPart};
    if (int rc = work.set_work_quietly(tmpl); rc != 0) return rc;
    int n_drawings = 0;
    tag_t* drawings = nullptr;
    int status = QX_DRAW_ask_drawings(tmpl, &n_drawings, &drawings);
    int n_views = 0;
    tag_t* views = nullptr;
    if (status == 0 && n_drawings > 0) status = QX_DRAW_ask_views(drawings[0], &n_views, &views);
    QX_free(drawings);
    if (status == 0 && n_views > 0) {
        int error = 0;
        *names =
            static_cast<char**>(QX_allocate_memory(static_cast<unsigned>(sizeof(char*) * n_views), &error));
        if (*names == nullptr) status = error != 0 ? error : QX_ERR_NO_MEMORY;
        for (int i = 0; status == 0 && i < n_views; ++i) {
            char name[133] = "";
            if ((status = QX_VIEW_ask_name(views[i], name)) != 0) break;
            if (char* at = std::strchr(name, '@')) *at = '\0';
            char* block = static_cast<char*>(QX_allocate_memory(kNameBlock, &error));
            if (block == nullptr) {
                status = error != 0 ? error : QX_ERR_NO_MEMORY;
                break;
            }
            ortz::copy_text(block, kNameBlock, name);
            (*names)[(*count)++] = block;
        }
        if (*count == 0) {
            QX_free(*names);
            *names = nullptr;
        }
    }
    QX_free(views);
    return status;
}

int KQ_DR_get_view_info(bool keep_suffix, KQ_DR_draw_template_t* templates) {
    if (templates == nullptr) return QX_ERR_bad_argument;
    free_view_records(templates);
    if (templates->view_count <= 0 || templates->view_tags == nullptr) return 0;
    int error = 0;
    templates->views = static_cast<KQ_DR_template_view_t*>(QX_allocate_memory(
        static_cast<unsigned>(sizeof(KQ_DR_template_view_t) * templates->view_count), &error));
    if (templates->views == nullptr) return error != 0 ? error : QX_ERR_NO_MEMORY;
    for (int i = 0; i < templates->view_count; ++i) {
        KQ_DR_template_view_t& record = templates->views[i];
        record = KQ_DR_template_view_t{};
        char name[133] = "";
        if (int rc = QX_VIEW_ask_name(templates->view_tags[i], name)) return rc;
        std::string text = lower(name);
        if (!keep_suffix) text = text.substr(0, text.find('@'));
        ortz::copy_text(record.view_name, text);
        if (int rc = QX_VIEW_ask_scale(templates->view_tags[i], &record.scale)) return rc;
        double point[3] = {0, 0, 0};
        if (int rc = QX_DRAW_ask_drawing_ref_pt(templates->view_tags[i], point)) return rc;
        record.ref_point[0] = point[0];
        record.ref_point[1] = point[1];
        record.ref_point[2] = 0.0;
    }
    return 0;
}

int KQ_DR_create_drawing(tag_t part, const char* master_file, char* sheet_name, const char* template_path,
                         KQ_DR_view_sel_t* view_selection) {
    if (part == NULL_TAG) return 0;
    // A template path longer than the drawing record holds is refused with a message before
    // anything is changed, never cut into another file's name.
    char template_spec[KQ_DR_FILE_BUFSIZE] = "";
    if (!ortz::copy_whole_path(template_spec, sizeof template_spec,
                               template_path != nullptr ? template_path : ""))
        return QX_ERR_FILE_SPEC_TOO_LONG;
    if (QX_PART_ask_display_part() != part) {
        if (int rc = PART_set_displayed_part(part)) return rc;
    }
    const char* master = master_file != nullptr ? master_file : "";
    if (int rc = QX_ATTR_assign_string(part, "MASTER MODEL FILE NAME", master)) return rc;
    if (int rc = QX_ATTR_assign_string(part, "DRAWING SHEET NAME", sheet_name != nullptr ? sheet_name : ""))
        return rc;
    if (master[0] != '\0') {
        std::string spec = master;
        if (!ortz::managed_mode()) {
            char folder[ORTZSHARE_PATH_SIZE] = "", name[ORTZSHARE_PATH_SIZE] = "";
            zb_ask_project_path(folder, name);
            char joined[QX_FILE_SPEC_BUFSIZE] = "";
            if (int rc = QX_FILE_join_spec(folder, master, QX_FILE_TYPE_PART, joined)) return rc;
            spec = joined;
        }
        if (int rc = KQ_DR_create_master_model_drawing(spec.c_str())) return rc;
    }
    KQ_DR_draw_t temporary;
    kq_dr_draw_init(&temporary);
    ortz::copy_text(temporary.template_info.template_path, template_spec);
    temporary.dialog_type = KQ_DR_COMPONENT_DRAWING;
    temporary.view_selection = view_selection;
    int status = KQ_DR_create_dwg_of_template_size(true, 0, sheet_name, &temporary);
    kq_dr_draw_free(&temporary);
    return status;
}

} // extern "C"
