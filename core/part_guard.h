// The work part and the displayed part of a scope that switches them, set back on every way out
// (a return, a failure, a host error thrown through). One guard for every subsystem; the rules say
// how the scope's parts are put back where callers need it differently.
#pragma once

#include "qx/assemblies.h"
#include "qx/layers.h"
#include "qx/objects.h"
#include "qx/parts.h"

namespace ortz {

class PartGuard {
public:
    // The parts set back.
    enum Parts : unsigned { none = 0, work = 1, displayed = 2, both = work | displayed };
    // How they are set back. By default a null part is passed over and a part that is current
    // again is not set a second time.
    enum Rules : unsigned {
        reset_work = 1u << 0,      // the work part is set even when it is current
        reset_displayed = 1u << 1, // the displayed part is shown even when it is shown
        skip_gone = 1u << 2,       // a part that is gone by then is passed over
        null_too = 1u << 3,        // a null work part is handed to the host too (it refuses it)
        by_occurrence = 1u << 4,   // the work occurrence of the entry comes back while it is of the part
        quietly = 1u << 5, // the work part comes back without a refresh, the ordinary way when refused
        retry = 1u << 6,   // a refused work part is tried once more
    };

    // Remembers the work and displayed part of now; `parts` are set back at the end (more are
    // added by the switches below or by mark()).
    explicit PartGuard(unsigned parts = both, unsigned rules = 0)
        : work_(CONTEXT_ask_work_part()), displayed_(QX_PART_ask_display_part()),
          occurrence_((rules & by_occurrence) != 0 ? QX_ASSEM_ask_work_occurrence() : NULL_TAG),
          parts_(parts), rules_(rules) {}
    ~PartGuard() { restore(); }
    PartGuard(const PartGuard&) = delete;
    PartGuard& operator=(const PartGuard&) = delete;

    // The work part and the displayed part of the entry.
    tag_t work_part() const { return work_; }
    tag_t displayed_part() const { return displayed_; }

    // These parts are set back too.
    void mark(unsigned parts) { parts_ |= parts; }
    // The displayed part shown now stays (an action that shows what it made); the work part still
    // comes back.
    void keep_displayed() { parts_ &= ~unsigned(displayed); }
    // Nothing is set back (the scope ended as it should and leaves its parts current).
    void dismiss() {
        parts_ = none;
        display_on_ = hide_while_restoring_ = false;
    }
    // Turns the display off now; it comes on again once the parts are set back.
    void display_off() {
        QX_DISP_set_display(0);
        display_on_ = true;
    }
    // The display is off while the parts are set back and on afterwards.
    void hide_while_restoring() { hide_while_restoring_ = true; }

    // Makes the part the work part (a null part is refused with -1); set back when it succeeded.
    int set_work(tag_t part) {
        if (part == NULL_TAG) return -1;
        return marked(ASSY_set_work_part(part), work);
    }
    // The same without a refresh.
    int set_work_quietly(tag_t part) {
        tag_t previous = NULL_TAG;
        return marked(QX_ASSEM_set_work_part_quietly(part, &previous), work);
    }
    // Makes the occurrence the work occurrence; set back when it succeeded.
    int set_work_occurrence(tag_t occurrence) {
        return marked(QX_ASSEM_set_work_occurrence(occurrence), work);
    }
    // Shows the part (which makes it the work part too); both are set back when it succeeded.
    int set_displayed(tag_t part) { return marked(PART_set_displayed_part(part), both); }

    // Sets back now, once: the displayed part first (showing a part makes it the work part too),
    // then the work part, then the display on. The work part's status (0 when nothing was set).
    int restore() {
        if (hide_while_restoring_) QX_DISP_set_display(0);
        if ((parts_ & displayed) != 0) restore_displayed();
        int rc = (parts_ & work) != 0 ? restore_work() : 0;
        if (display_on_ || hide_while_restoring_) QX_DISP_set_display(1);
        dismiss();
        return rc;
    }

private:
    static bool alive(tag_t part) { return part != NULL_TAG && QX_OBJ_ask_status(part) == QX_OBJ_ALIVE; }
    bool has(unsigned rule) const { return (rules_ & rule) != 0; }
    int marked(int rc, unsigned parts) {
        if (rc == 0) mark(parts);
        return rc;
    }

    void restore_displayed() {
        if (displayed_ == NULL_TAG || (has(skip_gone) && !alive(displayed_))) return;
        if (!has(reset_displayed) && QX_PART_ask_display_part() == displayed_) return;
        PART_set_displayed_part(displayed_);
    }
    int restore_work() {
        if (has(by_occurrence) && occurrence_ != NULL_TAG &&
            QX_ASSEM_ask_prototype_of_occ(occurrence_) == work_)
            return QX_ASSEM_set_work_occurrence(occurrence_);
        if (work_ == NULL_TAG && !has(null_too)) return 0;
        if (has(skip_gone) && !alive(work_)) return 0;
        if (!has(reset_work) && CONTEXT_ask_work_part() == work_) return 0;
        if (has(quietly) && QX_ASSEM_set_work_part_quietly(work_, nullptr) == 0) return 0;
        int rc = ASSY_set_work_part(work_);
        if (rc != 0 && has(retry)) rc = ASSY_set_work_part(work_);
        return rc;
    }

    tag_t work_;
    tag_t displayed_;
    tag_t occurrence_;
    unsigned parts_;
    unsigned rules_;
    bool display_on_ = false;
    bool hide_while_restoring_ = false;
};

} // namespace ortz
