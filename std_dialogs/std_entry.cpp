// The standard-part command: entry, catalogs by unit, the classic dialogs and the host's command
// class.
#include "ortzcomint/std_entry.h"

#include "catalog_order.h"
#include "core/host_helpers.h"
#include "core/std_catalog_internal.h"
#include "core/std_data_layer_internal.h"

#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/text_files.h"
#include "ortzcomint/std_catalog.h"
#include "ortzshare/custdef.h"
#include "ortzshare/datafile.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/csys.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/libneeds_preferences.h"
#include "qx/libneeds_std_library.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "std_dialogs/std_dialog_tables.h"
#include "std_dialogs/std_last_settings.h"
#include "std_dialogs/std_remove_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kLayer99 = 99;
constexpr int kEntryObjectAlive = 3;
constexpr const char* kTitle = "Standard Part Management";
constexpr const char* kStdPartClass = "OKV::ToolingUI::UICompStandardPart";
constexpr const char* kEntryName = "TQMOLD_STANDARD_PART";

// Module state of the entry. The layer status is the host's code; 2 until the first save.
int g_layer99_status = 2;
// Work part and WCS remembered by ToolingUI_EnterStandardPartFunction and put back by
// ToolingUI_ExitStandardPartFunction, which also resets the work part to NULL_TAG.
tag_t g_saved_work_part = NULL_TAG;
tag_t g_saved_wcs = NULL_TAG;

// Shows the one line in an information dialog under the translated kTitle.
void information(const std::string& line) {
    const char* lines[] = {line.c_str()};
    QX_UI_information_dialog(QX_MSG_translate(kTitle), 1, lines);
}

// When the host cannot report the status, the value saved earlier (or the starting 2) is kept, so
// a failed ask never overwrites it.
void save_layer99() {
    int status = 0;
    if (QX_LAYER_ask_status(kLayer99, &status) == 0) g_layer99_status = status;
}

void restore_layer99() {
    QX_LAYER_set_status(kLayer99, g_layer99_status);
}

// The WCS becomes the remembered one when it is still alive, else the absolute system.
void restore_wcs(tag_t wcs) {
    // A remembered system is reused only while its object status is kEntryObjectAlive; a NULL_TAG
    // or any other status falls through to the absolute system.
    if (wcs != NULL_TAG && QX_OBJ_ask_status(wcs) == kEntryObjectAlive) {
        QX_CSYS_set_wcs(wcs);
        return;
    }
    // An identity orientation at the origin makes a temporary system that becomes the WCS; if
    // either create call fails, the WCS is left as it is.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double origin[3] = {0, 0, 0};
    tag_t matrix = NULL_TAG, csys = NULL_TAG;
    if (QX_CSYS_create_matrix(identity, &matrix) == 0 && QX_CSYS_create_temp_csys(origin, matrix, &csys) == 0)
        QX_CSYS_set_wcs(csys);
}

using ortz::trim;

using ortz::to_vector;

// Far above any master register (the shipped ones hold a few dozen catalogs).
constexpr std::size_t kMaxRegisterBytes = std::size_t(64) << 20;

// Reads the register sheet of the unit: one catalog per record, its sheet in the second column.
// The records are walked in sheet order by row; no condition is built from a catalog name.
void read_register(int app, const char* sheet_spec, const char* workbook, kq_std_client_data* record) {
    int kind = 0;
    // A workbook that is absent, or whose existence cannot be asked, is passed over without a
    // message; only one that is present but unusable is reported.
    if (QX_FILE_ask_exists(workbook, &kind) != 0 || kind == 0) return;
    // Guarded as the catalog lists are: a folder, a pipe, a device or a file far larger than any
    // register in its place is told, naming it, and not read.
    std::string reason;
    if (ortz::check_plain_file(workbook, kMaxRegisterBytes, &reason) != ortz::TextFileStatus::ok) {
        ORTZSHARE_printf("%s\n", reason.c_str());
        uc1601(reason.c_str(), 1);
        return;
    }
    sheet_table table{};
    if (const int rc = ORTZSHARE_read_spreadsheet(app, sheet_spec, &table); rc != 0) {
        // The table is released before returning on every failure, so nothing the read left in it
        // is kept.
        sheet_release_memo(&table);
        // A register that is there but cannot be read (damaged, of an older form, too large or too
        // slow) is told: its catalogs are not offered; catalogs of their own files still are.
        if (rc == SHEET_ERR_OLDER_FORM || rc == SHEET_ERR_DAMAGED || rc == SHEET_ERR_TOO_SLOW ||
            rc == SHEET_ERR_MEMORY || rc == SHEET_ERR_REPEATED_SHEET) {
            const std::string why = "The register's list of catalogs cannot be read: " +
                                    ortz::sheet_read_refusal(rc, sheet_spec) +
                                    ". The catalogs it lists are not offered.";
            uc1601(why.c_str(), 1);
        }
        // Any other error code ends the read without a message.
        return;
    }
    std::vector<std::string> names, specs;
    // A negative field start means the sheet has no records, so the loop body never runs.
    int start = sheet_ask_field_start_no(&table);
    for (int r = start; start >= 0 && r < table.row_count; ++r) {
        ortz::RecordRow kind = ortz::record_row_kind(&table, r);
        if (kind == ortz::RecordRow::end) break;
        if (kind == ortz::RecordRow::blank) continue;
        char** row = table.rows[r];
        // The first column is the catalog name. The second column names its sheet: a row {"A",
        // "A_SHEET"} gives the spec "/standard/standard_reg.xs4::A_SHEET", and a missing second
        // column gives a spec ending in "::". Specs longer than the 300-byte buffer are cut short
        // by snprintf.
        names.emplace_back(row[0]);
        char spec[300];
        std::snprintf(spec, sizeof spec, "/standard/%s::%s", "standard_reg.xs4",
                      table.col_count > 1 && row[1] ? row[1] : "");
        specs.emplace_back(spec);
    }
    sheet_release_memo(&table);
    // A register with no usable rows leaves the record's lists and title untouched.
    if (names.empty()) return;
    record->title[0] = '\0';
    ortz::set_catalog_lists(record, names, specs);
}

void order_catalogs(int app, kq_std_client_data* record) {
    char order_text[800] = "";
    // The default order is the KQ_StandardCatalogOrder list value, read into a buffer of 800
    // bytes.
    QX_DEFAULTS_ask_value("KQ_StandardCatalogOrder", QX_DEFAULT_LIST, order_text, sizeof order_text);
    std::string order = order_text;
    (void)app;
    std::string saved_catalog, sequence;
    bool has_catalog = false;
    // A saved sequence replaces the default only when it reads without error, names a catalog, is
    // not empty and that catalog is among the record's current names.
    if (ortz::read_catalog_sequence(saved_catalog, sequence, has_catalog) == 0 && has_catalog &&
        !sequence.empty() && zb_str_list_find(record->catalog_names, saved_catalog.c_str()) >= 0)
        order = sequence;

    std::vector<std::string> entries;
    if (!order.empty()) {
        // Splits on commas and trims each part, keeping empty parts: "X, ,Y" gives {"X", "", "Y"},
        // and "X" alone gives {"X"}.
        std::size_t pos = 0;
        while (true) {
            std::size_t comma = order.find(',', pos);
            entries.push_back(
                trim(order.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }

    // The record's lists are replaced by the reordered names and specs, so the dialog shows
    // catalogs in this order.
    ortz::CatalogLists ordered = ortz::ordered_catalogs(record, entries);
    ortz::set_catalog_lists(record, ordered.names, ordered.specs);
}

int run_std_dialog(const char* file, bool die, kq_std_client_data* record, int* response) {
    int count = 0;
    QX_STYLER_callback_info_t* table = ortz::std_dialog_table(die, &count);
    // A sheet refused in an earlier dialog is told again in this one.
    ortz::set_unusable_data_sheet("");
    int local = 0;
    // When the caller passes no response pointer, a local int receives the answer.
    int status = QX_STYLER_create_dialog(file, table, count, record, response ? response : &local);
    // A dialog that fails to open is reported on the status line, and its status is still returned
    // to the caller.
    if (status != 0) {
        const std::string message = ortz::fail_text(status);
        QX_UI_set_status(message.c_str());
    }
    return status;
}

int exit_callback() {
    return ToolingUI_ExitStandardPartFunction(0);
}

// The host's library collection gets the host's hooks, the entry name and the library type of
// the application; then the host's standard-part command class runs.
void host_road() {
    int present = 0;
    // Nothing is set when the collection cannot be asked or is not present.
    if (QX_TOOLING_ask_std_collection(&present) != 0 || !present) return;
    int old_type = 0;
    QX_TOOLING_ask_std_library_type(&old_type);
    QX_TOOLING_set_std_hooks(KRUNAVStandardPartPostProcessFun, KRUNAVStandardPartPreFilterFun, kEntryName);
    int app = TOOLING_get_wizard_type();
    // The library type follows the application: mold gives 1, die gives 11, the fifth application
    // gives 21; any other application keeps the current type.
    int type = app == ortz::kMoldApp ? 1 : app == ortz::kDieApp ? 11 : app == ortz::kFifthApp ? 21 : old_type;
    QX_TOOLING_set_std_library_type(type);
    // A change of library type clears the application's last library path.
    if (type != old_type) QX_TOOLING_set_std_last_library_path(app, "");
    int count = 0;
    QX_TOOLING_ask_std_library_count(app, &count);
    // Each library of the application gets the same post-process and pre-filter hooks and entry
    // name as the collection.
    for (int i = 0; i < count; ++i)
        QX_TOOLING_set_std_library_hooks(app, i, KRUNAVStandardPartPostProcessFun,
                                         KRUNAVStandardPartPreFilterFun, kEntryName);
    // The command class is set before the global entry, which runs the enter function, launches
    // the named command and registers exit_callback.
    UIFW_set_command_class(kStdPartClass);
    TQUI_enter_global_da2(nullptr, UIFW_launch_named_command, ToolingUI_EnterStandardPartFunction,
                          exit_callback);
}

} // namespace

// A qsort-style comparator over an array of C strings: each argument points to a char pointer. The
// result is folded to -1, 0 or 1, so "abc" against "abd" gives -1.
extern "C" int zb_compare_strings(const void* a, const void* b) {
    const unsigned char* x = *static_cast<const unsigned char* const*>(a);
    const unsigned char* y = *static_cast<const unsigned char* const*>(b);
    int c = std::strcmp(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(y));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

extern "C" int zb_find_str_in_list(char** list, const char* text) {
    // A null list or a null text gives -1 without searching.
    if (list == nullptr || text == nullptr) return -1;
    return zb_str_list_find(list, text);
}

extern "C" void zb_trim_blanks(char* text) {
    if (text == nullptr) return;
    std::string t = trim(text);
    // The trimmed text is never longer than the original, so copying it back into the same buffer
    // with its terminator stays inside that buffer.
    std::memmove(text, t.c_str(), t.size() + 1);
}

extern "C" int zb_set_proj_as_default(void) {
    int app = KVLSHARE_get_wizard_type();
    // The own-names die application succeeds without changing anything; any application other than
    // mold or die fails with -1.
    if (app == ortz::kDieOwnNamesApp) return 0;
    if (app != ortz::kMoldApp && app != ortz::kDieApp) return -1;
    tag_t part = NULL_TAG;
    // The project part is found through ZB_TOP for mold and SVX_PROJECT for die.
    if (TOOLING_ask_attribute_part(app == ortz::kMoldApp ? "ZB_TOP" : "SVX_PROJECT", &part) != 0 ||
        part == NULL_TAG)
        return -1;
    char name[QX_FSPEC_BUFSIZE], folder[QX_FILE_SPEC_BUFSIZE], file[QX_FILE_SPEC_BUFSIZE];
    if (QX_PART_ask_part_name(part, name) != 0 ||
        QX_FILE_split_spec(name, QX_FILE_TYPE_PART, folder, file) != 0)
        return -1;
    // Only the folder part of the project part's file spec is handed to uc4566.
    uc4566(1, folder);
    return 0;
}

extern "C" int kq_std_type(tag_t object, kq_std_client_data* /*client_data*/) {
    // Objects that are NULL_TAG, or whose status is not kEntryObjectAlive, are refused with -1.
    if (object == NULL_TAG || QX_OBJ_ask_status(object) != kEntryObjectAlive) return -1;
    // For an occurrence, the attribute goes on its prototype, so every occurrence of the part
    // carries it.
    tag_t part = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    char value[16];
    std::snprintf(value, sizeof value, "%d", 2);
    TOOLING_attr_assign(part, "KQ_COMPONENT_TYPE", value);
    return 0;
}

extern "C" int kq_std_filter(tag_t object) {
    tag_t proto = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    tag_t part = NULL_TAG;
    if (PART_ask_part_of_object(proto, &part) != 0 || part == NULL_TAG) return -1;
    int type = 0, found = 0;
    QX_ATTR_ask_integer(part, "KQ_COMPONENT_TYPE", &type, &found);
    // Returns 0 for parts without KQ_COMPONENT_TYPE or with type 2, the value kq_std_type writes;
    // type 3 also gives 0 outside the mold application, and every other case gives -1.
    if (!found || type == 2) return 0;
    if (KVLSHARE_get_wizard_type() != ortz::kMoldApp && type == 3) return 0;
    return -1;
}

extern "C" int ZB_STD_open_unit_catalog(int unit, kq_std_client_data* record) {
    if (record == nullptr) return -1;
    int app = KVLSHARE_get_wizard_type();
    int mixed = 0;
    ORTZSHARE_get_customer_default(app, "KQ_LOAD_MIXED_UNIT", 0, ORTZSHARE_CD_LOGICAL, &mixed);
    // With mixed-unit loading off, the unit the caller asked for is ignored and the project unit
    // is used.
    if (mixed == 0) unit = zb_ask_proj_unit();
    const char* sheet = unit == 1 ? "::METRIC" : unit == 2 ? "::ENGLISH" : nullptr;
    const char* folder = unit == 1 ? "metric" : "english";
    // Only units 1 and 2 are known; any other unit returns -1 before any file is looked up.
    if (sheet == nullptr) return -1;

    // Unit 1 gives "/standard/standard_reg.xs4::METRIC", and unit 2 gives the same path with
    // "::ENGLISH".
    std::string spec = std::string("/standard/standard_reg.xs4") + sheet;
    char sheet_path[ORTZSHARE_PATH_SIZE], workbook[ORTZSHARE_PATH_SIZE], unit_folder[ORTZSHARE_PATH_SIZE];
    if (ORTZSHARE_ask_mold_fspec(app, spec.c_str(), sheet_path) != 0) return -1;
    if (ORTZSHARE_ask_mold_fspec(app, "/standard/standard_reg.xs4", workbook) != 0) return -1;

    // Register catalogs are read first, then catalogs found in the unit's subfolder are added, and
    // only then is the combined list ordered.
    read_register(app, sheet_path, workbook, record);
    if (ORTZSHARE_ask_mold_fspec(app, (std::string("/standard/") + folder).c_str(), unit_folder) == 0)
        zb_search_subdirectory_catalog(unit_folder, record);
    order_catalogs(app, record);
    // These hooks are installed even when no catalog was found.
    record->post_add = kq_std_type;
    record->pick_filter = kq_std_filter;
    return 0;
}

extern "C" int kq_anycatalog(void) {
    kq_std_client_data record;
    if (kq_client_data_init(&record) != 0) return -1;
    int unit = zb_ask_proj_unit();
    ortz::LastItems last;
    ortz::read_last_items(last);
    // When the remembered unit is 1, the unit is swapped against the project unit: 2 becomes 1,
    // and anything else becomes 2.
    if (last.has_unit && last.unit == 1) unit = unit == 2 ? 1 : 2;
    // Its return value is not checked; an empty catalog list below is what reports a failure.
    ZB_STD_open_unit_catalog(unit, &record);

    if (last.has_catalog) ortz::copy_text(record.last_catalog, last.catalog);
    if (last.has_class) ortz::copy_text(record.last_class, last.klass);
    if (last.has_part) ortz::copy_text(record.last_part, last.part);
    record.mixed_unit_enabled = 1;
    record.remember_settings = 1;
    ortz::copy_text(record.title, QX_MSG_translate("Standard Part Design"));

    int result = -1;
    // The die application opens its own dialog; every other application opens the mold one.
    if (zb_str_list_count(record.catalog_names) > 0) {
        int response = 0;
        if (KVLSHARE_get_wizard_type() == ortz::kDieApp)
            SVX_standard_entry(&record, &response);
        else
            kq_standard_entry(&record, &response);
        result = 0;
    } else {
#ifdef ORTZ_LEGACY_BUILD
        uc1601(QX_MSG_translate("Failed to open register file."), 1);
#else
        char folder[ORTZSHARE_PATH_SIZE] = "";
        int kind = 0;
        // The database message is shown when the standard folder cannot be resolved, cannot be
        // asked, or is of any kind other than 2; otherwise the register itself is blamed.
        if (ORTZSHARE_ask_mold_fspec(KVLSHARE_get_wizard_type(), "/standard", folder) != 0 ||
            QX_FILE_ask_exists(folder, &kind) != 0 || kind != 2) {
            char text[600];
            std::snprintf(text, sizeof text,
                          QX_MSG_translate("Could not find standard part database in : \n %s"), folder);
            information(text);
        } else {
            information(QX_MSG_translate("Failed to open register file."));
        }
#endif
    }
    // These lists are freed whether or not the dialog ran.
    zb_free_str_list(&record.catalog_names);
    zb_free_str_list(&record.catalog_specs);
    zb_free_str_list(&record.bitmaps);
    return result;
}

extern "C" int kq_standard_entry(kq_std_client_data* record, int* response) {
    // The work part name, work occurrence, display part and WCS are taken before the dialog so
    // they can be put back after it.
    tag_t work = CONTEXT_ask_work_part();
    char work_name[QX_FSPEC_BUFSIZE] = "";
    if (work != NULL_TAG) QX_PART_ask_part_name(work, work_name);
    tag_t work_occ = QX_ASSEM_ask_work_occurrence();
    tag_t display = QX_PART_ask_display_part();
    tag_t wcs = NULL_TAG;
    QX_CSYS_ask_wcs(&wcs);
    zb_set_proj_as_default();

    int status = run_std_dialog("zb_standard_ui.dlg", false, record, response);

    tag_t again = NULL_TAG;
    // The work part is found again by its saved name rather than by its tag; nothing is restored
    // when the name was empty or no loaded part carries it.
    if (work_name[0] != '\0' && PART_ask_part_of_filename(work_name, &again) == 0 && again != NULL_TAG) {
        ASSY_set_work_part(again);
        // The work occurrence is restored only when the work part differed from the display part
        // and the occurrence is still alive.
        if (work != display && work_occ != NULL_TAG && QX_OBJ_ask_status(work_occ) == kEntryObjectAlive)
            QX_ASSEM_set_work_occurrence(work_occ);
    }
    restore_wcs(wcs);
    return status;
}

extern "C" int SVX_standard_entry(kq_std_client_data* record, int* response) {
    tag_t work = CONTEXT_ask_work_part();
    tag_t work_occ = QX_ASSEM_ask_work_occurrence();
    tag_t display = QX_PART_ask_display_part();
    tag_t die = NULL_TAG;
    // The die part, when present, gets blank status 0 before the dialog.
    if (TOOLING_ask_attribute_part("SVX_DIE", &die) == 0 && die != NULL_TAG) QX_OBJ_set_blank_status(die, 0);
    tag_t project = NULL_TAG;
    if (TOOLING_ask_attribute_part("SVX_PROJECT", &project) == 0 && project != NULL_TAG) {
        char name[QX_FSPEC_BUFSIZE], folder[QX_FILE_SPEC_BUFSIZE], file[QX_FILE_SPEC_BUFSIZE];
        if (QX_PART_ask_part_name(project, name) == 0 &&
            QX_FILE_split_spec(name, QX_FILE_TYPE_PART, folder, file) == 0)
            uc4566(1, folder);
    }

    int status = run_std_dialog("svx_standard_ui.dlg", true, record, response);

    // Restores the work occurrence when it is still alive and the work part was not the display
    // part; otherwise it falls back to the saved work part if that part is still alive.
    if (work != display && work_occ != NULL_TAG && QX_OBJ_ask_status(work_occ) == kEntryObjectAlive)
        QX_ASSEM_set_work_occurrence(work_occ);
    else if (work != NULL_TAG && QX_OBJ_ask_status(work) == kEntryObjectAlive)
        ASSY_set_work_part(work);
    return status;
}

extern "C" int ToolingUI_EnterStandardPartFunction(void) {
    // The work part and WCS are saved for the exit function; the WCS is reset first, so a failed
    // ask leaves NULL_TAG and the exit then falls back to the absolute system.
    g_saved_work_part = CONTEXT_ask_work_part();
    g_saved_wcs = NULL_TAG;
    QX_CSYS_ask_wcs(&g_saved_wcs);
    RTENV_set_env(5);
    return 1;
}

extern "C" int ToolingUI_ExitStandardPartFunction(int /*unused*/) {
    // The saved work part comes back only while it is still alive.
    if (g_saved_work_part != NULL_TAG && QX_OBJ_ask_status(g_saved_work_part) == kEntryObjectAlive)
        ASSY_set_work_part(g_saved_work_part);
    restore_wcs(g_saved_wcs);
    restore_layer99();
    g_saved_work_part = NULL_TAG;
    // A session still open at exit is closed here.
    if (QX_SESSION_is_open()) QX_SESSION_close();
    return 1;
}

// The classic standard-part dialog inside the application's module; false when the module does
// not start.
static bool run_classic_dialog() {
    int app = KVLSHARE_get_wizard_type();
    // A module that fails to start returns false before any help context is pushed.
    if (ORTZSHARE_module_start(app) != 0) return false;
    // The help context is popped and the module ended in the reverse order of their start.
    HELP_push_context(app == ortz::kDieApp ? "SVXKZ_standard_part" : "MOLD_standard");
    kq_anycatalog();
    HELP_pop_context();
    ORTZSHARE_module_end();
    return true;
}

extern "C" void KQ_STD_entry(void) {
#ifdef ORTZ_LEGACY_BUILD
    // The older build always opens the classic dialog: no root-part test, no preference, no
    // layer 99.
    run_classic_dialog();
    return;
#endif
    // Without a root part the command stops before layer 99 or any file is touched.
    if (CONTEXT_ask_root_part() == NULL_TAG) {
        information(QX_MSG_translate("No active part"));
        return;
    }
    // What an earlier run's Remove left waiting in the project folder is judged again first.
    ortz::settle_removed_part_files();
    // The layer 99 status is saved before either route runs and restored after it; a module that
    // fails to start returns before the restore.
    save_layer99();
    int classic = 0;
    QX_PREF_ask_logical("TOOLING_StandardPartEntry", &classic);
    // The classic dialog needs the TOOLING_StandardPartEntry preference, and the fifth application
    // always takes the host's route.
    if (classic && TOOLING_get_wizard_type() != ortz::kFifthApp) {
        if (!run_classic_dialog()) return;
    } else {
        host_road();
    }
    restore_layer99();
}
