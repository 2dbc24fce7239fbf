// The OPERATION menu of the standard-part dialog: the register and data sheets, repositioning,
// flipping, registration into the library, removal and the design document of a part.
#include "ortzcomint/std_operations.h"

#include "ortzcomint/baffle_length.h"
#include "ortzcomint/cooling_checks.h"
#include "ortzcomint/smart_position.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/files.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/concept.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/taglist.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

int operation_app() {
    return KVLSHARE_get_wizard_type();
}

bool operation_has_attr(tag_t object, const char* title) {
    int type = 0;
    return object != NULL_TAG && QX_ATTR_find_attribute(object, 6, title, &type) == 0 && type != 0;
}

void after_move_checks(tag_t occurrence) {
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    char name[QX_NAME_BUFSIZE] = "";
    int found = 0;
    QX_ATTR_ask_string(part, "KQ_COMPONENT_NAME", name, &found);
    if (found && std::strcmp(name, "COOL_BAFFLE") == 0)
        zb_adjust_baffle_length(QX_ASSEM_ask_parent_component(occurrence), part);
    int check = 0;
    if (QX_DEFAULTS_ask_logical("KQ_CoolInterferenceCheck", &check) == 0 && check == 1 &&
        operation_has_attr(part, "ZB_COOLING_HOLE")) {
        char file[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(part, file);
        kq_std_cl_ask_intersect(part, occurrence, file);
        kq_std_judge_dist_with_moldface(part);
    }
}

int reposition(int dialog, tag_t occurrence) {
    if (occurrence == NULL_TAG) {
        uc1601(QX_MSG_translate("No standard part has been selected"), 1);
        return 0;
    }
    int view = kq_ask_view_opt();
    sKQ_SO_Position_t record{};
    int rc = kq_so_reposition_smart_position(dialog, 0, occurrence, &record, &view);
    kq_set_view_opt(view);
    if (rc == -1 || rc == 2) return -1;
    if (rc == 0) return 0;
    tag_t saved = QX_ASSEM_ask_work_occurrence();
    tag_t parent = QX_ASSEM_ask_parent_component(occurrence);
    if (parent != NULL_TAG) ASSY_set_work_part(QX_ASSEM_ask_prototype_of_occ(parent));
    int response = 0;
    zb_reposition_std(&response, 1, &occurrence);
    if (response == -2) after_move_checks(occurrence);
    if (saved != NULL_TAG) ASSY_set_work_part(QX_ASSEM_ask_prototype_of_occ(saved));
    return 0;
}

// Files of the part's assembly that lie in the project folder and that no other loaded part uses.
std::vector<std::string> removable_files(tag_t part) {
    std::vector<std::string> files;
    char project[257] = "";
    if (part == NULL_TAG || zb_ask_project_path(project, nullptr) != 0 || project[0] == '\0') return files;
    std::vector<tag_t> parts{part};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        int n = 0;
        tag_t* instances = nullptr;
        QX_ASSEM_ask_instances(parts[i], &n, &instances);
        for (int k = 0; k < n; ++k) {
            tag_t child = QX_ASSEM_ask_child_of_instance(instances[k]);
            bool known = false;
            for (tag_t p : parts)
                known = known || p == child;
            if (child != NULL_TAG && !known) parts.push_back(child);
        }
        QX_free(instances);
    }
    for (tag_t p : parts) {
        char file[QX_FSPEC_BUFSIZE] = "", folder[QX_FILE_SPEC_BUFSIZE] = "", name[QX_FILE_SPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(p, file);
        if (QX_FILE_split_spec(file, QX_FILE_TYPE_OTHER, folder, name) != 0) continue;
        if (QX_FILE_ask_exclusive(file) != 0) continue;
        std::string a = folder, b = project;
        for (auto* s : {&a, &b})
            for (char& c : *s)
                c = c == '/' ? '\\' : c;
        if (a != b) continue;
        files.push_back(file);
    }
    return files;
}

bool same_component(tag_t a, tag_t b) {
    if (a == NULL_TAG || b == NULL_TAG) return false;
    if (a == b) return true;
    // The same component seen from different assembly levels: the same instance at each level
    // up to the top of the shorter path.
    tag_t ia = QX_ASSEM_ask_inst_of_part_occ(a), ib = QX_ASSEM_ask_inst_of_part_occ(b);
    if (ia == NULL_TAG || ia != ib) return false;
    while (true) {
        a = QX_ASSEM_ask_parent_component(a);
        b = QX_ASSEM_ask_parent_component(b);
        ia = a != NULL_TAG ? QX_ASSEM_ask_inst_of_part_occ(a) : NULL_TAG;
        ib = b != NULL_TAG ? QX_ASSEM_ask_inst_of_part_occ(b) : NULL_TAG;
        if (ia == NULL_TAG || ib == NULL_TAG) return true;
        if (ia != ib) return false;
    }
}

bool integer_attr_is(tag_t object, const char* title, int value) {
    int found = 0, n = 0;
    if (QX_ATTR_ask_integer(object, title, &n, &found) == 0 && found) return n == value;
    char text[QX_NAME_BUFSIZE] = "";
    return QX_ATTR_ask_string(object, title, text, &found) == 0 && found && std::atoi(text) == value;
}

std::vector<tag_t> tags_of(int n, tag_t* tags) {
    std::vector<tag_t> out(tags, tags + std::max(n, 0));
    QX_free(tags);
    return out;
}

std::string feature_type(tag_t feature) {
    char* type = nullptr;
    std::string out;
    if (QX_MODL_ask_feat_type(feature, &type) == 0 && type != nullptr) out = type;
    QX_free(type);
    return out;
}

// The pockets cut by the solid bodies of the removed occurrence and of every component below it:
// the linked copies made in the context of those occurrences, with the subtracts using them. A
// subtract that also cuts copies of other tools is made again with those, so their pockets stay.
void remove_pockets_of(tag_t occurrence) {
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    int new_style = 0;
    TOOLING_is_new_style_template(&new_style);
    if (new_style &&
        (integer_attr_is(part, "ZB_WORKPIECE", 1) || integer_attr_is(occurrence, "ZB_WORKPIECE", 1)))
        return;
    std::vector<tag_t> occurrences{occurrence};
    for (std::size_t i = 0; i < occurrences.size(); ++i) {
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(occurrences[i], &children);
        for (tag_t child : tags_of(n, children))
            occurrences.push_back(child);
    }
    std::set<tag_t> links, subtracts;
    for (tag_t occ : occurrences) {
        int n = 0;
        tag_t* bodies = nullptr;
        QX_MODL_ask_bodies_of_part(QX_ASSEM_ask_prototype_of_occ(occ), &n, &bodies);
        for (tag_t body : tags_of(n, bodies)) {
            int type = 0;
            if (QX_MODL_ask_body_type(body, &type) != 0 || type != QX_MODL_SOLID_BODY) continue;
            int n_copies = 0;
            tag_t* copies = nullptr;
            QX_MODL_ask_linked_copies(body, NULL_TAG, &n_copies, &copies);
            for (tag_t copy : tags_of(n_copies, copies)) {
                tag_t copy_body = NULL_TAG, copy_part = NULL_TAG, context = NULL_TAG;
                QX_MODL_ask_feat_body(copy, &copy_body);
                QX_MODL_ask_owning_part(copy, &copy_part);
                char name[QX_NAME_BUFSIZE] = "";
                QX_OBJ_ask_name(copy_body, name);
                bool block =
                    std::strcmp(name, "ZB_CAVITY_BLOCK") == 0 || std::strcmp(name, "ZB_CORE_BLOCK") == 0;
                if (block && operation_has_attr(copy_part, "ZB_SHRINKAGE")) continue;
                if (copy_part == part || QX_ASSEM_is_descendant(copy_part, part)) continue;
                if (QX_MODL_ask_link_source(copy, nullptr, &context, nullptr, nullptr) != 0) continue;
                if (!same_component(context, occ)) continue;
                links.insert(copy);
                int n_children = 0;
                tag_t* children = nullptr;
                if (QX_MODL_ask_feat_children(copy, &n_children, &children) != 0) return;
                for (tag_t child : tags_of(n_children, children)) {
                    std::string type = feature_type(child);
                    if (type.empty()) return;
                    if (type == "SUBTRACT") subtracts.insert(child);
                }
            }
        }
    }
    if (links.empty()) return;
    // What each subtract cuts besides the removed copies, to cut again afterwards.
    struct Recut {
        tag_t target = NULL_TAG;
        std::vector<tag_t> tools;
    };
    std::vector<Recut> recuts;
    for (tag_t subtract : subtracts) {
        // Its parents: the feature of the target body, and the copies it cuts. What cannot be
        // told leaves every pocket as it is.
        Recut r;
        int n = 0;
        tag_t* parents = nullptr;
        if (QX_MODL_ask_feat_parents(subtract, &n, &parents) != 0) return;
        for (tag_t parent : tags_of(n, parents)) {
            if (links.count(parent)) continue;
            tag_t body = NULL_TAG;
            std::string type = feature_type(parent);
            if (type.empty() || QX_MODL_ask_feat_body(parent, &body) != 0) return;
            if (body == NULL_TAG) continue;
            if (type == "LINKED_BODY") {
                // A copy whose source is gone (its part closed) cuts nothing.
                tag_t source = NULL_TAG;
                if (QX_MODL_ask_link_source(parent, &source, nullptr, nullptr, nullptr) != 0) return;
                if (source != NULL_TAG && QX_OBJ_ask_status(source) == 3) r.tools.push_back(body);
            } else if (r.target == NULL_TAG) {
                r.target = body;
            }
        }
        if (r.target != NULL_TAG && !r.tools.empty()) recuts.push_back(r);
    }
    // All or nothing: a failure on the way puts the pockets back as they were.
    int mark = 0;
    bool marked = UNDO_TQ_set_mark(QX_UNDO_invisible, "", &mark) == 0;
    std::vector<tag_t> doomed(links.begin(), links.end());
    doomed.insert(doomed.end(), subtracts.begin(), subtracts.end());
    bool done = QX_MODL_delete_features(static_cast<int>(doomed.size()), doomed.data()) == 0;
    tag_t work = CONTEXT_ask_work_part();
    for (const Recut& r : recuts) {
        if (!done) break;
        tag_t target_part = NULL_TAG, feature = NULL_TAG;
        QX_MODL_ask_owning_part(r.target, &target_part);
        if (target_part != CONTEXT_ask_work_part()) done = ASSY_set_work_part(target_part) == 0;
        // The copies are bodies of their own again once the part is rebuilt (its answer may tell of
        // other features that do not build, such as a copy whose source is gone).
        if (done) QX_MODL_update();
        done = done && QX_MODL_create_subtract(r.target, static_cast<int>(r.tools.size()), r.tools.data(),
                                               &feature) == 0;
    }
    if (!done && marked) UNDO_TQ_undo_to_mark(mark, nullptr);
    if (marked) UNDO_TQ_delete_mark(mark, nullptr);
    if (work != NULL_TAG && CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
}

void remove_part(int dialog, kq_std_client_data* client, tag_t occurrence) {
    (void)dialog;
    if (occurrence == NULL_TAG) {
        uc1601(QX_MSG_translate("No standard part has been selected"), 1);
        return;
    }
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occurrence);
    if (instance == NULL_TAG) return;
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    tag_t work = CONTEXT_ask_work_part();
    int instances = 10;
    if (!zb_is_in_vork()) {
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &n, &occs);
        std::set<tag_t> distinct;
        for (int i = 0; i < n; ++i)
            distinct.insert(QX_ASSEM_ask_inst_of_part_occ(occs[i]));
        QX_free(occs);
        instances = static_cast<int>(distinct.size());
    }
    QX_DISP_set_highlight(occurrence, 0);
    int mark = 0;
    UNDO_TQ_set_mark(1, "Remove Standard Part", &mark);
    kq_so_delete_smart_position_data(occurrence);
    DeleteStandardPartAssemblyConstraints(occurrence);
    std::vector<std::string> files = instances <= 1 ? removable_files(part) : std::vector<std::string>{};
    remove_pockets_of(occurrence);
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_display_name(part, name);
    tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
    int units = 0;
    QX_PART_ask_units(parent, &units);
    if ((units == QX_PART_UNITS_INCH) == (zb_ask_proj_unit() == 2)) ASSY_set_work_part(parent);
    QX_ASSEM_remove_instance(instance);
    int left = 0;
    tag_t* occs = nullptr;
    QX_ASSEM_ask_occs_of_part(NULL_TAG, part, &left, &occs);
    QX_free(occs);
    if (left == 0) QX_PART_close(part, 1);
    if (instances <= 1) {
        char text[600];
        std::snprintf(text, sizeof text,
                      QX_MSG_translate("Remove the part file(%s)\nfrom project directory?"), name);
        const char* labels[] = {"Yes ", "##89No"};
        int pressed = 0;
        const char* lines[] = {text};
        QX_UI_question_dialog("Confirm", QX_UI_MESSAGE_QUESTION, 1, lines, 2, labels, &pressed);
        if (pressed == 1)
            for (const std::string& file : files) {
                if (QX_PART_is_loaded(file.c_str()) == QX_PART_NOT_LOADED)
                    QX_FILE_delete(file.c_str(), QX_FILE_TYPE_OTHER);
            }
    }
    if (work != NULL_TAG && QX_OBJ_ask_status(work) == 3) ASSY_set_work_part(work);
    if (client != nullptr) {
        for (int i = 0; i < client->added_count && client->added_occurrences != nullptr; ++i)
            if (static_cast<tag_t>(client->added_occurrences[i]) == occurrence) {
                client->added_occurrences[i] = 0;
                break;
            }
        client->edited_occurrence = NULL_TAG;
    }
    kq_set_std_occ_save(NULL_TAG);
    kq_set_part_list(nullptr); // deletes the picked part list
}

void design_document(const kq_std_client_data* client) {
    sheet_table* sheet = ortz::current_data_sheet();
    if (client == nullptr || client->data_sheet_path[0] == '\0' || sheet == nullptr) return;
    char value[257] = "";
    if (sheet_ask_keyword_value(sheet, SHEET_KEY_DESIGN_DOC, value, sizeof value) != 0) return;
    zb_std_open_design_document(value, client->data_sheet_path);
}

} // namespace

int zb_std_open_design_document(const char* text, const char* data_sheet_path) {
    std::string named = text != nullptr ? text : "";
    named = named.substr(0, named.find(','));
    auto tell = [](const char* format, const std::string& shown) {
        char message[600];
        std::snprintf(message, sizeof message, QX_MSG_translate(format), shown.c_str());
        const char* line = message;
        QX_UI_information_dialog("Standard Part Management", 1, &line);
        return -1;
    };
    // An address is opened as it stands; a file that exists by its name too. The host opens both
    // itself: nothing is run through a command line.
    std::string location = named;
    int kind = 0;
    if (named.find("://") == std::string::npos &&
        (QX_FILE_ask_exists(named.c_str(), &kind) != 0 || kind != 1)) {
        char path[ORTZSHARE_PATH_SIZE] = "";
        if (named.rfind(".", 0) == 0) {
            char folder[QX_FILE_SPEC_BUFSIZE] = "", ignored[QX_FILE_SPEC_BUFSIZE] = "";
            QX_FILE_split_spec(data_sheet_path != nullptr ? data_sheet_path : "", QX_FILE_TYPE_OTHER, folder,
                               ignored);
            std::string below =
                named.rfind("./", 0) == 0 || named.rfind(".\\", 0) == 0 ? named.substr(2) : named;
            QX_FILE_join_spec(folder, below.c_str(), QX_FILE_TYPE_OTHER, path);
        } else if (!named.empty()) {
            std::string below = named[0] == '/' || named[0] == '\\' ? named : "/" + named;
            ORTZSHARE_ask_mold_fspec(operation_app(), below.c_str(), path);
        }
        kind = 0;
        if (path[0] == '\0' || QX_FILE_ask_exists(path, &kind) != 0 || kind != 1)
            return tell("Failed to find the file: \n %s", named);
        location = path;
    }
    if (QX_UI_show_help_browser(location.c_str()) != 0)
        return tell("Failed to open the file: \n %s", location);
    return 0;
}

extern "C" int kq_standard_reg(kq_std_client_data* client) {
    if (client == nullptr || zb_str_list_count(client->catalog_names) == 0) {
        uc1601(QX_MSG_translate("Failed to open register file."), 1);
        return -1;
    }
    HELP_push_context("MOLD_register1");
    uc1601(QX_MSG_translate("The standard-part registration wizard is not available"), 1);
    HELP_pop_context();
    return -1;
}

extern "C" int zb_std_run_operation(int dialog, kq_std_client_data* client, int entry) {
    tag_t occurrence = kq_ask_std_occ_save();
    switch (entry) {
    case 0:
        if (client != nullptr && client->catalog_specs != nullptr && client->current_catalog >= 0 &&
            client->current_catalog < zb_str_list_count(client->catalog_specs)) {
            char path[ORTZSHARE_PATH_SIZE] = "";
            std::string spec = client->catalog_specs[client->current_catalog];
            if (spec.empty() || (spec[0] != '/' && spec[0] != '\\')) spec = "/" + spec;
            if (ORTZSHARE_ask_mold_fspec(operation_app(), spec.c_str(), path) == 0)
                ORTZSHARE_sheet_edit(operation_app(), path);
        } else {
            uc1601(QX_MSG_translate("There is no register file"), 1);
        }
        break;
    case 1:
        if (client != nullptr && client->data_sheet_path[0] != '\0')
            ORTZSHARE_sheet_edit(operation_app(), client->data_sheet_path);
        break;
    case 2:
        reposition(dialog, occurrence);
        break;
    case 3:
        if (occurrence != NULL_TAG)
            zb_flip_std_direction(occurrence);
        else
            uc1601(QX_MSG_translate("No standard part has been selected"), 1);
        break;
    case 4:
        kq_standard_reg(client);
        zb_standard_init(dialog, 0, client);
        break;
    case 5:
        remove_part(dialog, client, occurrence);
        if (client != nullptr) zb_set_std_name(dialog, client);
        for (const char* item : {"COMPONENT_LAB", "SUBCOMPONENT", "STD_OPT"})
            ORTZSHARE_UI_set_item_visible(dialog, item, 0);
        break;
    case 6:
        design_document(client);
        break;
    default:
        break;
    }
    ORTZSHARE_UI_select_item_index(dialog, "OPERATION", -1);
    return 0;
}
