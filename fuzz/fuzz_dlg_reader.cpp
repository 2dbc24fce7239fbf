// Dialog files: any bytes are read into a dialog or refused with a host code and a reason.
#include "qx/styler.h"
#include "ui/dlg_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    qx::ui::DialogSpec spec;
    qx::ui::ReadResult r = qx::ui::read_dialog_text(text, spec);
    if (r.code != 0 && r.code != QX_STYLER_ERR_BAD_FILE && r.code != QX_STYLER_ERR_BAD_KIND) std::abort();
    if (r.code != 0 && r.fault.empty()) std::abort();
    if (r.code == 0) {
        // What was read holds together: selections point at entries, per-entry flags match.
        for (const auto& item : spec.items) {
            for (int s : item.selected)
                if (s < 0 || s >= int(item.entries.size())) std::abort();
            if (item.entry_sensitive.size() != item.entries.size()) std::abort();
        }
    }
    return 0;
}
