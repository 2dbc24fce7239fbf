// The library's own operations beside those of ortzcomint/std_dialog.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/std_dialog.h"

#include <string>
#include <vector>

namespace ortz {
// Notes the PARENT entries; restore() selects back every noted entry the list no longer has,
// each time followed by selecting again the entry selected before restoring.
class ParentEntries {
public:
    explicit ParentEntries(int dialog);
    void restore() const;

private:
    int dialog_;
    std::vector<std::string> entries_;
};
// Forgets the edited part: client's occurrence unhighlighted and 0, remembered occurrence 0,
// relative data path empty, picked part list deleted.
void forget_edited_part(void* client_data);
// The preset of a component of type 47 (constructor and part choice).
void apply_preset(int dialog, void* client_data);
// The client's catalog lists become those of the unit (1 mm, 2 inch), the first one current.
void load_unit_catalogs(::kq_std_client_data* client, int unit);
} // namespace ortz
