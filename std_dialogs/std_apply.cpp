// The Apply action of the standard-part dialog: from the dialog's state to added or edited parts.
#include "ortzcomint/std_add.h"

#include "core/host_helpers.h"
#include "core/std_dimension_list_internal.h"
#include "core/text_copy.h"
#include "ortzcomint/die_refsets.h"
#include "ortzcomint/std_added_parts.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/assembly.h"
#include "ortzshare/custdef.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "placement/std_added_parts_internal.h"
#include "qx/assemblies.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/objects.h"
#include "qx/session.h"
#include "qx/ui.h"
#include "qx/undo.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Shows the failed check of a library model in the information dialog.
int missing_model(const char* format, const char* name) {
    char text[600];
    // snprintf cuts the translated message to 600 bytes.
    std::snprintf(text, sizeof text, QX_MSG_translate(format), name);
    const char* line = text;
    QX_UI_information_dialog("Information", 1, &line);
    // Always returns -1, so callers can return its result directly.
    return -1;
}

// The library model of a new part: 0 when it is there (or nothing can be checked).
int check_model(const kq_std_client_data* client) {
    // Copy and refer installs need the file to exist (kind 1). RVM installs need the part number
    // to exist. A part family depends on zb_is_in_vork(). Any other install type passes.
    const char* model = client->model_path;
    auto file_check = [&] {
        int kind = 0;
        QX_FILE_ask_exists(model, &kind);
        return kind == 1 ? 0 : missing_model("Cannot find the part file: %s\n", model);
    };
    auto number_check = [&] {
        return KQ_TQMGR_ask_part_exists(model, "master") == 1
                   ? 0
                   : missing_model("Part number(%s) doesn't exist in Kavelo.", model);
    };
    switch (client->install_type) {
    case KQ_INSTALL_COPY:
    case KQ_INSTALL_REFER:
        return file_check();
    case KQ_INSTALL_RVM_CLONE:
    case KQ_INSTALL_RVM_REFER:
        return number_check();
    case KQ_INSTALL_PART_FAMILY:
        return zb_is_in_vork() ? number_check() : file_check();
    default:
        return 0;
    }
}

// Reads the app's customer default, where 1 means correct the reference sets. Apps other than mold
// and die, and the legacy build, always correct.
bool correct_refsets() {
#ifdef ORTZ_LEGACY_BUILD
    return true;
#else
    int app = KVLSHARE_get_wizard_type();
    const char* key = app == ortz::kMoldApp  ? "KQ_StandardCorrectRefSet"
                      : app == ortz::kDieApp ? "SVX_STANDARDCORRECTREFSET"
                                             : nullptr;
    if (key == nullptr) return true;
    int value = 1;
    ORTZSHARE_get_customer_default(app, key, 0, ORTZSHARE_CD_LOGICAL, &value);
    return value == 1;
#endif
}

// Collects the reference-set occurrences under the edited occurrence and fixes the symbolic
// threads of the part that owns each one's prototype. When none are collected, the occurrence
// itself is fixed.
void fix_threads_of_edited(tag_t occurrence) {
    zb_std_clear_collected_refset_occurrences();
    zb_assem_recursive(occurrence, zb_std_collect_refset_occurrences, nullptr);
    int n = 0;
    const tag_t* objects = nullptr;
    zb_std_ask_collected_refset_occurrences(&n, &objects);
    std::vector<tag_t> collected;
    // The objects are copied because the collector is cleared right after, which would release its
    // buffer.
    for (int i = 0; i < n; ++i)
        collected.push_back(objects[i]);
    zb_std_clear_collected_refset_occurrences();
    if (collected.empty()) {
        zb_std_fix_symbolic_threads(occurrence);
        return;
    }
    for (tag_t object : collected) {
        tag_t proto = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
        tag_t part = NULL_TAG;
        if (QX_OBJ_ask_owning_part(proto, &part) == 0 && part != NULL_TAG) zb_std_fix_symbolic_threads(part);
    }
}

} // namespace

// Checks the typed sizes and the library model, adds or edits the parts, sets their reference
// sets, and then remembers and highlights the resulting occurrence. name_mode 1 and 2 keep the
// previously saved occurrence as previous.
extern "C" int zb_standard(int dialog, kq_std_client_data* client) {
    // A size typed outside the part's own ranges adds nothing.
    if (zb_std_check_typed_dim(dialog) != 0) return -1;
    zb_change_dim(dialog);
    char name[257] = "";
    int name_mode = zb_std_askname(dialog, name);
    tag_t previous = (name_mode == 1 || name_mode == 2) ? kq_ask_std_occ_save() : NULL_TAG;
    int tog_int_new = 0;
    if (ORTZSHARE_UI_ask_item_int(dialog, "TOG_INT_NEW", &tog_int_new) != 0) tog_int_new = 0;
    char buffer[257] = "";
    // The model is checked when name_mode is 0, or when TOG_INT_NEW is set and name_mode is not 2.
    // buffer then carries the model path to zb_add_std_part.
    if (client != nullptr && (name_mode == 0 || (tog_int_new && name_mode != 2))) {
        ortz::copy_text(buffer, client->model_path);
        if (check_model(client) != 0) return -1;
    }
    zb_remove_std_highlight();
    qx_list_p_t list = nullptr;
    // Nothing is added or changed unless the list of new occurrences can be created.
    if (QX_LIST_create(&list) == 0) {
        UNDO_TQ_delete_all_marks();
        sheet_table sheet{};
        kq_ask_sheet_data(&sheet);
        zb_add_std_part(dialog, client, &sheet, buffer, list);
        if (correct_refsets()) {
            char refset[QX_NAME_BUFSIZE] = "TRUE";
            // When the dialog gives no reference set, "TRUE" is used.
            if (zb_ask_std_refset(dialog, refset) != 0) ortz::copy_text(refset, "TRUE");
            int count = 0;
            QX_LIST_ask_count(list, &count);
            for (int i = 0; i < count; ++i) {
                tag_t occurrence = NULL_TAG;
                QX_LIST_ask_item(list, i, &occurrence);
                SVX_STD_change_refset(occurrence, refset);
                // Each added occurrence is placed in both the FALSE and the TRUE reference sets of
                // its parent.
                zb_std_add_occ_to_parent_refset(occurrence, "FALSE");
                zb_std_add_occ_to_parent_refset(occurrence, "TRUE");
            }
            // When nothing was added, the previous occurrence is changed instead.
            if (count == 0 && previous != NULL_TAG) SVX_STD_change_refset(previous, refset);
        }
    }
    int added = 0;
    tag_t last = NULL_TAG;
    if (list != nullptr) {
        QX_LIST_ask_count(list, &added);
        if (added > 0) QX_LIST_ask_item(list, added - 1, &last);
    }
    // The buffer is reused to read the part name as it stands after the apply.
    buffer[0] = '\0';
    int now = zb_std_askname(dialog, buffer);
    if (now < 0) {
        uc1601(QX_MSG_translate("Invalid standard part name"), 0);
    } else {
        zb_std_putname1(dialog, buffer);
        if (now == 0) ORTZSHARE_UI_set_item_visible(dialog, "STD_OPT", 0);
        // Mode 2 remembers previous. Mode 1 remembers the last added occurrence, or previous when
        // nothing was added. Mode 0 remembers the last added occurrence, which can be NULL_TAG.
        tag_t remembered = name_mode == 2 ? previous : last;
        if (name_mode == 1 && added == 0) remembered = previous;
        kq_set_std_occ_save(remembered);
        if (remembered != NULL_TAG) {
            QX_DISP_set_highlight(remembered, 1);
            kq_cooling_hole_parent(0, remembered, nullptr);
        }
    }
    if (list != nullptr) QX_LIST_delete(&list);
    // In mode 2 the threads of the remembered occurrence are fixed after the list is deleted.
    if (name_mode == 2 && kq_ask_std_occ_save() != NULL_TAG) fix_threads_of_edited(kq_ask_std_occ_save());
    return 0;
}
