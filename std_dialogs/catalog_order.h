// The order in which a catalog option menu lists the catalogs of a client record.
#pragma once

#include "core/text_edit.h"
#include "ortzcomint/std_client_data.h"
#include "ortzcomint/std_entry.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ortz {

struct CatalogLists {
    std::vector<std::string> names, specs;
};

// The record's catalogs with their specs: first the `entries` (the user's order) that are catalogs,
// as listed, then the others sorted as the host compares names.
inline CatalogLists ordered_catalogs(const kq_std_client_data* record,
                                     const std::vector<std::string>& entries) {
    std::vector<std::string> names = to_vector(record->catalog_names);
    std::vector<std::string> specs = to_vector(record->catalog_specs);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
        const char* pa = a.c_str();
        const char* pb = b.c_str();
        return zb_compare_strings(&pa, &pb) < 0;
    });
    auto spec_of = [&](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return i < specs.size() ? specs[i] : std::string();
        return std::string();
    };
    CatalogLists out;
    for (const std::string& e : entries) {
        if (std::find(sorted.begin(), sorted.end(), e) == sorted.end()) continue;
        out.names.push_back(e);
        out.specs.push_back(spec_of(e));
    }
    for (const std::string& n : sorted) {
        if (std::find(entries.begin(), entries.end(), n) != entries.end()) continue;
        out.names.push_back(n);
        out.specs.push_back(spec_of(n));
    }
    return out;
}

} // namespace ortz
