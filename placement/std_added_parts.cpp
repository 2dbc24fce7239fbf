// Jobs done on standard parts as they are added: reference sets, symbolic threads, drawing parts,
// part-family members and the mating conditions a component brings along.
#include "ortzcomint/std_added_parts.h"
#include "placement/std_added_parts_internal.h"

#include "core/diagnostics.h"
#include "core/host_helpers.h"
#include "core/part_guard.h"
#include "core/part_lookup.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "ortzcomint/smart_points.h"
#include "ortzcomint/std_family.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzshare/assembly.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/services.h"
#include "ortzshare/strlist.h"
#include "placement/dialog_hooks.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/families.h"
#include "qx/files.h"
#include "qx/journal.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/refsets.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/vecmat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gathers objects across calls of zb_std_collect_refset_occurrences, each at most once, until
// zb_std_clear_collected_refset_occurrences empties it; the pointer handed out by the ask function
// points into this vector, so any later collect or clear can make that pointer invalid.
std::vector<tag_t> g_collected;

// Cycles the part's reference sets and returns the first whose name matches exactly. Returns
// NULL_TAG when none matches or when the cycle reports an error.
tag_t refset_named(tag_t part, const char* name) {
    tag_t refset = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(part, QX_reference_set_type, &refset) == 0 && refset != NULL_TAG) {
        char found[QX_NAME_BUFSIZE] = "";
        double origin[3], matrix[9];
        if (QX_ASSEM_ask_ref_set_data(refset, found, origin, matrix) == 0 && std::strcmp(found, name) == 0)
            return refset;
    }
    return NULL_TAG;
}

// Replaces a host text of the thread record by a host copy of `text`.
void set_thread_text(char*& field, const std::string& text) {
    // The old text is freed before the copy is put in, so each field holds one host string;
    // QX_MODL_free_symb_thread_data in fix_one_thread releases it at the end.
    QX_free(field);
    field = qx::host_strdup(text.c_str());
}

// The edit runs with the thread's owning part as work part. The guard restores the earlier work
// part when the inner block closes, before the face attributes are written. Nothing happens when
// the owner cannot be found or cannot be made the work part. Face information is written only when
// the edit succeeded and write_face_info is set.
void edit_thread_in_its_part(tag_t thread, const QX_MODL_symb_thread_data_t& data, bool write_face_info) {
    tag_t part = NULL_TAG;
    if (QX_OBJ_ask_owning_part(thread, &part) != 0 || part == NULL_TAG) return;
    int rc = 0;
    {
        ortz::PartGuard keep{ortz::PartGuard::work};
        if (ASSY_set_work_part(part) != 0) return;
        rc = TOOLING_modl_edit_symblic_thread(thread, &data, 0);
    }
    if (rc != 0 || !write_face_info) return;
    QX_TOOLING_thread_info_t info{};
    // A null field becomes an empty text, and each copy is bounded by the name buffer size of the
    // info record.
    auto put = [](char* buf, const char* text) { ortz::copy_text(buf, QX_NAME_BUFSIZE, text ? text : ""); };
    put(info.callout, data.callout);
    put(info.form, data.form);
    put(info.major_diameter, data.major_dia);
    put(info.minor_diameter, data.minor_dia);
    put(info.tapped_diameter, data.tapped_dia);
    put(info.pitch, data.pitch);
    put(info.angle, data.angle);
    put(info.length, data.length);
    TOOLING_add_thread_information_to_face_attributes(data.cyl_face, &info);
}

// Two cases. A callout of a single space gets placeholder values built from the thread face's
// radius. Any other callout is looked up in the thread table and edited only when the table gives
// a different callout.
void fix_one_thread(tag_t thread, int units, tag_t part) {
    QX_MODL_symb_thread_data_t data{};
    if (QX_MODL_ask_symb_thread_parms(thread, &data) != 0) return;
    // Radius stays 0 when the face data cannot be read, so the placeholder diameters and pitch
    // then come out as 0.
    double radius = 0;
    {
        int type = 0;
        double point[3], dir[3], box[6], rad = 0, rad_data = 0;
        int sense = 0;
        if (QX_MODL_ask_face_data(data.cyl_face, &type, point, dir, box, &rad, &rad_data, &sense) == 0)
            radius = rad;
    }
    std::string callout = data.callout ? data.callout : "";
    std::string method = data.method ? data.method : "";
    std::string angle = data.angle ? data.angle : "";
    std::string form = data.form ? data.form : "";
    // The form is cut to 49 characters before it goes to the table lookup.
    if (form.size() > 49) form.resize(49);
    // Worked example: a face radius of 5 gives a major diameter of 12, minor and tapped diameters
    // of 10, a pitch of 0.5 and a 60 degree angle. Face attributes are not written in this case.
    if (callout == " ") {
        set_thread_text(data.form, "Unified");
        set_thread_text(data.method, "CUT");
        set_thread_text(data.callout, "");
        set_thread_text(data.major_dia, ortz::format_f(2.4 * radius));
        set_thread_text(data.minor_dia, ortz::format_f(2 * radius));
        set_thread_text(data.tapped_dia, ortz::format_f(2 * radius));
        set_thread_text(data.pitch, ortz::format_f(0.1 * radius));
        set_thread_text(data.angle, "60");
        set_thread_text(data.length, "");
        data.length_flag = 1;
        edit_thread_in_its_part(thread, data, false);
    } else if (ORTZSHARE_get_thread_parameters(units, part, 1, form.c_str(), &data) == 0 &&
               callout != (data.callout ? data.callout : "")) {
        // Reached only when the lookup for these units, part and form succeeded and returned a
        // callout other than the present one. The looked-up record keeps the thread's own method
        // and angle.
        set_thread_text(data.method, method);
        set_thread_text(data.angle, angle);
        // An empty length from the table sets length_flag to 1, as the placeholder case does.
        if (data.length == nullptr || data.length[0] == '\0') data.length_flag = 1;
        edit_thread_in_its_part(thread, data, true);
    }
    QX_MODL_free_symb_thread_data(&data);
}

} // namespace

extern "C" {

// The REFSET choice 0, 1 or 2 maps to "TRUE", "FALSE" or an empty name. Any other choice leaves
// name as it was but still returns 0. A null name returns the ask's code without writing anything.
int zb_ask_std_refset(int dialog, char* name) {
    int choice = -1;
    int rc = ORTZSHARE_UI_ask_item_int(dialog, "REFSET", &choice);
    if (rc != 0 || name == nullptr) return rc;
    static const char* const names[] = {"TRUE", "FALSE", ""};
    if (choice >= 0 && choice <= 2) ortz::copy_text(name, QX_NAME_BUFSIZE, names[choice]);
    return 0;
}

// Works only when the work part is also the displayed part and has a root occurrence. Every other
// case returns 0 without adding anything, as does a work part with no "TRUE" set.
int zb_std_add_occ_to_true_refset(tag_t occurrence) {
    tag_t work = CONTEXT_ask_work_part();
    if (occurrence == NULL_TAG || work == NULL_TAG || work != QX_PART_ask_display_part()) return 0;
    if (QX_ASSEM_ask_root_part_occ(work) == NULL_TAG) return 0;
    tag_t refset = refset_named(work, "TRUE");
    if (refset != NULL_TAG) QX_ASSEM_add_ref_set_members(refset, 1, &occurrence);
    return 0;
}

// Returns 0 when the occurrence is already a member or was added. Returns 1 when its instance has
// no parent. Returns -1 when it is not a part occurrence, when the parent is not flagged as a
// standard part, when the named set is missing, or when both adds fail.
int zb_std_add_occ_to_parent_refset(tag_t occurrence, const char* refset_name) {
    if (occurrence == NULL_TAG || !QX_ASSEM_is_part_occurrence(occurrence)) return -1;
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occurrence);
    if (instance == NULL_TAG) return -1;
    tag_t parent = QX_ASSEM_ask_parent_of_instance(instance);
    if (parent == NULL_TAG) return 1;
    int value = 0, found = 0;
    // The ZB_STANDARD_PART flag counts when it is either the integer 1 or the string "1".
    if (QX_ATTR_ask_integer(parent, "ZB_STANDARD_PART", &value, &found) != 0 || !found || value != 1) {
        char text[QX_NAME_BUFSIZE] = "";
        if (QX_ATTR_ask_string(parent, "ZB_STANDARD_PART", text, &found) != 0 || !found ||
            std::strcmp(text, "1") != 0)
            return -1;
    }
    tag_t refset = refset_named(parent, refset_name != nullptr ? refset_name : "");
    if (refset == NULL_TAG) return -1;
    int n = 0;
    tag_t* members = nullptr;
    QX_ASSEM_ask_ref_set_members(refset, &n, &members);
    bool there = false;
    // A member equal to either the occurrence or its instance means it is already there.
    for (int i = 0; i < n && !there; ++i)
        there = members[i] == occurrence || members[i] == instance;
    QX_free(members);
    // An occurrence seen from another assembly is no object of the parent: its instance stands
    // for it there.
    if (!there && QX_ASSEM_add_ref_set_members(refset, 1, &occurrence) != 0 &&
        QX_ASSEM_add_ref_set_members(refset, 1, &instance) != 0)
        return -1;
    return 0;
}

// A component's "FALSE" set members are resolved in this order: their occurrence in the component,
// else the first occurrence the occurrence query returns for them with no part given, else the
// object itself. The callback always returns 0, so a cycle over components goes on even when one
// set cannot be read.
int zb_std_collect_refset_occurrences(tag_t component, void*) {
    int n = 0;
    tag_t* objects = nullptr;
    if (ORTZSHARE_ask_objects_in_refset(component, "FALSE", &n, &objects) != 0) return 0;
    for (int i = 0; i < n; ++i) {
        tag_t object = QX_ASSEM_find_occurrence(component, objects[i]);
        if (object == NULL_TAG) {
            int count = 0;
            tag_t* occs = nullptr;
            if (QX_ASSEM_ask_occs_of_part(NULL_TAG, objects[i], &count, &occs) == 0 && count > 0)
                object = occs[0];
            QX_free(occs);
        }
        if (object == NULL_TAG) object = objects[i];
        // The linear search keeps each object once, however many components bring it.
        if (std::find(g_collected.begin(), g_collected.end(), object) == g_collected.end())
            g_collected.push_back(object);
    }
    QX_free(objects);
    return 0;
}

// Either output may be null. The returned array is not a copy and must not be freed by the caller.
int zb_std_ask_collected_refset_occurrences(int* n, const tag_t** objects) {
    if (n != nullptr) *n = static_cast<int>(g_collected.size());
    if (objects != nullptr) *objects = g_collected.data();
    return 0;
}

void zb_std_clear_collected_refset_occurrences(void) {
    g_collected.clear();
}

// The caller's array holds 50 tags. Only direct children of type SYMBOLIC_THREAD count, and any
// beyond the fiftieth are silently left out.
void zb_std_ask_thread_features(tag_t feature, int* count, tag_t features[50]) {
    if (count == nullptr) return;
    *count = 0;
    int n = 0;
    tag_t* children = nullptr;
    if (QX_MODL_ask_feat_children(feature, &n, &children) != 0) return;
    for (int i = 0; i < n && *count < 50; ++i) {
        char* type = nullptr;
        if (QX_MODL_ask_feat_type(children[i], &type) == 0 && type != nullptr &&
            std::strcmp(type, "SYMBOLIC_THREAD") == 0)
            features[(*count)++] = children[i];
        QX_free(type);
    }
    QX_free(children);
}

// An occurrence is resolved to its prototype. Threads are looked for on the linked copies of the
// part's "FALSE" bodies only. The true bodies are asked for together with them but only freed.
// Units stay millimetres when the units query fails.
void zb_std_fix_symbolic_threads(tag_t part_or_occurrence) {
    if (part_or_occurrence == NULL_TAG) return;
    tag_t part = QX_ASSEM_is_occurrence(part_or_occurrence)
                     ? QX_ASSEM_ask_prototype_of_occ(part_or_occurrence)
                     : part_or_occurrence;
    if (part == NULL_TAG) return;
    int n_true = 0, n_false = 0;
    tag_t *true_bodies = nullptr, *false_bodies = nullptr;
    if (ORTZSHARE_ask_true_false_bodies(part, &n_true, &true_bodies, &n_false, &false_bodies) != 0) return;
    int units = QX_PART_UNITS_MM;
    QX_PART_ask_units(part, &units);
    for (int b = 0; b < n_false; ++b) {
        int n_copies = 0;
        tag_t* copies = nullptr;
        if (QX_MODL_ask_linked_copies(false_bodies[b], NULL_TAG, &n_copies, &copies) != 0) continue;
        for (int c = 0; c < n_copies; ++c) {
            int n_threads = 0;
            tag_t threads[50];
            zb_std_ask_thread_features(copies[c], &n_threads, threads);
            for (int t = 0; t < n_threads; ++t) {
                tag_t owner = NULL_TAG;
                QX_OBJ_ask_owning_part(threads[t], &owner);
                // The table lookup uses the thread's own owning part when one is found, else the
                // part given.
                fix_one_thread(threads[t], units, owner != NULL_TAG ? owner : part);
            }
        }
        QX_free(copies);
    }
    QX_free(true_bodies);
    QX_free(false_bodies);
}

// Returns 1 in managed mode without looking. Returns -1 on a missing argument, a missing
// DRAWING_PART attribute, a bad name or a file that is not found. Returns 0 with the full path
// written when the drawing part sits in the library file's folder.
int zb_std_find_drawing_part(const char* library_file, tag_t part, char* path) {
    if (ortz::managed_mode()) return 1;
    if (library_file == nullptr || part == NULL_TAG) return -1;
    try {
        qx::TaggedObject object(part);
        if (!object.HasUserAttribute("DRAWING_PART", 6)) return -1;
        std::string value = object.GetStringUserAttribute("DRAWING_PART");
        // The value is taken by its simple name, so it never reaches outside the model's folder.
        char folder[QX_FILE_SPEC_BUFSIZE] = "", ignored[QX_FILE_SPEC_BUFSIZE] = "",
             name[QX_FILE_SPEC_BUFSIZE] = "";
        if (QX_FILE_split_spec(library_file, QX_FILE_TYPE_OTHER, folder, ignored) != 0) return -1;
        if (QX_FILE_split_spec(value.c_str(), QX_FILE_TYPE_OTHER, ignored, name) != 0) return -1;
        // "." and ".." would name a folder rather than a file in the model's folder, so they are
        // refused.
        if (std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) return -1;
        char drawing[QX_FILE_SPEC_BUFSIZE] = "";
        if (QX_FILE_join_spec(folder, name, QX_FILE_TYPE_OTHER, drawing) != 0) return -1;
        int kind = 0;
        QX_FILE_ask_exists(drawing, &kind);
        // Only an exists kind of 1 is accepted as a found drawing file.
        if (kind != 1) return -1;
        if (path != nullptr) ortz::copy_text(path, QX_FILE_SPEC_BUFSIZE, drawing);
        return 0;
    } catch (const qx::HostError& e) {
        QX_LOG_write_error(e.Code(), "zb_std_find_drawing_part", e.what());
        return -1;
    }
}

// Gathers every occurrence under the new part's first occurrence in the displayed part. It
// installs each distinct part's drawing assembly, opens and displays it, and puts the part in
// place of the drawing's child components. It then writes the installed file's simple name back on
// the part. A failed install or open skips only that drawing.
void zb_std_install_drawing_parts(const char* library_file, tag_t new_part, int application, int method) {
    if (ortz::managed_mode() || new_part == NULL_TAG) return;
    tag_t occurrence = QX_ASSEM_ask_first_occ_of_part(QX_PART_ask_display_part(), new_part);
    if (occurrence == NULL_TAG) return;
    std::vector<tag_t> below;
    zb_assem_recursive(
        occurrence,
        [](tag_t occ, void* data) {
            static_cast<std::vector<tag_t>*>(data)->push_back(occ);
            return 0;
        },
        &below);
    std::vector<std::pair<std::string, tag_t>> pairs;
    for (tag_t occ : below) {
        // The new part itself is not searched for a drawing; only the parts below it are.
        if (occ == occurrence) continue;
        tag_t part = QX_ASSEM_ask_prototype_of_occ(occ);
        char drawing[QX_FILE_SPEC_BUFSIZE] = "";
        if (part == NULL_TAG || zb_std_find_drawing_part(library_file, part, drawing) != 0) continue;
        // Deduplication by part means a part occurring several times gets its drawing installed
        // once.
        bool known = std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.second == part; });
        if (!known) pairs.emplace_back(drawing, part);
    }
    for (const auto& [drawing, part] : pairs) {
        char installed[257] = "";
        if (ORTZSHARE_UI_install_assembly(application, method, drawing.c_str(), "", "", 0, 1, installed) != 0)
            continue;
        // The guard is held for the rest of this drawing's iteration, while the opened drawing
        // part is the displayed part.
        ortz::PartGuard keep;
        tag_t drawing_part = NULL_TAG;
        QX_PART_load_status_t status{};
        int rc = QX_PART_open(installed, &drawing_part, &status);
        QX_PART_free_load_status(&status);
        if (rc != 0 || drawing_part == NULL_TAG) continue;
        PART_set_displayed_part(drawing_part);
        char part_file[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(part, part_file);
        tag_t root = QX_ASSEM_ask_root_part_occ(drawing_part);
        tag_t* children = nullptr;
        int n = root != NULL_TAG ? QX_ASSEM_ask_part_occ_children(root, &children) : 0;
        for (int i = 0; i < n; ++i) {
            tag_t instance = QX_ASSEM_ask_inst_of_part_occ(children[i]);
            tag_t replaced = QX_ASSEM_ask_prototype_of_occ(children[i]);
            // Children that already use the part are left alone and nothing is deleted for them.
            if (replaced == part) continue;
            char replaced_file[QX_FSPEC_BUFSIZE] = "";
            if (replaced != NULL_TAG) QX_PART_ask_part_name(replaced, replaced_file);
            // A failed substitution leaves that child and its file untouched.
            if (QX_ASSEM_substitute_component(instance, part_file, nullptr, nullptr, -1) != 0) continue;
            // The replaced file goes only when the install just put it into the project folder
            // (a copy next to the installed drawing part); a library file is never deleted.
            char own_folder[QX_FILE_SPEC_BUFSIZE] = "", other_folder[QX_FILE_SPEC_BUFSIZE] = "",
                 ignored[QX_FILE_SPEC_BUFSIZE];
            QX_FILE_split_spec(installed, QX_FILE_TYPE_OTHER, own_folder, ignored);
            QX_FILE_split_spec(replaced_file, QX_FILE_TYPE_OTHER, other_folder, ignored);
            if (replaced != NULL_TAG && replaced_file[0] != '\0' &&
                std::strcmp(own_folder, other_folder) == 0 && std::strcmp(replaced_file, part_file) != 0) {
                QX_PART_close(replaced, 0);
                int kind = 0;
                QX_FILE_ask_exists(replaced_file, &kind);
                if (kind == 1) QX_FILE_delete(replaced_file, QX_FILE_TYPE_OTHER);
            }
        }
        QX_free(children);
        char simple[QX_FILE_SPEC_BUFSIZE] = "", folder[QX_FILE_SPEC_BUFSIZE] = "";
        QX_FILE_split_spec(installed, QX_FILE_TYPE_OTHER, folder, simple);
        // From now on DRAWING_PART holds the installed file's simple name rather than the
        // library's.
        QX_ATTR_assign_string(part, "DRAWING_PART", simple);
    }
}

// Always returns 0; success shows only as a non-null *instance. A cancelled choice (no member)
// returns with *instance still NULL_TAG. The component goes under the parent's root occurrence
// when it has one, else under the parent tag itself, and takes the member file's default component
// name.
int zb_std_add_family_member(const char* template_file, tag_t parent, const double origin[3],
                             const double axes[6], tag_t* instance) {
    if (instance != nullptr) *instance = NULL_TAG;
    char* member = nullptr;
    int response = 0;
    ortz::placement::dialog_choose_family_member(template_file, &member, &response);
    if (member == nullptr) return 0;
    char name[QX_NAME_BUFSIZE] = "";
    QX_ASSEM_ask_default_component_name(member, name);
    std::string file = member;
    QX_free(member);
    tag_t where = QX_ASSEM_ask_root_part_occ(parent);
    if (where == NULL_TAG) where = parent;
    qx::PartLoadStatus* status = nullptr;
    try {
        auto* components =
            qx::Session::GetSession()->Collection<qx::ComponentAssembly>("Assemblies.ComponentAssembly");
        tag_t added = components->AddComponent(where, file, "", name, origin, axes, -1, &status);
        // The added tag may be an occurrence; the caller is always given its instance in that
        // case.
        if (instance != nullptr)
            *instance = QX_ASSEM_is_part_occurrence(added) ? QX_ASSEM_ask_inst_of_part_occ(added) : added;
    } catch (const qx::HostError& e) {
        const std::string message = ortz::fail_text(e.Code());
        ortz::diagnostic_line(
            message); // the host's reason goes to the console; the caller finds no component
    }
    // The load status is disposed on both the success and the failure path.
    if (status != nullptr) status->Dispose();
    return 0;
}

// The children are copied out so the host array is freed before any call can throw. The first
// failing call stops the whole walk and its code is returned. Constraints already unsuppressed
// stay that way.
int zb_std_unsuppress_child_constraints(tag_t occurrence) {
    auto check = [](int rc) {
        if (rc != 0) throw qx::HostError(rc, "zb_std_unsuppress_child_constraints");
    };
    tag_t* children = nullptr;
    int n_children = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    std::vector<tag_t> kids(children, children + std::max(n_children, 0));
    QX_free(children);
    try {
        for (tag_t child : kids) {
            int n = 0;
            tag_t* shown = nullptr;
            check(QX_POSN_ask_displayed_constraints(child, &n, &shown));
            std::vector<tag_t> constraints(shown, shown + n);
            QX_free(shown);
            for (tag_t constraint : constraints) {
                int suppressed = 0;
                check(QX_POSN_ask_suppressed(constraint, &suppressed));
                if (suppressed) check(QX_POSN_set_suppressed(constraint, 0));
            }
        }
    } catch (const qx::HostError& e) {
        QX_LOG_write_error(e.Code(), "zb_std_unsuppress_child_constraints", e.what());
        return e.Code();
    }
    return 0;
}

// Returns true, with nothing asked, when the part has no learned mating or the count cannot be
// read. Otherwise the highlight is removed before the mating dialog opens. The result is true for
// answer -2 with the flag clear or answer -3 with the flag set, and false when the dialog itself
// fails.
bool zb_std_learned_mating(tag_t occurrence) {
    tag_t instance = QX_ASSEM_ask_inst_of_part_occ(occurrence);
    tag_t part = QX_ASSEM_ask_child_of_instance(instance);
    int count = 0;
    if (part == NULL_TAG || QX_ASSEM_ask_learned_mating(part, &count) != 0 || count == 0) return true;
    QX_DISP_set_highlight(occurrence, 0);
    int answer = 0, flag = 0;
    if (QX_ASSEM_simple_mating_dialog(instance, &answer, &flag) != 0) return false;
    return (answer == -2 && !flag) || (answer == -3 && flag);
}

// When the part has learned matings but no remembered constraints, the user may convert them; Yes
// (-2) converts and reads the count again. The constraints recalled on the occurrence are then
// appended to the caller's host array, and only when both outputs are given.
void zb_std_convert_remembered_constraints(tag_t occurrence, int* n_list, tag_t** list) {
    if (occurrence == NULL_TAG) return;
    tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
    if (part == NULL_TAG) return;
    int remembered = 0;
    QX_POSN_ask_remembered_constraints(part, &remembered);
    int learned = 0;
    QX_ASSEM_ask_learned_mating(part, &learned);
    if (remembered == 0 && learned > 0) {
        const char* lines[] = {"This component has remembered mating constraints.",
                               "These must be converted to assembly constraints in order to be used.",
                               "Do you want to convert them now?"};
        QX_UI_message_buttons_t buttons{{"&Yes", "&No", nullptr}, {-2, -3, 0}};
        int response = 0;
        QX_UI_message_dialog("Add Component", QX_UI_MESSAGE_WARNING, 3, lines, &buttons, &response);
        if (response == -2) {
            int converted = 0;
            QX_POSN_convert_learned_matings(part, &converted);
            QX_POSN_ask_remembered_constraints(part, &remembered);
        }
    }
    if (remembered == 0 || n_list == nullptr || list == nullptr) return;
    int n = 0;
    tag_t* recalled = nullptr;
    if (QX_POSN_recall_remembered_constraints(occurrence, &n, &recalled) != 0) return;
    if (n > 0) {
        int error = 0;
        auto* grown = static_cast<tag_t*>(
            QX_reallocate_memory(*list, static_cast<unsigned int>((*n_list + n) * sizeof(tag_t)), &error));
        if (grown != nullptr) {
            std::copy(recalled, recalled + n, grown + *n_list);
            *list = grown;
            *n_list += n;
        }
    }
    QX_free(recalled);
}

} // extern "C"

namespace ortz {

// L holds the catalog lengths in dialog order and e is the needed length. The result is the index
// of the length that first reaches e at the step where the list crosses it, or -1. An empty list
// gives -1. A single length gives -1, with message 1 when it is shorter than e. Running off the
// end of a rising list gives its last index, and off the end of a falling list index 0, both with
// message 2.
int choose_pin_length(const std::vector<double>& L, double e, int* short_message) {
    if (short_message != nullptr) *short_message = 0;
    const int k = static_cast<int>(L.size()) - 1;
    if (k < 0) return -1;
    if (k == 0) {
        if (L[0] < e && short_message != nullptr) *short_message = 1;
        return -1;
    }
    // Example with L {20,30,40} and e 25: at j 0, L[0] is too short. At j 1 the step rises from 20
    // to 30 across 25, so 1 is returned. With e 50, j 2 is the last rising step without a
    // crossing, so 2 is returned with message 2.
    for (int j = 0; j <= k; ++j) {
        if (j == 0) {
            if (L[0] >= e && L[0] < L[k]) return 0;
            if (L[k] >= e && L[0] > L[k]) return k;
            continue;
        }
        if (L[j] > L[j - 1]) {
            if (L[j] >= e && L[j - 1] < e) return j;
            if (j == k) {
                if (short_message != nullptr) *short_message = 2;
                return k;
            }
        } else if (L[j] < L[j - 1]) {
            if (L[j] < e && L[j - 1] >= e) return j - 1;
            if (j == k) {
                if (short_message != nullptr) *short_message = 2;
                return 0;
            }
        }
    }
    // Reached when the last step is flat (equal neighbours), where neither end case applies.
    return -1;
}

} // namespace ortz

namespace {

// The core surface of the parting part: a named seed sheet, else the tooling library's surface.
tag_t core_surface(tag_t parting) {
    // Seed sheets found by name win over titled tooling bodies, and a core is preferred to a
    // cavity in both searches.
    for (const char* name : {"CORE_SEED_SHEET", "CAVITY_SEED_SHEET"}) {
        tag_t body = NULL_TAG;
        if (QX_OBJ_cycle_by_name_and_type(parting, name, QX_MODL_BODY_TYPE, &body) == 0 && body != NULL_TAG)
            return body;
    }
    for (const char* title : {"ZB_CORE_SURF", "ZB_CAVITY_SURF"}) {
        tag_t body = NULL_TAG;
        if (TOOLING_ask_body_of_title(parting, title, &body) == 0 && body != NULL_TAG) return body;
    }
    return NULL_TAG;
}

} // namespace

namespace ortz {

// The origin is mapped to the root and then into the parting part. A vertical line through that
// point is cut with the core surface, and the hit's height gives s. The result is the absolute
// value of (p[2] - s[2]) minus the absolute value of the moldbase's EJB_off. Returns -1 when the
// parting part, the surface or a hit is missing; host error codes are passed through.
int ejector_pin_needed_length(const double origin[3], double* needed) {
    tag_t parting = NULL_TAG;
    if (int rc = TOOLING_ask_attribute_part("ZB_SHRINKAGE", &parting); rc != 0 || parting == NULL_TAG) {
        uc1601(QX_MSG_translate("Cannot find the parting part"), 1);
        return rc != 0 ? rc : -1;
    }
    tag_t surface = core_surface(parting);
    if (surface == NULL_TAG) return -1;
    double root[3], p[3];
    kq_so_map_point_to_root(QX_PART_ask_display_part(), origin, root);
    kq_so_map_root_point(parting, root, p);
    double s[3] = {0, 0, 0};
    {
        ortz::PartGuard keep{ortz::PartGuard::work};
        if (int rc = ASSY_set_work_part(parting)) return rc;
        // The probe line reaches 5000 above and below the point, so a surface further away along Z
        // is not found.
        double start[3] = {p[0], p[1], p[2] + 5000}, end[3] = {p[0], p[1], p[2] - 5000};
        tag_t line = NULL_TAG;
        if (int rc = QX_CURVE_create_line(start, end, &line)) return rc;
        int n_faces = 0;
        tag_t* faces = nullptr;
        QX_MODL_ask_body_faces(surface, &n_faces, &faces);
        bool hit = false;
        for (int i = 0; i < n_faces && !hit; ++i) {
            int n = 0;
            double* points = nullptr;
            // Only the first intersection point of the first face hit is used, at tolerance 0.001.
            if (QX_MODL_intersect_curve_face(line, faces[i], 0.001, &n, &points) == 0 && n > 0) {
                s[0] = points[0], s[1] = points[1], s[2] = points[2];
                hit = true;
            }
            QX_free(points);
        }
        QX_free(faces);
        QX_OBJ_delete_object(line);
        if (!hit) return -1;
    }
    tag_t moldbase = NULL_TAG;
    if (int rc = TOOLING_ask_attribute_part("ZB_MOLDBASE", &moldbase); rc != 0 || moldbase == NULL_TAG) {
        uc1601(QX_MSG_translate("Cannot find the moldbase part"), 1);
        return rc != 0 ? rc : -1;
    }
    double ejb_off = 0;
    {
        ortz::PartGuard keep{ortz::PartGuard::work};
        if (int rc = ASSY_set_work_part(moldbase)) return rc;
        tag_t e = NULL_TAG;
        if (int rc = QX_EXP_ask_tag_of_name(moldbase, "EJB_off", &e)) return rc;
        if (int rc = QX_EXP_ask_value(e, &ejb_off)) return rc;
    }
    // Example: p[2] 120, s[2] 20 and EJB_off -30 give |100 - 30| = 70.
    if (needed != nullptr) *needed = std::fabs((p[2] - s[2]) - std::fabs(ejb_off));
    return 0;
}

// Looks at all occurrences, in the displayed part, of parts whose KQ_COMPONENT_NAME is
// EJECTOR_PLATE. Among those whose box covers the origin in X and Y, it takes the highest box top.
// That point is mapped into work part coordinates and its Z is returned. False when no plate
// covers the origin or a mapping fails.
bool ejector_plate_top(const double origin[3], double* top) {
    tag_t display = QX_PART_ask_display_part();
    double root[3];
    if (display == NULL_TAG || kq_so_map_point_to_root(display, origin, root) != 0) return false;
    bool found = false;
    double best = 0;
    tag_t plate = NULL_TAG;
    char value[QX_NAME_BUFSIZE] = "";
    while (TOOLING_cycle_parts_by_attribute("KQ_COMPONENT_NAME", &plate, value) == 0 && plate != NULL_TAG) {
        if (std::strcmp(value, "EJECTOR_PLATE") != 0) continue;
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(display, plate, &n, &occs);
        for (int i = 0; i < n; ++i) {
            double box[6];
            if (QX_MODL_ask_component_box(occs[i], box) != 0) continue;
            // The box is read as minimum X, Y, Z followed by maximum X, Y, Z; only the X and Y
            // ranges decide coverage.
            if (root[0] < box[0] || root[0] > box[3] || root[1] < box[1] || root[1] > box[4]) continue;
            if (!found || box[5] > best) best = box[5];
            found = true;
        }
        QX_free(occs);
    }
    if (!found) return false;
    double seat[3] = {root[0], root[1], best}, local[3];
    if (kq_so_map_root_point(CONTEXT_ask_work_part(), seat, local) != 0) return false;
    if (top != nullptr) *top = local[2];
    return true;
}

} // namespace ortz

// Steps: compute the needed length, find the option labelled CATALOG_LENGTH, read that OPT_ item's
// values, choose a length, select it in the dialog and run the option change. Returns 0 without
// choosing when no such option exists or it has a single entry. *found becomes 1 only when a
// non-empty text was selected and the change succeeded.
extern "C" int zb_std_recommend_pin_length(int dialog, const double origin[3], int part_units, int* found,
                                           char* length, kq_std_client_data* client) {
    if (found != nullptr) *found = 0;
    double needed = 0;
    if (int rc = ortz::ejector_pin_needed_length(origin, &needed)) return rc;
    int option = -1;
    for (int i = 0; i < kq_ask_OPT_main_count(); ++i) {
        char field[ZB_CACHE_TEXT_SIZE] = "";
        kq_get_OPT_main_lab(i, field);
        if (std::strcmp(field, "CATALOG_LENGTH") == 0) {
            option = i;
            break;
        }
    }
    if (option < 0) return 0;
    char item[32];
    std::snprintf(item, sizeof item, "OPT_%d", option);
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    if (int rc = QX_STYLER_ask_value(dialog, &v)) return rc;
    std::vector<double> lengths;
    std::vector<std::string> texts;
    int project = zb_ask_proj_unit();
    for (int i = 0; i < v.count && v.value.strings != nullptr; ++i) {
        const char* entry = v.value.strings[i] != nullptr ? v.value.strings[i] : "";
        double value = std::atof(entry);
        // The unit code pairs 1/2 and 2/1 scale a catalog value by 25.4 or by its reciprocal
        // before it is compared with the needed length; other pairs leave it as read.
        if (project == 1 && part_units == 2) value *= 25.4;
        if (project == 2 && part_units == 1) value *= 0.03937007874015748;
        lengths.push_back(value);
        texts.emplace_back(entry);
    }
    QX_STYLER_free_value(&v);
    int message = 0;
    int chosen = ortz::choose_pin_length(lengths, needed, &message);
    if (message == 1)
        uc1601(QX_MSG_translate(
                   "There is no enough long pins for current Diameter,\nplease try other Diameter."),
               1);
    else if (message == 2)
        uc1601(QX_MSG_translate(
                   "There is no enough long pins for current Diameter, \nplease try other Diameter."),
               1);
    // With a single entry the choice is not applied to the dialog, even though a message may
    // already have been shown.
    if (texts.size() == 1) return 0;
    // The field holds 9 characters: a longer catalog text is not chosen.
    std::string text = chosen >= 0 && texts[chosen].size() <= 9 ? texts[chosen] : "";
    // Ten characters of room: nine of text plus the terminator. When nothing was chosen an empty
    // text is written and selected.
    if (length != nullptr) ortz::copy_text(length, 10, text);
    ORTZSHARE_UI_select_item_text(dialog, item, text.c_str(), 0);
    // Runs the dialog's option change for the item as if the user had changed it, and its code is
    // returned.
    int rc = ortz::placement::dialog_change_option(dialog, client, item);
    if (rc == 0 && found != nullptr && !text.empty()) *found = 1;
    return rc;
}
