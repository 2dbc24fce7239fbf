// The standard-part occurrence the dialog remembers (being edited or last placed).
#include "ortzcomint/std_engine.h"

namespace {
tag_t g_std_occ_save = 0;
}

extern "C" tag_t kq_ask_std_occ_save(void) {
    return g_std_occ_save;
}
extern "C" void kq_set_std_occ_save(tag_t occurrence) {
    g_std_occ_save = occurrence;
}

// Further state of the open standard-part dialog.
#include "ortzcomint/std_dialog.h"
#include "qx/taglist.h"

namespace {
int g_dialog_id = 0;
qx_list_p_t g_part_list = nullptr;
int g_need_to_repos = 0;
} // namespace

extern "C" void kq_set_dialog_id(int dialog) {
    g_dialog_id = dialog;
}
extern "C" int kq_ask_dialog_id(void) {
    return g_dialog_id;
}
extern "C" void kq_set_part_list(void* list) {
    if (g_part_list != nullptr && g_part_list != list) QX_LIST_delete(&g_part_list);
    g_part_list = static_cast<qx_list_p_t>(list);
}
extern "C" void* kq_ask_part_list(void) {
    return g_part_list;
}
// The view option (kq_set_view_opt, kq_ask_view_opt) is kept by placement, which orients the view.
extern "C" void SVX_STD_set_need_to_repos(void) {
    ++g_need_to_repos;
}
extern "C" int SVX_STD_get_need_to_repos(void) {
    return g_need_to_repos;
}
extern "C" void SVX_STD_set_need_to_repos_2_zero(void) {
    g_need_to_repos = 0;
}
