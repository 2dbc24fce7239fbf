// The die application's reference sets down an insert group's tree, false-body attributes and the
// profile type of an insert group.
#include "ortzcomint/die_refsets.h"

#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/text_copy.h"
#include "ortzshare/assembly.h"
#include "ortzshare/custdef.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/sheet.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/session.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Longer names are cut to this length in replace_tree before they are passed on.
constexpr std::size_t kRefsetNameMax = SVX_REFSET_NAME_SIZE - 1;
constexpr std::size_t kSlotMax = 149;       // four 150-byte slots per false-body row
constexpr std::size_t kRefsetTitleMax = 39; // "%s_%d" into 40 bytes
constexpr std::size_t kProfileMax = 31;
// visit_node ends the walk after this many child parts without the attribute, and the search then
// finds no part.
constexpr int kMaxNodeParts = 100;

// The host's child array is copied and freed. No children, or a failed ask, gives an empty vector.
std::vector<tag_t> children_of(tag_t occurrence) {
    tag_t* children = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    std::vector<tag_t> out;
    if (children && n > 0) out.assign(children, children + n);
    QX_free(children);
    return out;
}

// Cycles the part's reference sets and returns the first whose name matches exactly, case
// included.
tag_t find_refset(tag_t part, const std::string& name) {
    tag_t refset = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(part, QX_reference_set_type, &refset) == 0 && refset != NULL_TAG) {
        char text[QX_NAME_BUFSIZE] = "";
        if (QX_OBJ_ask_name(refset, text) == 0 && name == text) return refset;
    }
    return NULL_TAG;
}

std::string part_name(tag_t part) {
    char name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, name);
    return name;
}

// The count stays 0 when the host call fails.
int member_count(tag_t refset) {
    int n = 0;
    tag_t* members = nullptr;
    QX_ASSEM_ask_ref_set_members(refset, &n, &members);
    QX_free(members);
    return n;
}

// The asked name is used only where this occurrence's part has a set of that name; otherwise an
// empty name is passed. The same resolved name goes to every child, so after one miss the whole
// subtree gets the empty name. Returns the code of the last child, or the occurrence's own code
// for a leaf.
int replace_tree(tag_t occurrence, const std::string& asked) {
    std::string resolved = svx_has_refset(occurrence, asked.c_str()) == 0 ? asked : std::string();
    if (resolved.size() > kRefsetNameMax) resolved.resize(kRefsetNameMax);
    int rc = ORTZSHARE_assem_replace_refset(KVLSHARE_get_wizard_type(), occurrence, resolved.c_str());
    for (tag_t child : children_of(occurrence))
        rc = replace_tree(child, resolved);
    return rc;
}

// The first child part (any depth below the part) carrying a string attribute of that title.
struct NodeSearch {
    std::string title;
    tag_t found = NULL_TAG;
    int seen = 0;
};
// Depth 0 is the root and is skipped. A return of 1 ends the walk, either on the first prototype
// carrying the title as a string attribute or after kMaxNodeParts parts without it.
int visit_node(tag_t occurrence, int depth, void* data) {
    auto* search = static_cast<NodeSearch*>(data);
    if (depth == 0) return 0;
    tag_t proto = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (proto == NULL_TAG) return 0;
    int type = 0;
    if (QX_ATTR_find_attribute(proto, QX_ATTR_string, search->title.c_str(), &type) == 0 && type != 0) {
        search->found = proto;
        return 1;
    }
    return ++search->seen >= kMaxNodeParts ? 1 : 0;
}

// The false-body attributes one application of a section has assigned, by body and title.
using Assigned = std::set<std::pair<tag_t, std::string>>;

// A reference "node::body" takes its part from the node search below the root, while "::body"
// keeps the given part. A reference without "::" is a node alone, with an empty body name. The
// first solid body whose name equals the body name gets the text under the first free numbered
// title. Returns -1 when no part is found, 0 when no body matches.
int apply_false_body_row(tag_t part, const std::string& reference, const std::string& text,
                         Assigned& assigned) {
    std::string node = reference, body_name;
    std::size_t sep = reference.find("::");
    if (sep != std::string::npos) {
        node = reference.substr(0, sep);
        body_name = reference.substr(sep + 2);
    }
    if (!node.empty()) {
        NodeSearch search{node};
        tag_t root = QX_ASSEM_ask_root_part_occ(part);
        if (root != NULL_TAG) QX_ASSEM_walk_occurrences(root, visit_node, &search);
        part = search.found;
    }
    if (part != NULL_TAG && QX_ASSEM_is_occurrence(part)) part = QX_ASSEM_ask_prototype_of_occ(part);
    if (part == NULL_TAG) return -1;

    int n = 0;
    tag_t* bodies = nullptr;
    if (QX_MODL_ask_bodies_of_part(part, &n, &bodies) != 0) return 0;
    tag_t body = NULL_TAG;
    for (int i = 0; i < n && body == NULL_TAG; ++i) {
        int type = 0;
        if (QX_ASSEM_is_occurrence(bodies[i]) || QX_MODL_ask_body_type(bodies[i], &type) != 0 ||
            type != QX_MODL_SOLID_BODY)
            continue;
        char name[QX_NAME_BUFSIZE] = "";
        if (QX_OBJ_ask_name(bodies[i], name) == 0 && body_name == name) body = bodies[i];
    }
    QX_free(bodies);
    if (body == NULL_TAG) return 0;

    // The stem is the site's; without one the key's own name stands in.
    char stem[ORTZSHARE_CD_TEXT_SIZE] = "SVX_FALSE_BODY_ATTR";
    ORTZSHARE_get_customer_default(KVLSHARE_get_wizard_type(), "SVX_FALSE_BODY_ATTR", 0, ORTZSHARE_CD_TEXT,
                                   stem);
    for (int index = 0;; ++index) {
        std::string title = std::string(stem) + "_" + std::to_string(index);
        if (title.size() > kRefsetTitleMax) return -1; // a stem this long leaves no room for the number
        int type = 0;
        if (QX_ATTR_find_attribute(body, QX_ATTR_any, title.c_str(), &type) != 0) return -1;
        // A free title ends the search. With the default stem, "SVX_FALSE_BODY_ATTR_0" is tried
        // first, then "_1", and so on.
        if (type == 0) {
            int rc = QX_ATTR_assign_string(body, title.c_str(), text.c_str());
            if (rc == 0) assigned.insert({body, title});
            return rc;
        }
        // The same text from an earlier application (the part updated again): already given.
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        // Titles assigned earlier in this same application never match, so two rows giving one
        // body the same text get two titles.
        if (assigned.count({body, title}) == 0 && type == QX_ATTR_string &&
            QX_ATTR_ask_string(body, title.c_str(), value, &found) == 0 && found && text == value)
            return 0;
    }
}

} // namespace

// 0 when the occurrence's part has a set of exactly that name; -1 otherwise, or for a null name.
int svx_has_refset(tag_t occurrence, const char* name) {
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (part == NULL_TAG || name == nullptr) return -1;
    return find_refset(part, name) != NULL_TAG ? 0 : -1;
}

// Works bottom-up, from the children before this part. An existing set gets the instances of
// children that are in it neither as occurrence nor as instance. Without a set, one holding all
// child instances is made in the part as work part.
int SVX_STD_add_child_to_refset(tag_t occurrence, const char* name_in) {
    if (occurrence == NULL_TAG) return -1;
    std::string name = name_in ? name_in : "";
    std::vector<tag_t> children = children_of(occurrence);
    for (tag_t child : children)
        SVX_STD_add_child_to_refset(child, name.c_str());

    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (part == NULL_TAG) return -1;
    int units = 0;
    QX_PART_ask_units(part, &units);

    if (tag_t refset = find_refset(part, name); refset != NULL_TAG) {
        if (children.empty()) return 0;
        std::vector<tag_t> missing;
        for (tag_t child : children) {
            tag_t instance = QX_ASSEM_ask_inst_of_part_occ(child);
            int member = 0, member_inst = 0;
            QX_ASSEM_is_ref_set_member(refset, child, &member);
            if (instance != NULL_TAG) QX_ASSEM_is_ref_set_member(refset, instance, &member_inst);
            if (!member && !member_inst && instance != NULL_TAG) missing.push_back(instance);
        }
        ORTZSHARE_printf("added (%d) child occs.\n", static_cast<int>(missing.size()));
        if (missing.empty()) return 0;
        int rc = QX_ASSEM_add_ref_set_members(refset, static_cast<int>(missing.size()), missing.data());
        if (rc != 0) ORTZSHARE_printf("\n Error(%d) -- %s", rc, ortz::fail_text(rc).c_str());
        ORTZSHARE_printf("After added (%d) child occs.\n", member_count(refset));
        return rc;
    }

    // No set of that name: a leaf gets only an empty "FALSE"; "" and "Empty" are never made.
    bool create = children.empty() ? name == "FALSE" : !(name.empty() || name == "Empty");
    if (!create) return 0;
    // A part in other units than the project's gets no new set, and -100 tells the caller.
    if (units != zb_ask_proj_unit()) return -100;
    std::vector<tag_t> members;
    for (tag_t child : children)
        if (tag_t instance = QX_ASSEM_ask_inst_of_part_occ(child); instance != NULL_TAG)
            members.push_back(instance);
    if (!children.empty()) ORTZSHARE_printf("Create (%s) refset\n", name.c_str());
    ortz::PartGuard restore{ortz::PartGuard::work}; // the work part switched for a creation comes back
    int rc = ASSY_set_work_part(part);
    if (rc == 0) {
        // The new set sits at the part origin with no rotation.
        const double origin[3] = {0, 0, 0};
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        tag_t refset = NULL_TAG;
        rc = QX_ASSEM_create_ref_set(name.c_str(), origin, identity, members.data(),
                                     static_cast<int>(members.size()), &refset);
    }
    if (rc != 0 && !children.empty()) {
        ORTZSHARE_printf("In part(%s)", part_name(part).c_str());
        ORTZSHARE_printf("Failed reason--%s\n", ortz::fail_text(rc).c_str());
    }
    return rc;
}

int SVX_STD_replace_assem_refset(tag_t occurrence, const char* name) {
    if (occurrence == NULL_TAG) return -1;
    return replace_tree(occurrence, name ? name : "");
}

// The parent is made the work part and, when its units differ from the project's, also displayed;
// both are set back afterwards. An occurrence without instance or parent gives 1. Otherwise the
// replacement's code is returned, and the result of adding children is not used.
int SVX_STD_change_refset(tag_t occurrence, const char* name) {
    if (occurrence == NULL_TAG || !QX_ASSEM_is_part_occurrence(occurrence)) return -1;
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occurrence);
    if (instance == NULL_TAG) return 1;
    tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
    if (parent == NULL_TAG) return 1;

    tag_t work = CONTEXT_ask_work_part();
    tag_t display = QX_PART_ask_display_part();
    bool displayed = false;
    int units = 0;
    QX_PART_ask_units(parent, &units);
    if (units != zb_ask_proj_unit()) displayed = PART_set_displayed_part(parent) == 0;
    ASSY_set_work_part(parent);

    SVX_STD_add_child_to_refset(occurrence, name);
    int rc = SVX_STD_replace_assem_refset(occurrence, name);

    if (displayed && display != NULL_TAG) PART_set_displayed_part(display);
    if (work != NULL_TAG && CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
    return rc;
}

// Finds the first row whose first cell equals the section, then reads the rows below until one
// starts with a keyword. In each row the first two non-empty cells, cut to 149 characters, are the
// reference and the text. Returns the last row's result. It is 0 when the section is missing and
// -1 when no row was applied or the header is the last row.
int SVX_INSERT_apply_flase_attr_section(const sheet_table* sheet, tag_t part, const char* section) {
    if (part == NULL_TAG) return -1;
    if (sheet == nullptr || section == nullptr) return 0;
    int header = -1;
    for (int r = 0; r < sheet->row_count && header < 0; ++r) {
        if (sheet->rows[r] == nullptr) continue; // rows without cells are passed over
        const char* first = sheet->rows[r][0];
        if (first && std::strcmp(first, section) == 0) header = r;
    }
    if (header < 0) return 0;
    if (header == sheet->row_count - 1) return -1;
    int result = -1;
    Assigned assigned;
    for (int r = header + 1; r < sheet->row_count; ++r) {
        char** row = sheet->rows[r];
        if (row == nullptr) continue;
        if (row[0] && sheet_str_is_keyword(row[0]) != 0) break;
        std::vector<std::string> slots;
        for (int c = 0; c < sheet->col_count && slots.size() < 4; ++c) {
            if (row[c] == nullptr || row[c][0] == '\0') continue;
            std::string cell = row[c];
            if (cell.size() > kSlotMax) cell.resize(kSlotMax);
            slots.push_back(cell);
        }
        if (slots.size() < 2) continue;
        result = apply_false_body_row(part, slots[0], slots[1], assigned);
    }
    return result;
}

// Returns the 1-based position of the PROFILE_TYPE value in the list below, compared upper-cased,
// so "rect_fillet" gives 3. A missing or unknown value gives 0. A first cell that
// sheet_str_is_keyword accepts is skipped.
int SVX_DGN_ask_insert_group_type(const sheet_table* sheet) {
    if (sheet == nullptr) return 0;
    for (int r = 0; r < sheet->row_count; ++r) {
        if (sheet->rows[r] == nullptr) continue;
        const char* first = sheet->rows[r][0];
        if (first == nullptr || sheet_str_is_keyword(first) != 0 || std::strcmp(first, "PROFILE_TYPE") != 0)
            continue;
        if (sheet->col_count < 2 || sheet->rows[r][1] == nullptr) return 0;
        std::string type = sheet->rows[r][1];
        if (type.size() > kProfileMax) type.resize(kProfileMax);
        for (char& c : type)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        static const char* const kTypes[] = {"CIRCLE",          "RECT",   "RECT_FILLET",
                                             "RECT_SEMICIRCLE", "N_TYPE", "N_FILLET_TYPE"};
        for (int i = 0; i < 6; ++i)
            if (type == kTypes[i]) return i + 1;
        return 0;
    }
    return 0;
}
