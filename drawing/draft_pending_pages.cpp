// Page handlers whose pages are not in the library yet. Constructors and clean-ups leave their page
// as the dialog file has it; every action answers "not supported" (3140015), so the user is told
// and nothing pretends to have worked; selection filters reject everything. Each handler goes when
// the file of its page comes.
#include "drawing/draft_pages.h"

namespace {
constexpr int kNotBuilt = KQ_DR_ERR_NOT_SUPPORTED;
}

extern "C" {

#define KQ_DR_PENDING_PAGE_SETUP(name, record_type)                                                   \
    int name(int, record_type) { return 0; }
#define KQ_DR_PENDING_PAGE_ACTION(name, record_type)                                                  \
    int name(int, record_type) { return kNotBuilt; }





KQ_DR_PENDING_PAGE_SETUP(KQ_DR_ID_constructor_cb, KQ_DR_id_symbol_t*)
KQ_DR_PENDING_PAGE_ACTION(KQ_DR_ID_act_part_list_cb, KQ_DR_draw_p_t)
KQ_DR_PENDING_PAGE_ACTION(KQ_DR_ID_symbol_type_cb, KQ_DR_id_symbol_t*)
KQ_DR_PENDING_PAGE_ACTION(KQ_DR_ID_auto_place_cb, KQ_DR_id_symbol_t*)
KQ_DR_PENDING_PAGE_ACTION(KQ_DR_ID_act_create_sym_cb, KQ_DR_id_symbol_t*)
KQ_DR_PENDING_PAGE_ACTION(KQ_DR_ID_act_delete_id_cb, KQ_DR_id_symbol_t*)
int KQ_DR_ID_create_auto_balloons(int, tag_t, KQ_DR_id_symbol_t*) { return kNotBuilt; }

int KQ_DR_UI_id_sel_cb(int, tag_t*, int, tag_t*, KQ_DR_draw_p_t, int) { return kNotBuilt; }
int KQ_DR_UI_id_filter_cb(tag_t, int*, KQ_DR_draw_p_t, int) { return 0; }

#undef KQ_DR_PENDING_PAGE_SETUP
#undef KQ_DR_PENDING_PAGE_ACTION

} // extern "C"
