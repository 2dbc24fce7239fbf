// One drafting preference changed for a scope: the preference set as it was is put back on every way
// out. Nothing changes when the set cannot be read.
#pragma once

#include "qx/drf.h"

#include <cstring>

namespace ortz::draft {

class DraftingPreferenceHeld {
public:
    enum class Field { Integer, Real };

    // Field `index` of the integers or the reals of preference set `set` takes `value`.
    DraftingPreferenceHeld(int set, Field field, int index, double value) : set_(set) {
        status_ = QX_DRF_ask_preferences(0, set_, ints_, doubles_);
        if (status_ != 0) return;
        int ints[QX_DRF_PREF_INTS];
        double doubles[QX_DRF_PREF_DOUBLES];
        std::memcpy(ints, ints_, sizeof ints_);
        std::memcpy(doubles, doubles_, sizeof doubles_);
        if (field == Field::Integer)
            ints[index] = static_cast<int>(value);
        else
            doubles[index] = value;
        QX_DRF_set_preferences(0, set_, ints, doubles);
    }
    ~DraftingPreferenceHeld() {
        if (status_ == 0) QX_DRF_set_preferences(0, set_, ints_, doubles_);
    }
    DraftingPreferenceHeld(const DraftingPreferenceHeld&) = delete;
    DraftingPreferenceHeld& operator=(const DraftingPreferenceHeld&) = delete;

    // The host's status of reading the set: 0 when it is held (and put back at the end).
    int status() const { return status_; }

private:
    int set_;
    int status_ = 0;
    int ints_[QX_DRF_PREF_INTS] = {};
    double doubles_[QX_DRF_PREF_DOUBLES] = {};
};

} // namespace ortz::draft
