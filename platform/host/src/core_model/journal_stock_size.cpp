// The journalled stock-size builder: the settings the stock-size command class works with, and
// the stock (block or cylinder) of real bodies computed from their box in an orientation.
#include "qx/stock_size.h"

#include "model/hooks.h"
#include "qx/modeling.h"

#include "core_model/core.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qx {
namespace {

// The factory builds a new StockSizeCollection each time it is called under the name
// "Tooling.StockSizeCollection".
Registrar registrar([] {
    RegisterCollection("Tooling.StockSizeCollection", [] { return std::make_unique<StockSizeCollection>(); });
});

// A size with `precision` decimals; 0 decimals: the whole number rounded up (a fraction below
// 1e-4 does not count).
std::string size_text(double x, int precision) {
    char buf[64];
    if (precision > 0) {
        // With one or more decimals, printf rounds to the nearest value at that precision.
        std::snprintf(buf, sizeof buf, "%.*f", precision, x);
    } else {
        const double whole = std::trunc(x);
        // Anything past the whole number rounds up unless it is below 1e-4: 12.3 gives "13",
        // 12.00005 gives "12", and 12.0 stays "12".
        std::snprintf(buf, sizeof buf, "%.0f", whole + (x - whole < 1e-4 ? 0 : 1));
    }
    return buf;
}

} // namespace

// A builder is only handed out for a known part, and it is tied to that part.
StockSizeBuilder* StockSizeCollection::CreateBuilder(tag_t part) {
    JournalCheck("StockSizeCollection.CreateBuilder");
    if (find_part(part) == nullptr) throw HostError(QX_ERR_not_a_part, "StockSizeCollection.CreateBuilder");
    return new StockSizeBuilder(part);
}

void StockSizeBuilder::SetStockType(int type) {
    JournalCheck("StockSizeBuilder.SetStockType");
    // Commit treats 0 as a block with three sizes and 1 as a cylinder with a diameter and a
    // length.
    if (type != 0 && type != 1) throw HostError(QX_ERR_bad_argument, "StockSizeBuilder.SetStockType");
    stock_type_ = type;
}

void StockSizeBuilder::SetCylinderType(int type) {
    JournalCheck("StockSizeBuilder.SetCylinderType");
    // The value is not checked here. In Commit, QX_STOCK_CYLINDER_BY_SIDE makes the longer XY side
    // the diameter, and any other value makes the XY diagonal the diameter.
    cylinder_type_ = type;
}

void StockSizeBuilder::SetSizePrecision(int precision) {
    JournalCheck("StockSizeBuilder.SetSizePrecision");
    // Precision 0 switches size_text to round-up whole numbers.
    if (precision < 0 || precision > 15)
        throw HostError(QX_ERR_bad_argument, "StockSizeBuilder.SetSizePrecision");
    precision_ = precision;
}

void StockSizeBuilder::SetBodies(const std::vector<tag_t>& bodies) {
    JournalCheck("StockSizeBuilder.SetBodies");
    bodies_ = bodies;
}

void StockSizeBuilder::SetOrientation(const MTX3_t& orientation) {
    JournalCheck("StockSizeBuilder.SetOrientation");
    orientation_ = orientation;
}

void StockSizeBuilder::SetAllowance(double allowance) {
    JournalCheck("StockSizeBuilder.SetAllowance");
    // The test is negated so that NaN is refused along with negative values.
    if (!(allowance >= 0)) throw HostError(QX_ERR_bad_argument, "StockSizeBuilder.SetAllowance");
    allowance_ = allowance;
}

tag_t StockSizeBuilder::Commit() {
    JournalCheck("StockSizeBuilder.Commit");
    if (bodies_.empty()) throw HostError(QX_ERR_bad_argument, "StockSizeBuilder.Commit");
    const double origin[3] = {0, 0, 0};
    // The box of all bodies together, measured along the orientation's axes about the absolute
    // origin. Entries 0..2 are read as the low corner and entries 3..5 as the high corner.
    double box[6];
    ThrowIfError(QX_MODL_ask_box_in_csys(int(bodies_.size()), bodies_.data(), origin, orientation_.m, box),
                 "StockSizeBuilder.Commit");
    StockResult r;
    r.stock_type = stock_type_;
    for (int i = 0; i < 3; ++i) {
        // The allowance pads both ends of each axis, so each size grows by twice the allowance: a
        // box from 0 to 10 with allowance 1 becomes -1..11, a size of 12.
        r.min_local[i] = box[i] - allowance_;
        r.max_local[i] = box[3 + i] + allowance_;
        r.sizes[i] = r.max_local[i] - r.min_local[i];
    }
    if (stock_type_ == 0) {
        text_ = size_text(r.sizes[0], precision_) + " X " + size_text(r.sizes[1], precision_) + " X " +
                size_text(r.sizes[2], precision_);
    } else {
        // The diameter uses the unpadded XY extents and then adds the allowance on both sides: dx
        // 30 and dy 40 give 40 by side or 50 by diagonal, then 52 with allowance 1.
        const double dx = box[3] - box[0], dy = box[4] - box[1];
        const double across =
            cylinder_type_ == QX_STOCK_CYLINDER_BY_SIDE ? std::max(dx, dy) : std::hypot(dx, dy);
        r.diameter = across + 2 * allowance_;
        r.length = r.sizes[2];
        // The cylinder's base in local coordinates is the centre of the XY extent at the padded
        // bottom.
        const double local[3] = {(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, r.min_local[2]};
        // This converts to absolute coordinates by summing each local component times a row of the
        // orientation, so the rows are the local axes. No translation is added because the box was
        // measured about the origin.
        for (int i = 0; i < 3; ++i)
            r.base[i] = local[0] * orientation_.m[i] + local[1] * orientation_.m[3 + i] +
                        local[2] * orientation_.m[6 + i];
        text_ = size_text(r.diameter, precision_) + " X " + size_text(r.length, precision_);
    }
    // The result and the text stay on the builder. Commit returns the builder's part, not a new
    // object.
    result_ = r;
    return part_;
}

} // namespace qx
