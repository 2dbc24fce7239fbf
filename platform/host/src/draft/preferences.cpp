// The drafting preferences: nine sets of opaque int and double arrays per part, and the older
// build's three sets over the same values.
#include "draft/draft_api.h"

#include <algorithm>

using namespace qx;
using namespace qx::draft;

namespace {

// Sets are numbered from 1 to kPrefSets and stored from index 0. A null part means the default
// part. Null comes back for a set out of range or when no part is found, which callers report as
// QX_DRAFT_ERR_NO_PART.
PreferenceSet* preference_set(tag_t part, int set) {
    if (set < 1 || set > kPrefSets) return nullptr;
    if (part == kNullTag) part = default_part();
    if (part == kNullTag) return nullptr;
    return &part_draft(part).prefs[static_cast<size_t>(set - 1)];
}

// Legacy set -> set of the current interface.
int legacy_set(int set) {
    // Legacy sets 1, 2 and 3 are lettering, symbols and dimensions. Any other number gives 0,
    // which the legacy calls reject as a bad argument.
    switch (set) {
    case 1:
        return QX_DRF_PREF_LETTERING;
    case 2:
        return QX_DRF_PREF_SYMBOLS;
    case 3:
        return QX_DRF_PREF_DIMENSIONS;
    default:
        return 0;
    }
}

} // namespace

extern "C" int QX_DRF_ask_preferences(tag_t part, int set, int ints[QX_DRF_PREF_INTS],
                                      double doubles[QX_DRF_PREF_DOUBLES]) {
    QX_CHECK_FAIL("QX_DRF_ask_preferences");
    DRAFT_REQUIRE(ints != nullptr && doubles != nullptr && set >= 1 && set <= kPrefSets,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    // A null part is allowed and stands for the default part; any other tag must be a live object.
    DRAFT_REQUIRE(part == kNullTag || alive_object(part) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    const PreferenceSet* p = preference_set(part, set);
    DRAFT_REQUIRE(p != nullptr, QX_DRAFT_ERR_NO_PART);
    // The whole stored set is copied out, so the caller's arrays must hold QX_DRF_PREF_INTS ints
    // and QX_DRF_PREF_DOUBLES doubles.
    std::copy(p->ints.begin(), p->ints.end(), ints);
    std::copy(p->doubles.begin(), p->doubles.end(), doubles);
    return 0;
}

extern "C" int QX_DRF_set_preferences(tag_t part, int set, const int ints[QX_DRF_PREF_INTS],
                                      const double doubles[QX_DRF_PREF_DOUBLES]) {
    QX_CHECK_FAIL("QX_DRF_set_preferences");
    drafting_changed(part);
    DRAFT_REQUIRE(ints != nullptr && doubles != nullptr && set >= 1 && set <= kPrefSets,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(part == kNullTag || alive_object(part) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    PreferenceSet* p = preference_set(part, set);
    DRAFT_REQUIRE(p != nullptr, QX_DRAFT_ERR_NO_PART);
    // Every value of the set is replaced; there is no partial update.
    std::copy(ints, ints + kPrefInts, p->ints.begin());
    std::copy(doubles, doubles + kPrefDoubles, p->doubles.begin());
    return 0;
}

extern "C" int QX_DRF_ask_legacy_preferences(int set, int ints[QX_DRF_LEGACY_PREF_INTS],
                                             double doubles[QX_DRF_LEGACY_PREF_DOUBLES]) {
    QX_CHECK_FAIL("QX_DRF_ask_legacy_preferences");
    DRAFT_REQUIRE(ints != nullptr && doubles != nullptr && legacy_set(set) != 0, QX_DRAFT_ERR_BAD_ARGUMENT);
    // Legacy calls have no part argument and always work on the default part's set.
    const PreferenceSet* p = preference_set(kNullTag, legacy_set(set));
    DRAFT_REQUIRE(p != nullptr, QX_DRAFT_ERR_NO_PART);
    // Only the leading legacy-sized part of each array is shared. Entries beyond it are neither
    // read here nor changed by the legacy set call.
    std::copy(p->ints.begin(), p->ints.begin() + QX_DRF_LEGACY_PREF_INTS, ints);
    std::copy(p->doubles.begin(), p->doubles.begin() + QX_DRF_LEGACY_PREF_DOUBLES, doubles);
    return 0;
}

extern "C" int QX_DRF_set_legacy_preferences(int set, const int ints[QX_DRF_LEGACY_PREF_INTS],
                                             const double doubles[QX_DRF_LEGACY_PREF_DOUBLES]) {
    QX_CHECK_FAIL("QX_DRF_set_legacy_preferences");
    DRAFT_REQUIRE(ints != nullptr && doubles != nullptr && legacy_set(set) != 0, QX_DRAFT_ERR_BAD_ARGUMENT);
    PreferenceSet* p = preference_set(kNullTag, legacy_set(set));
    DRAFT_REQUIRE(p != nullptr, QX_DRAFT_ERR_NO_PART);
    std::copy(ints, ints + QX_DRF_LEGACY_PREF_INTS, p->ints.begin());
    std::copy(doubles, doubles + QX_DRF_LEGACY_PREF_DOUBLES, p->doubles.begin());
    return 0;
}
