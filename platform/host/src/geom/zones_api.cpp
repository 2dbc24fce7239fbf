// Boxes of assemblies and box zones: the box around the solid bodies a part shows, and that box cut
// into zones.
#include "geom/api_util.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"
#include "model/parts.h"
#include "qx/assemblies.h"

#include <algorithm>
#include <limits>

using namespace qx;
using namespace qx::geom;

namespace {

// Object type given to each zone object that QX_MODL_create_box_zones creates; it is passed to
// new_object as it stands.
constexpr int kZoneType = 206;

// One zone: an axis-aligned box inside its part's box, plus the three option values given at
// creation. min and max are indexed by axis x, y, z.
struct Zone {
    Tag part = kNullTag;
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
    int options[3] = {0, 0, 0};
};

struct ZoneStore {
    // Keyed by the zone object's tag. Lookups also check alive_object, because a store entry does
    // not prove the object still exists.
    std::map<Tag, Zone> zones;
};

ZoneStore& zone_store() {
    return state<ZoneStore>();
}

// The box around the solid bodies a part shows; false when there are none.
bool seen_box(Tag part, double min[3], double max[3]) {
    // Each body's box holds its lower corner in box[0..2] and its upper corner in box[3..5].
    std::vector<GeomSeenBody> bodies = geom_solid_bodies_seen(part);
    if (bodies.empty()) return false;
    // Starts from an empty box, +infinity below and -infinity above, so the first body's bounds
    // replace it through min and max.
    for (int i = 0; i < 3; ++i) {
        min[i] = std::numeric_limits<double>::infinity();
        max[i] = -std::numeric_limits<double>::infinity();
    }
    for (const GeomSeenBody& b : bodies) {
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], b.box[i]);
            max[i] = std::max(max[i], b.box[i + 3]);
        }
    }
    return true;
}

// Turns a min/max box into a centre and half-extents, and writes identity axes when asked, since
// these boxes are axis-aligned. Example: min 0 and max 10 on an axis gives centre 5 and extent 5.
void centred(const double min[3], const double max[3], double centre[3], double extent[3], double axes[9]) {
    for (int i = 0; i < 3; ++i) {
        if (centre != nullptr) centre[i] = (min[i] + max[i]) / 2.0;
        if (extent != nullptr) extent[i] = (max[i] - min[i]) / 2.0;
    }
    if (axes != nullptr) {
        const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::copy(identity, identity + 9, axes);
    }
}

} // namespace

extern "C" {

int QX_MODL_ask_assembly_box_of_occ(tag_t root_occurrence, double centre[3], double extent[3],
                                    double axes[9]) try {
    QX_CHECK_FAIL("QX_MODL_ask_assembly_box_of_occ");
    if (centre == nullptr || extent == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    // Only a root occurrence is accepted: it must be a part occurrence with no parent component.
    if (QX_ASSEM_is_part_occurrence(root_occurrence) != 1 ||
        QX_ASSEM_ask_parent_component(root_occurrence) != NULL_TAG)
        return QX_MODL_ERR_NO_OBJECT;
    Tag part = QX_ASSEM_ask_prototype_of_occ(root_occurrence);
    double min[3], max[3];
    // An unknown prototype part and a part with no solid bodies shown both return no geometry.
    if (find_part(part) == nullptr || !seen_box(part, min, max)) return QX_MODL_ERR_NO_GEOMETRY;
    centred(min, max, centre, extent, axes);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_create_box_zones(tag_t part, const char* prefix, int nx, int ny, int nz, int option1, int option2,
                             int option3, int* n_zones, tag_t** zones) try {
    QX_CHECK_FAIL("QX_MODL_create_box_zones");
    // The outputs are cleared right after the pointer check, so every later failure leaves a zero
    // count and a null array.
    if (n_zones == nullptr || zones == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *n_zones = 0;
    *zones = nullptr;
    // Caps each axis at 100 divisions, so one call makes at most 1,000,000 zones.
    constexpr int kMostPerAxis = 100;
    if (prefix == nullptr || nx < 1 || ny < 1 || nz < 1 || nx > kMostPerAxis || ny > kMostPerAxis ||
        nz > kMostPerAxis)
        return QX_MODL_ERR_BAD_ARGUMENT;
    if (find_part(part) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    double min[3], max[3];
    if (!seen_box(part, min, max)) return QX_MODL_ERR_NO_GEOMETRY;
    const int counts[3] = {nx, ny, nz};
    std::vector<Tag> made;
    // Zones are made with x varying fastest, then y, then z. This fixes both the order of the
    // returned tags and the number on each name.
    for (int k = 0; k < nz; ++k) {
        for (int j = 0; j < ny; ++j) {
            for (int i = 0; i < nx; ++i) {
                const int index[3] = {i, j, k};
                Zone zone;
                zone.part = part;
                for (int a = 0; a < 3; ++a) {
                    // Example: bounds 0 to 10 split into 3 give a step of 10/3, so the zones start
                    // at 0, 3.33 and 6.67.
                    double step = (max[a] - min[a]) / counts[a];
                    zone.min[a] = min[a] + step * index[a];
                    // The last zone on each axis ends exactly at max instead of min + step *
                    // count, so rounding cannot leave a gap at the top.
                    zone.max[a] = index[a] + 1 == counts[a] ? max[a] : min[a] + step * (index[a] + 1);
                }
                zone.options[0] = option1;
                zone.options[1] = option2;
                zone.options[2] = option3;
                // Each name is the prefix plus a running count that starts at 1; prefix "Z" gives
                // Z1, Z2 and so on across all three axes.
                std::string name = std::string(prefix) + std::to_string(made.size() + 1);
                ObjectHeader& header = new_object(kZoneType, 0, part, name);
                header.transient = true;
                zone_store().zones[header.tag] = zone;
                made.push_back(header.tag);
            }
        }
    }
    // If the tags cannot be copied out, every zone just made is deleted and erased from the store,
    // so a failed call leaves no zones.
    int rc = out_tags(made, n_zones, zones);
    if (rc != 0) {
        for (Tag t : made) {
            delete_object(t);
            zone_store().zones.erase(t);
        }
    }
    return rc;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_zone_box(tag_t zone, double centre[3], double extent[3], double axes[9]) try {
    QX_CHECK_FAIL("QX_MODL_ask_zone_box");
    if (centre == nullptr || extent == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    auto& all = zone_store().zones;
    auto it = all.find(zone);
    // A zone must both be in the store and still be alive.
    if (it == all.end() || alive_object(zone) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    centred(it->second.min, it->second.max, centre, extent, axes);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_zones_of_part(tag_t part, int* n, tag_t** zones) try {
    QX_CHECK_FAIL("QX_MODL_ask_zones_of_part");
    std::vector<Tag> list;
    // Walks the whole store, so the zones come back in tag order and dead zones are skipped.
    for (auto& [tag, zone] : zone_store().zones)
        if (zone.part == part && alive_object(tag) != nullptr) list.push_back(tag);
    return out_tags(list, n, zones);
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
