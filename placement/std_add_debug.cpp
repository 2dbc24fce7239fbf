// The add loop of the data-sheet stepper: places the library file itself (or the part named in the
// dialog) with the names and values chosen for one record, one copy a pass, without installing a
// copy, a family member or drawing parts, and without the cooling checks.
#include "ortzcomint/die_mating.h"
#include "ortzcomint/smart_position.h"
#include "ortzcomint/std_add.h"
#include "ortzcomint/std_added_parts.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_change_dimension.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_debug.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_edit_part.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_names.h"
#include "ortzcomint/std_position.h"
#include "ortzcomint/std_saved_choices.h"
#include "placement_common.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/smart_objects.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
namespace debug_loop {

constexpr const char* kPrompt = "Pick up a point to add standard part:";

// The point-construction method of the MATE position, kept from call to call.
int g_mate_method = 1;

// The host's assembly options while the file is added: nothing loaded from elsewhere, components
// loaded fully and listed; the previous options come back afterwards.
struct Options {
    QX_ASSEM_options_t previous{};
    bool saved = QX_ASSEM_ask_assem_options(&previous) == 0;
    Options() {
        if (!saved) return;
        QX_ASSEM_options_t adding = previous;
        adding.load_options = 0;
        adding.load_components = 1;
        adding.load_fully = 1;
        adding.parts_list = 1;
        QX_ASSEM_set_assem_options(&adding);
    }
    ~Options() {
        if (saved) QX_ASSEM_set_assem_options(&previous);
    }
};

struct Loop {
    Loop(int d, kq_std_client_data* c, sheet_table* s, qx_list_p_t l)
        : dialog(d), client(c), sheet(s), list(l) {}
    int dialog;
    kq_std_client_data* client;
    sheet_table* sheet;
    qx_list_p_t list;
    int app = KVLSHARE_get_wizard_type();
    int name_mode = 0;
    std::string file;
    std::vector<std::string> names, values;
    int code = -1;
    double origin[3] = {0, 0, 0};
    double axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t point_object = NULL_TAG, plane_object = NULL_TAG, datum_point = NULL_TAG;
    tag_t parent = CONTEXT_ask_work_part();
    tag_t previous = NULL_TAG;

    int start(const char* given, char** given_names, char** given_values);
    void run();
    void edit_pass(tag_t& occurrence);
    bool place_pass(tag_t& occurrence, tag_t& instance, tag_t& part, bool first, bool& last);
    bool pick(bool& last);
    bool end_of_pass(tag_t occurrence, tag_t instance, tag_t part);
};

int Loop::start(const char* given, char** given_names, char** given_values) {
    for (int i = 0; given_names != nullptr && given_values != nullptr && given_names[i] != nullptr &&
                    given_values[i] != nullptr;
         ++i) {
        names.emplace_back(given_names[i]);
        values.emplace_back(given_values[i]);
    }
    if (sheet == nullptr || sheet->row_count <= 0) return -1;
    char name[257] = "";
    name_mode = zb_std_askname(dialog, name);
    if (name_mode < 0) return -1;
    file = name_mode == 1 || name_mode == 2 ? name : (given != nullptr ? given : "");
    ortz::placement::append_hidden_record_values(dialog, names, values);
    return 0;
}

void Loop::edit_pass(tag_t& occurrence) {
    occurrence = client != nullptr ? client->edited_occurrence : NULL_TAG;
    kq_supp_pocket(file.c_str(), 0);
    zb_std_change_dimension(dialog, file, sheet, names, values);
    kq_supp_pocket(file.c_str(), 1);
    if (app == 2 && client != nullptr) {
        tag_t remembered = kq_ask_std_occ_save();
        if (remembered != NULL_TAG && QX_ASSEM_is_occurrence(remembered))
            client->edited_instance = QX_ASSEM_ask_inst_of_part_occ(remembered);
    }
}

bool Loop::pick(bool& last) {
    switch (code) {
    case ZB_POS_PLANE:
    case ZB_POS_POINT:
        if (kq_ask_view_opt() == 1) QX_VIEW_orient_work_view(2);
        if (code == ZB_POS_PLANE) zb_std_position1("WCS", origin, axes, nullptr);
        return zb_select_point_onwcs(kPrompt, &point_object, origin) == 0;
    case ZB_POS_MATE: {
        unsigned int picked = 0;
        double point[3] = {0, 0, 0};
        int response = 0;
        QX_UI_point_construct(kPrompt, &g_mate_method, &picked, point, &response);
        if (response != 2) return false;
        std::memcpy(origin, point, sizeof point);
        return true;
    }
    case ZB_POS_ABSOLUTE:
    case ZB_POS_REPOSITION:
        return zb_std_pick_point(kPrompt, &point_object, origin) == 0;
    default: // WCS, WCS_XY, other codes and the point pattern pick nothing: a single copy
        last = true;
        return true;
    }
}

bool Loop::place_pass(tag_t& occurrence, tag_t& instance, tag_t& part, bool first, bool& last) {
    std::string parent_name = ortz::dialog_item_text(dialog, "PARENT");
    if (!parent_name.empty()) {
        tag_t found = ortz::loaded_part_of_name(ortz::part_number_of_name(parent_name));
        if (found != NULL_TAG) {
            parent = found;
            ASSY_set_work_part(found);
        }
    }
    if (first) {
        bool ok = false;
        std::string position = ortz::dialog_item_text(dialog, "POSITION", &ok);
        if (ok) {
            code = zb_std_position1(position.c_str(), origin, axes, &plane_object);
            if (code < 0) return false;
            ortz::StringList picked_names, picked_values;
            if (zb_std_pick_sheet_points(sheet, &picked_names.list, &picked_values.list) != 0) return false;
            for (int i = 0; picked_names.list != nullptr && picked_names.list[i] != nullptr; ++i) {
                names.emplace_back(picked_names.list[i]);
                values.emplace_back(picked_values.list != nullptr && picked_values.list[i] != nullptr
                                        ? picked_values.list[i]
                                        : "");
            }
        }
    }
    if (!pick(last)) return false;
    if (previous != NULL_TAG) QX_DISP_set_highlight(previous, 0);
    std::string component = ortz::file_stem(file);
    {
        Options options;
        for (const char* refset : {"", static_cast<const char*>(nullptr)}) {
            if (QX_ASSEM_add_part_to_assembly(parent, file.c_str(), refset, component.c_str(), origin, axes,
                                              -1, &instance, nullptr) == 0)
                break;
            instance = NULL_TAG;
        }
    }
    if (instance == NULL_TAG) return false;
    part = QX_ASSEM_ask_child_of_instance(instance);
    ortz::placement::mark_standard_part(part);
    occurrence = ortz::placement::occurrence_of_instance(instance, parent);
    if (occurrence != NULL_TAG) {
        if (list != nullptr) QX_LIST_put_item(list, occurrence);
        QX_DISP_set_highlight(occurrence, 1);
        zb_std_add_occ_to_true_refset(occurrence);
    }
    if (name_mode == 0) {
        char part_name[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(part, part_name);
        file = part_name;
        kq_supp_pocket(file.c_str(), 0);
        zb_std_change_dimension(dialog, file, sheet, names, values);
        kq_supp_pocket(file.c_str(), 1);
        name_mode = 1;
    }
    if (occurrence != NULL_TAG) {
        char shown[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_display_name(part, shown);
        zb_std_putname1(dialog, shown);
        zb_std_add_to_subcomp_item(dialog, occurrence);
        if (client != nullptr) client->edited_occurrence = occurrence;
    }
    if (code == ZB_POS_MATE) QX_zb_assem_mate(0);
    return true;
}

bool Loop::end_of_pass(tag_t occurrence, tag_t instance, tag_t part) {
    zb_save_standard_ui(dialog, occurrence);
    // The edit pass may run without client data: nobody to tell.
    if (client != nullptr && client->post_add != nullptr) client->post_add(occurrence, client);
    if (instance != NULL_TAG) {
        if (client != nullptr) client->edited_instance = instance;
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART_ROOT", 1);
        if (app == 2) {
            if (client != nullptr && client->component_info != nullptr) {
                int type = *static_cast<int*>(client->component_info);
                if (type >= 42 && type <= 56) {
                    QX_ATTR_assign_string(part, "SVX_INSERT_GROUP_ROOT", "1");
                    QX_ATTR_assign_integer(part, "KQ_COMPONENT_TYPE", type);
                }
            }
            if (code != ZB_POS_PLANE) SVX_DGN_mate_part01(sheet, instance, part);
        }
    }
    int kind = plane_object != NULL_TAG ? zb_std_ask_plane_kind(plane_object) : -1;
    int toggle = (app == 1 || app == 2) ? ortz::dialog_item_int(dialog, "PLANE_POSITION_ASSOCIATIVE", 0) : 0;
    if (toggle > 1 || toggle < 0) toggle = 0;
    int view = kq_ask_view_opt();
    if (code == ZB_POS_PLANE && name_mode == 1 && toggle == 1 && kind == 1)
        return kq_so_create_plane_position(plane_object, point_object, origin, occurrence, &datum_point,
                                           &view) == 2;
    if (code == ZB_POS_POINT && name_mode == 1 && toggle == 1)
        return kq_so_create_point_position(point_object, origin, occurrence, &datum_point, &view) == 2;
    return true;
}

void Loop::run() {
    ortz::placement::WorkPartAndWcs restore;
    for (bool first = true;; first = false) {
        tag_t occurrence = NULL_TAG, instance = NULL_TAG, part = NULL_TAG;
        bool last = false;
        if (name_mode == 2) {
            edit_pass(occurrence);
            last = true;
        } else if (!place_pass(occurrence, instance, part, first, last)) {
            break;
        }
        bool go_on = end_of_pass(occurrence, instance, part);
        previous = occurrence;
        if (!go_on || last) break;
    }
}

} // namespace debug_loop
} // namespace

extern "C" int zb_add_std_part_debug(int dialog, kq_std_client_data* client, sheet_table* sheet,
                                     const char* file, qx_list_p_t list, char** names, char** values) {
    debug_loop::Loop loop(dialog, client, sheet, list);
    if (loop.start(file, names, values) != 0) return -1;
    loop.run();
    return 0;
}
