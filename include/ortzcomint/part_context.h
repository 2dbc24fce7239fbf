// The displayed part and the work part held for one scope: as they were on entry, they are put
// back on every way out (a return, a failure, a host error thrown through).
#pragma once

#include "qx/objects.h"
#include "qx/parts.h"

namespace ortz {

class PartContextGuard {
public:
    PartContextGuard() : displayed_(QX_PART_ask_display_part()), work_(CONTEXT_ask_work_part()) {}
    ~PartContextGuard() { restore(); }
    PartContextGuard(const PartContextGuard&) = delete;
    PartContextGuard& operator=(const PartContextGuard&) = delete;

    // The displayed part shown now stays (an action that shows what it made); the work part still
    // comes back.
    void keep_displayed() { keep_displayed_ = true; }
    // The work part and the displayed part of the entry.
    tag_t work() const { return work_; }
    tag_t displayed() const { return displayed_; }

    // The displayed part first (showing a part makes it the work part too), then the work part;
    // a part that is gone by then is passed over.
    void restore() {
        if (!keep_displayed_ && alive(displayed_) && QX_PART_ask_display_part() != displayed_)
            PART_set_displayed_part(displayed_);
        if (alive(work_) && CONTEXT_ask_work_part() != work_) ASSY_set_work_part(work_);
    }

private:
    static bool alive(tag_t part) { return part != NULL_TAG && QX_OBJ_ask_status(part) == QX_OBJ_ALIVE; }

    tag_t displayed_;
    tag_t work_;
    bool keep_displayed_ = false;
};

} // namespace ortz
