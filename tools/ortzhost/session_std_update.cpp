// Session script command std-update: a standard part of the shipped library follows a record of
// its data sheet through the library's sheet-driven update, found by name in the loaded library,
// and the part with its components is listed, as the standard-part dialog would leave it.
#include "session_std_update.h"

#include "ortzshare/datafile.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ortzhost {

namespace {

// The buffer starts empty, so the result is "" if the call fills nothing.
std::string simple_name(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_simple_name(part, name);
    return name;
}

// Writes one listing line per item, each prefixed with the part's simple name. The caller opens
// the listing window first.
void list_part(tag_t part) {
    std::string name = simple_name(part);
    int n = 0;
    tag_t* exps = nullptr;
    // Definitions that cannot be read or come back null are skipped; each text is freed either
    // way.
    if (QX_EXP_ask_part_expressions(part, &n, &exps) == 0) {
        for (int i = 0; i < n; ++i) {
            char* text = nullptr;
            if (QX_EXP_ask_definition(exps[i], &text) == 0 && text)
                QX_UI_write_listing_window((name + ": " + text).c_str());
            QX_free(text);
        }
    }
    QX_free(exps);
    QX_ATTR_info_t* attrs = nullptr;
    // `n` is reused for each query, since every query sets it again.
    if (QX_ATTR_ask_attributes(part, &n, &attrs) == 0) {
        for (int i = 0; i < n; ++i)
            QX_UI_write_listing_window(
                (name + ": attribute " + attrs[i].title + " = " + attrs[i].value).c_str());
    }
    QX_free(attrs);
    // Attributes of the named solid bodies (false-body attributes among them).
    tag_t* bodies = nullptr;
    if (QX_MODL_ask_bodies_of_part(part, &n, &bodies) == 0) {
        for (int b = 0; b < n; ++b) {
            char body[QX_NAME_BUFSIZE] = "";
            int count = 0;
            QX_ATTR_info_t* list = nullptr;
            // Bodies without a name, or whose attributes cannot be read, are skipped; an unnamed
            // body therefore lists nothing even when it has attributes.
            if (QX_OBJ_ask_name(bodies[b], body) != 0 || !*body ||
                QX_ATTR_ask_attributes(bodies[b], &count, &list) != 0) {
                QX_free(list);
                continue;
            }
            for (int i = 0; i < count; ++i)
                QX_UI_write_listing_window(
                    (name + ": body " + body + " attribute " + list[i].title + " = " + list[i].value)
                        .c_str());
            QX_free(list);
        }
    }
    QX_free(bodies);
    // Points that carry attributes (concept-design points among them): where they are and what
    // they carry.
    tag_t point = NULL_TAG;
    // Cycling starts from NULL_TAG and is handed the previous point to get the next. It stops on a
    // failing call or when NULL_TAG comes back.
    while (QX_OBJ_cycle_objs_in_part(part, QX_point_type, &point) == 0 && point != NULL_TAG) {
        int count = 0;
        QX_ATTR_info_t* list = nullptr;
        // Points without attributes are skipped before their position is asked for.
        if (QX_ATTR_ask_attributes(point, &count, &list) != 0 || count == 0) {
            QX_free(list);
            continue;
        }
        double at[3] = {0, 0, 0};
        QX_CURVE_ask_point(point, at);
        char where[128];
        std::snprintf(where, sizeof where, ": point at %g %g %g", at[0], at[1], at[2]);
        QX_UI_write_listing_window((name + where).c_str());
        for (int i = 0; i < count; ++i)
            QX_UI_write_listing_window(
                (name + ": point attribute " + list[i].title + " = " + list[i].value).c_str());
        QX_free(list);
    }
}

// Walk callback: lists each occurrence's prototype part when it has one, and returns 0 for every
// occurrence; the other two arguments are unused.
int list_component(tag_t occurrence, int, void*) {
    if (tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence); part != NULL_TAG) list_part(part);
    return 0;
}

using ChangeDimension = int (*)(int, const char*, sheet_table*, char**, char**);

// Opens the library part of a data sheet (when not loaded), updates it from the first record that
// meets the condition and lists the part and its components. The result of the update, -1 when
// the sheet, the part or the record cannot be had; `why` then says which.
int update_library_part(ChangeDimension change, const char* spec, const char* condition, std::string& why) {
    // A null argument returns -1 with `why` left empty, which std-update reports as "the update
    // failed (-1)".
    if (spec == nullptr || condition == nullptr) return -1;
    int app = KVLSHARE_get_wizard_type();
    char path[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(app, spec, path) != 0) {
        why = std::string("no data tree holds ") + spec;
        return -1;
    }
    sheet_table sheet{};
    // On a failed read the sheet is released right here. After a successful read, `release` frees
    // it on every return below.
    if (int read = ORTZSHARE_read_spreadsheet(app, path, &sheet); read != 0) {
        sheet_release_memo(&sheet);
        why = std::string(read == SHEET_ERR_NO_SHEET ? "no such sheet: " : "no such data sheet: ") + path;
        return -1;
    }
    struct Release {
        sheet_table* t;
        ~Release() { sheet_release_memo(t); }
    } release{&sheet};

    std::string file = path;
    // The path may name a sheet after "::", and only the file part is used. For example, a name
    // "pin.xls" gives the stem "pin" and the part file "pin.prt".
    if (std::size_t sheet_sep = file.find("::"); sheet_sep != std::string::npos) file.resize(sheet_sep);
    char folder[QX_FSPEC_BUFSIZE] = "", name[QX_FSPEC_BUFSIZE] = "";
    // A spec that cannot be split returns -1 with `why` empty.
    if (QX_FILE_split_spec(file.c_str(), QX_FILE_TYPE_OTHER, folder, name) != 0) return -1;
    std::string stem = name;
    if (std::size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);

    tag_t part = NULL_TAG;
    // The part is looked up among loaded parts first, and opened from the sheet's folder only when
    // it is not loaded.
    PART_ask_part_of_filename((stem + ".prt").c_str(), &part);
    if (part == NULL_TAG) {
        QX_ASSEM_options_t previous{};
        // The tooling's assembly options apply only to this open; the previous ones are restored
        // whether it succeeded or not.
        TOOLING_ASSY_set_kq_assem_options(&previous);
        int rc = QX_PART_open((std::string(folder) + "\\" + stem + ".prt").c_str(), &part, nullptr);
        QX_ASSEM_set_assem_options(&previous);
        if (rc != 0 || part == NULL_TAG) {
            why = "no library part " + stem + ".prt next to the data sheet";
            return -1;
        }
    }

    // A result of 0 or less means no record meets the condition. The field values below are read
    // after this search.
    if (sheet_search_record(&sheet, condition, nullptr, nullptr) <= 0) {
        why = std::string("no record of ") + spec + " meets " + condition;
        return -1;
    }
    char** fields = nullptr;
    sheet_get_field_name_list(&sheet, &fields);
    std::vector<std::string> names, values;
    // Every field of the sheet is copied into std::strings, so the library's name list can be
    // freed before the update's own lists are built.
    for (char** f = fields; f && *f; ++f) {
        char value[256] = "";
        sheet_get_field_value(&sheet, *f, value, sizeof value);
        // A list value goes in whole, as the dialog's add loop hands it over: the engine takes its
        // first element, and a rounding row picks from it.
        names.emplace_back(*f);
        values.emplace_back(value);
    }
    zb_free_str_list(&fields);

    char** name_list = nullptr;
    char** value_list = nullptr;
    // Two parallel lists of equal length and order, names with values, as `change` receives them.
    for (std::size_t i = 0; i < names.size(); ++i) {
        zb_add_str_list(&name_list, names[i].c_str());
        zb_add_str_list(&value_list, values[i].c_str());
    }
    // The result of `change` is what the function returns, whatever the listing below finds.
    int rc = change(0, stem.c_str(), &sheet, name_list, value_list);
    zb_free_str_list(&name_list);
    zb_free_str_list(&value_list);
    QX_UI_open_listing_window();
    list_part(part);
    // Components are listed by walking occurrences under the part's root occurrence; a part
    // without one lists only itself.
    if (tag_t root = QX_ASSEM_ask_root_part_occ(part); root != NULL_TAG) {
        tag_t* children = nullptr;
        // The child count comes back as the function's value.
        int n = QX_ASSEM_ask_part_occ_children(root, &children);
        for (int i = 0; i < n; ++i)
            QX_ASSEM_walk_occurrences(children[i], list_component, nullptr);
        QX_free(children);
    }
    return rc;
}

} // namespace

void add_std_update_commands(Session& session) {
    session.add_command(
        "part-list",
        [&session](const Line& l) {
            tag_t part = NULL_TAG;
            PART_ask_part_of_filename(l.args[0].c_str(), &part);
            // The name is tried as given, then with ".prt" added, so "pin" and "pin.prt" both find
            // pin.prt.
            if (part == NULL_TAG) PART_ask_part_of_filename((l.args[0] + ".prt").c_str(), &part);
            QX_UI_open_listing_window();
            // A missing part is reported in the listing and as last result -1, while the command
            // exits OK.
            if (part == NULL_TAG) {
                QX_UI_write_listing_window(("part-list: no loaded part " + l.args[0]).c_str());
                session.set_last_result(-1);
                return static_cast<int>(kExitOk);
            }
            list_part(part);
            // Its components: instance name, the file name of the part and the origin.
            std::string name = simple_name(part);
            int n = 0;
            tag_t* instances = nullptr;
            // Only the part's direct instances are asked for, unlike std-update's occurrence walk.
            if (QX_ASSEM_ask_instances(part, &n, &instances) == 0) {
                for (int i = 0; i < n; ++i) {
                    char file[QX_FSPEC_BUFSIZE] = "", refset[QX_NAME_BUFSIZE] = "",
                         component[QX_NAME_BUFSIZE] = "";
                    double origin[3], matrix[9], transform[4][4];
                    // Instances whose data cannot be read are skipped, yet still counted in the
                    // total `n` listed at the end.
                    if (QX_ASSEM_ask_component_data(instances[i], file, refset, component, origin, matrix,
                                                    transform) != 0)
                        continue;
                    // A child that is not loaded lists as "(not loaded)".
                    tag_t child = QX_ASSEM_ask_child_of_instance(instances[i]);
                    char at[96];
                    std::snprintf(at, sizeof at, " at %g %g %g", origin[0], origin[1], origin[2]);
                    QX_UI_write_listing_window(
                        (name + ": component " + component + " part " +
                         (child != NULL_TAG ? simple_name(child) : std::string("(not loaded)")) + at)
                            .c_str());
                }
            }
            QX_free(instances);
            QX_UI_write_listing_window((name + ": components: " + std::to_string(n)).c_str());
            session.set_last_result(0);
            return static_cast<int>(kExitOk);
        },
        [](const Line& l) {
            return l.args.size() == 1 ? std::string() : std::string("usage: part-list PART");
        });

    session.add_command(
        "std-update",
        [&session](const Line& l) {
            auto change =
                reinterpret_cast<ChangeDimension>(session.library().find("zb_std_change_dimension"));
            if (change == nullptr)
                return session.fail(l, "the library has no entry zb_std_change_dimension", kExitLibrary);
            std::string why;
            int rc = update_library_part(change, l.args[0].c_str(), l.args[1].c_str(), why);
            // On a nonzero rc, the status line shows `why`, or "the update failed (rc)" when `why`
            // is empty, such as "the update failed (3)".
            if (rc != 0)
                QX_UI_set_status(
                    ("std-update: " + (why.empty() ? "the update failed (" + std::to_string(rc) + ")" : why))
                        .c_str());
            // rc becomes the last result; the command itself exits OK unless the entry was
            // missing.
            session.set_last_result(rc);
            return static_cast<int>(kExitOk);
        },
        [](const Line& l) {
            return l.args.size() == 2 ? std::string() : std::string("usage: std-update SHEET CONDITION");
        });
}

} // namespace ortzhost
