// The components hidden in a view on a sheet, as the view keeps them.
#include "draft/draft_api.h"
#include "model/objects.h"
#include "model/reset_hooks.h"
#include "qx/view.h"

#include <vector>

using namespace qx;
using namespace qx::draft;

extern "C" int QX_VIEW_ask_hidden_components(tag_t view, int* count, tag_t** occurrences) {
    QX_CHECK_FAIL("QX_VIEW_ask_hidden_components");
    DRAFT_REQUIRE(count != nullptr && occurrences != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *count = 0;
    *occurrences = nullptr;
    const View* v = find_view(view);
    DRAFT_REQUIRE(v != nullptr && v->drawing != kNullTag, QX_DRAFT_ERR_BAD_TAG);
    std::vector<Tag> hidden;
    for (Tag o : v->hidden)
        if (alive_object(o) != nullptr) hidden.push_back(o);
    *count = static_cast<int>(hidden.size());
    if (!hidden.empty()) *occurrences = host_tags(hidden);
    return 0;
}

// The session's suppress-view-update setting. Views here are always kept current when what they
// show changes; the setting is kept for the callers that switch it and restore it.
namespace {
int& suppress_view_update() {
    static int flag = [] {
        qx::register_reset_hook([] { suppress_view_update() = 0; });
        return 0;
    }();
    return flag;
}
} // namespace

extern "C" int QX_DRAW_ask_suppress_view_update(int* suppress) {
    QX_CHECK_FAIL("QX_DRAW_ask_suppress_view_update");
    DRAFT_REQUIRE(suppress != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *suppress = suppress_view_update();
    return 0;
}

extern "C" int QX_DRAW_set_suppress_view_update(int suppress) {
    QX_CHECK_FAIL("QX_DRAW_set_suppress_view_update");
    suppress_view_update() = suppress != 0 ? 1 : 0;
    return 0;
}
