// One scoped use of the hole report's run-time text functions: loads them (or joins a load already
// made) and lets go on every way out, so no slot is used after its library went away.
#pragma once

#include "drawing/hole_report_internal.h"
#include "ortzcomint/hole_report.h"

namespace ortz::hr {

class TextLibrary {
public:
    TextLibrary() { status_ = HOLE_REPORT_load_text_functions("quellor", &handle_); }
    ~TextLibrary() {
        if (status_ == 0) HOLE_REPORT_unload_text_functions(handle_);
    }
    TextLibrary(const TextLibrary&) = delete;
    TextLibrary& operator=(const TextLibrary&) = delete;

    int status() const { return status_; }
    const KQ_HR_text_functions_t& fn() const { return *HOLE_REPORT_ask_text_functions(); }

private:
    void* handle_ = nullptr;
    int status_ = 0;
};

} // namespace ortz::hr
