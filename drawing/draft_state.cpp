// The state record of the assembly drawing dialog: reset and free, and the two lists it owns.
#include "ortzcomint/drafting.h"

#include "qx/memory.h"

#include <cstring>

// Zeroes every field, so all pointers are null and all counts are 0, then marks the record as an
// assembly drawing; a null record is ignored.
extern "C" void kq_dr_draw_init(KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return;
    std::memset(draw, 0, sizeof *draw);
    draw->dialog_type = KQ_DR_ASSEMBLY_DRAWING;
}

namespace {

// Frees the block and nulls the caller's pointer, so a second call on the same field does nothing.
template <typename T> void free_block(T*& block) {
    if (block != nullptr) {
        QX_free(block);
        block = nullptr;
    }
}

// Frees an array of count strings, then zeroes count even when the array was already null, which
// keeps pointer and count in step.
void free_strings(char**& strings, int& count) {
    if (strings != nullptr) {
        QX_free_string_array(count, strings);
        strings = nullptr;
    }
    count = 0;
}

} // namespace

extern "C" int KQ_DR_ID_create_auto_list(KQ_DR_auto_symbols_t** list) {
    if (list == nullptr) return QX_ERR_bad_argument;
    int error = 0;
    auto* node = static_cast<KQ_DR_auto_symbols_t*>(QX_allocate_memory(sizeof(KQ_DR_auto_symbols_t), &error));
    // On failure *list is left untouched, and the allocator's error is returned, or bad argument
    // when it reported none.
    if (node == nullptr) return error != 0 ? error : QX_ERR_bad_argument;
    *list = node; // zeroed: empty text, position 0,0,0, no next
    return 0;
}

extern "C" void KQ_DR_ID_delete_auto_list(KQ_DR_auto_symbols_t** list) {
    if (list == nullptr) return;
    KQ_DR_auto_symbols_t* node = *list;
    // Reads next before freeing each node, and leaves *list null so the caller keeps no dangling
    // head.
    while (node != nullptr) {
        KQ_DR_auto_symbols_t* next = node->next;
        QX_free(node);
        node = next;
    }
    *list = nullptr;
}

extern "C" void KQ_DR_delete_filtered_list(KQ_DR_filt_comp_list_t** list) {
    if (list == nullptr) return;
    KQ_DR_filt_comp_list_t* node = *list;
    // The same walk as the auto list, but each node's name is freed before the node that holds it.
    while (node != nullptr) {
        KQ_DR_filt_comp_list_t* next = node->next;
        QX_free(node->name);
        QX_free(node);
        node = next;
    }
    *list = nullptr;
}

// Frees every owned block, string array and list, then zeroes the record, dialog type included;
// call kq_dr_draw_init before using it again.
extern "C" void kq_dr_draw_free(KQ_DR_draw_p_t draw) {
    if (draw == nullptr) return;
    free_block(draw->component_tags);
    free_strings(draw->component_names, draw->component_count);
    free_block(draw->view_info.view_name);
    free_strings(draw->template_info.english_names, draw->template_info.english_count);
    free_strings(draw->template_info.metric_names, draw->template_info.metric_count);
    free_block(draw->template_info.view_tags);
    free_block(draw->template_info.views);
    free_strings(draw->view_info.component_types, draw->view_info.type_count);
    free_strings(draw->view_info.vis_types, draw->view_info.vis_type_count);
    KQ_DR_ID_delete_auto_list(&draw->id_symbol.auto_symbols);
    KQ_DR_delete_filtered_list(&draw->filtered_components);
    // The view selection belongs to the caller: the record forgets it without freeing it.
    std::memset(draw, 0, sizeof *draw);
}
