// The hole report's run-time text functions: the library "quellor" loaded by name, its five
// functions found by name into slots, and released again when the last user lets go of it.
#include "drawing/hole_report_internal.h"
#include "ortzcomint/hole_report.h"

#include "qx/drafting.h"
#include "qx/kq_hole.h"
#include "qx/session.h"
#include "qx/ui.h"

#include <string>

namespace {

// One binding per process: users counts the loads not yet undone. While handle is set, slots hold
// the five functions.
struct Binding {
    void* handle = nullptr;
    int users = 0;
    KQ_HR_text_functions_t slots{};
};

Binding& binding() {
    static Binding b;
    return b;
}

#ifndef ORTZ_LEGACY_BUILD
// The order of these names is the order in which found[] is copied into the slots below: hole id,
// double text, row, cell text, header row.
const char* const kNames[] = {"UI_KQ_HR_get_hole_id_text", "UI_KQ_HR_convert_double_to_string",
                              "UI_KQ_HR_create_row_for_category", "UI_KQ_HR_get_cell_text",
                              "UI_KQ_HR_create_header_row_for_category"};

void report(int code, const std::string& text) {
    QX_LOG_write_error(code, "ortzcom_dr_hole_report_utils", text.c_str());
    QX_UI_set_status(text.c_str());
}
#endif

} // namespace

extern "C" {

int HOLE_REPORT_load_text_functions(const char* library, void** handle) {
    // The handle is cleared first, so every failure leaves the caller with a null handle.
    if (handle != nullptr) *handle = nullptr;
#ifdef ORTZ_LEGACY_BUILD
    // The older build has no run-time text functions: nothing is loaded.
    (void)library;
    return QX_DRAFT_ERR_NO_LIBRARY;
#else
    Binding& b = binding();
    // A later load only joins the first one and returns the same handle, whatever library name it
    // passes.
    if (b.users > 0) {
        ++b.users;
        if (handle != nullptr) *handle = b.handle;
        return 0;
    }
    void* loaded = nullptr;
    const char* name = library != nullptr ? library : "quellor";
    if (int rc = LDR_load_image(name, 0, &loaded)) {
        report(rc, std::string("Hole report text functions: the library \"") + name + "\" cannot be loaded");
        return rc;
    }
    // If any one name fails or resolves to null, the image is unloaded and the binding stays
    // empty, so the slots are never partly filled.
    void* found[5] = {};
    for (int i = 0; i < 5; ++i) {
        int rc = LDR_find_symbol_tol(loaded, kNames[i], &found[i]);
        if (rc == 0 && found[i] == nullptr) rc = -1;
        if (rc != 0) {
            report(rc, std::string("Hole report text functions: \"") + kNames[i] + "\" is missing in \"" +
                           name + "\"");
            LDR_unload_image(loaded, 0);
            return rc;
        }
    }
    // The binding is filled only after all five names were found.
    b.handle = loaded;
    b.users = 1;
    b.slots.hole_id_text = reinterpret_cast<KQ_HR_hole_id_text_fn>(found[0]);
    b.slots.double_text = reinterpret_cast<KQ_HR_double_text_fn>(found[1]);
    b.slots.create_row = reinterpret_cast<KQ_HR_create_row_fn>(found[2]);
    b.slots.cell_text = reinterpret_cast<KQ_HR_cell_text_fn>(found[3]);
    b.slots.create_header_row = reinterpret_cast<KQ_HR_create_header_row_fn>(found[4]);
    if (handle != nullptr) *handle = loaded;
    return 0;
#endif
}

int HOLE_REPORT_unload_text_functions(void* handle) {
    Binding& b = binding();
    // A handle that is not the loaded one, or an unload with no load in force, is ignored and
    // answers 0.
    if (b.users == 0 || handle != b.handle) return 0;
    if (--b.users > 0) return 0;
    // The last user clears the slots before the image goes, so no slot points into an unloaded
    // library.
    b.slots = KQ_HR_text_functions_t{};
    b.handle = nullptr;
    return LDR_unload_image(handle, 0);
}

const KQ_HR_text_functions_t* HOLE_REPORT_ask_text_functions(void) {
    // The pointer is always valid; its slots are all null while nothing is loaded.
    return &binding().slots;
}

} // extern "C"
