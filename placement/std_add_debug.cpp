// The data-sheet stepper's road through the add loop: it places the library file itself (or the part
// named in the dialog) with the names and values chosen for one record, one copy a pass, without
// installing a copy, a family member or drawing parts, without an undo step, and without the checks
// and measures of the dialog's road. Every step not written here is the add loop's own.
#include "ortzcomint/std_debug.h"

#include "core/host_helpers.h"
#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "ortzcomint/die_mating.h"
#include "ortzcomint/smart_position.h"
#include "ortzcomint/std_change_dimension.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_position.h"
#include "placement_common.h"
#include "qx/assemblies.h"
#include "qx/parts.h"
#include "qx/smart_objects.h"
#include "qx/ui.h"
#include "std_add_loop.h"

#include <cstring>
#include <string>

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

class DebugRoad : public ortz::placement::AddLoop {
public:
    using AddLoop::AddLoop;
    // The names and values given pair by pair, the file of the name modes 1 and 2 the name in
    // STD_NAME as it stands (no part number, no new component). Non-zero: refused.
    int start(const char* given, char** given_names, char** given_values);

protected:
    bool edit_pass(tag_t& occurrence) override;
    void follow_parent_item() override;
    bool confirm_origin_placement() const override { return true; }
    bool pick(bool& last) override;
    tag_t add_copy(tag_t& part, ortz::placement::PassUndo& undo) override;
    void after_add(tag_t, tag_t) override {}
    void before_show(tag_t, tag_t) override {}
    bool finish_first_copy(tag_t occurrence, tag_t instance, tag_t part, ortz::placement::PassUndo& undo,
                           const std::string& shown_before) override;
    void further_copy(tag_t, tag_t) override {}
    void position_placed_copy(tag_t occurrence, tag_t instance) override;
    void show_after_pass(tag_t) override {}
    void write_component_type(tag_t part) override;
    bool mates_from_sheet() const override { return app == ortz::kDieApp; }
    void check_placed(tag_t) override {}
    bool point_associative() const override;
};

int DebugRoad::start(const char* given, char** given_names, char** given_values) {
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

// The sheet update of the named part whatever its install type; no undo step, no notices.
bool DebugRoad::edit_pass(tag_t& occurrence) {
    occurrence = client != nullptr ? client->edited_occurrence : NULL_TAG;
    {
        ortz::placement::PocketsHeldOff pockets(file);
        zb_std_change_dimension(dialog, file, sheet, names, values);
    }
    remember_edited_instance();
    return true;
}

// PARENT names a part by its part number, looked up as it stands.
void DebugRoad::follow_parent_item() {
    std::string parent_name = ortz::dialog_item_text(dialog, "PARENT");
    if (parent_name.empty()) return;
    tag_t found = ortz::loaded_part_of_name(ortz::part_number_of_name(parent_name));
    if (found == NULL_TAG) return;
    parent = found;
    ASSY_set_work_part(found);
}

bool DebugRoad::pick(bool& last) {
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

// The file itself is added, under its whole simple name: no install, no clone, no drawing part.
tag_t DebugRoad::add_copy(tag_t& part, ortz::placement::PassUndo&) {
    const std::string component = ortz::file_stem(file);
    tag_t instance = NULL_TAG;
    Options options;
    for (const char* refset : {"", static_cast<const char*>(nullptr)}) {
        if (QX_ASSEM_add_part_to_assembly(parent, file.c_str(), refset, component.c_str(), origin, axes, -1,
                                          &instance, nullptr) == 0)
            break;
        instance = NULL_TAG;
    }
    part = instance != NULL_TAG ? QX_ASSEM_ask_child_of_instance(instance) : NULL_TAG;
    return instance;
}

// The first copy takes the part's name and is updated from the sheet; nothing else is measured.
bool DebugRoad::finish_first_copy(tag_t, tag_t, tag_t part, ortz::placement::PassUndo&, const std::string&) {
    char part_name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, part_name);
    file = part_name;
    ortz::placement::PocketsHeldOff pockets(file);
    zb_std_change_dimension(dialog, file, sheet, names, values);
    return true;
}

// MATE runs the host's general mating at once: no learned mating, no constraints, no reposition.
void DebugRoad::position_placed_copy(tag_t, tag_t) {
    if (code == ZB_POS_MATE) QX_zb_assem_mate(0);
}

// Only the insert group's types (42 to 56) are written, both of them.
void DebugRoad::write_component_type(tag_t part) {
    if (app != ortz::kDieApp || client == nullptr || client->component_info == nullptr) return;
    int type = *static_cast<int*>(client->component_info);
    if (type < 42 || type > 56) return;
    QX_ATTR_assign_string(part, "SVX_INSERT_GROUP_ROOT", "1");
    QX_ATTR_assign_integer(part, "KQ_COMPONENT_TYPE", type);
}

// The dialog's associative toggle decides, not the site's default.
bool DebugRoad::point_associative() const {
    return (app == ortz::kMoldApp || app == ortz::kDieApp) &&
           ortz::dialog_item_int(dialog, "PLANE_POSITION_ASSOCIATIVE", 0) == 1;
}

} // namespace debug_loop
} // namespace

extern "C" int zb_add_std_part_debug(int dialog, kq_std_client_data* client, sheet_table* sheet,
                                     const char* file, qx_list_p_t list, char** names, char** values) {
    debug_loop::DebugRoad loop(dialog, client, sheet, list);
    if (loop.start(file, names, values) != 0) return -1;
    loop.run();
    return 0;
}
