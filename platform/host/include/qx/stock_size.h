/* Stock sizes: the host's orientation and point records that the stock-size command class hands
   to its callbacks, and the journalled stock-size builder.

   "Tooling.StockSizeCollection" makes a builder ("Tooling.StockSizeBuilder") on a part. The
   builder keeps what the stock-size command class works with: the stock type (0 block, 1
   cylinder), the cylinder type (1: diameter = the larger side across Z, any other: the diagonal
   across Z), the size precision (decimals; 0 whole numbers rounded up), the bodies, the
   orientation (rows X, Y, Z) and an allowance on every side. Commit computes the stock of the
   bodies from their box in the orientation (the kernel's box of the real bodies) and answers the
   builder's part; Result and SizeText give what it computed. Every method first runs the failure
   check "StockSizeBuilder.<Method>" (collection: "StockSizeCollection.CreateBuilder") and throws
   qx::HostError on a failure. */
#ifndef QX_STOCK_SIZE_H
#define QX_STOCK_SIZE_H

#include "qx/core_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A 3x3 matrix: rows X, Y and Z axes. */
typedef struct MTX3_s {
    double m[9];
} MTX3_t;

#ifdef __cplusplus
}

#include "qx/journal.h"

#include <array>
#include <string>
#include <vector>

namespace OKV::Math {
struct Point3 {
    double X = 0;
    double Y = 0;
    double Z = 0;
};
} // namespace OKV::Math

namespace qx {

// What a commit computed: for a block the corners in the orientation's coordinates and the three
// sizes; for a cylinder the base point (absolute, middle of the box's bottom), diameter and length.
struct StockResult {
    int stock_type = 0;
    std::array<double, 3> min_local{};
    std::array<double, 3> max_local{};
    std::array<double, 3> sizes{};
    std::array<double, 3> base{};
    double diameter = 0;
    double length = 0;
};

class StockSizeBuilder : public Builder {
public:
    explicit StockSizeBuilder(tag_t part) : part_(part) {}
    tag_t Part() const { return part_; }
    // 0 block, 1 cylinder (others: QX_ERR_bad_argument).
    void SetStockType(int type);
    int StockType() const { return stock_type_; }
    void SetCylinderType(int type);
    int CylinderType() const { return cylinder_type_; }
    // 0 to 15 decimals (others: QX_ERR_bad_argument).
    void SetSizePrecision(int precision);
    int SizePrecision() const { return precision_; }
    void SetBodies(const std::vector<tag_t>& bodies);
    const std::vector<tag_t>& Bodies() const { return bodies_; }
    void SetOrientation(const MTX3_t& orientation);
    const MTX3_t& Orientation() const { return orientation_; }
    // Not negative (QX_ERR_bad_argument).
    void SetAllowance(double allowance);
    // Computes the stock; throws the box request's code when the bodies have no box.
    tag_t Commit() override;
    const StockResult& Result() const { return result_; }
    const std::string& SizeText() const { return text_; }

private:
    tag_t part_;
    int stock_type_ = 0;
    int cylinder_type_ = 1;
    int precision_ = 0;
    double allowance_ = 0;
    std::vector<tag_t> bodies_;
    MTX3_t orientation_{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    StockResult result_;
    std::string text_;
};

class StockSizeCollection : public JournalCollection {
public:
    std::string ClassName() const override { return "Tooling.StockSizeCollection"; }
    // Throws QX_ERR_not_a_part when the part is not loaded.
    StockSizeBuilder* CreateBuilder(tag_t part);
};

} // namespace qx
#endif

#endif
