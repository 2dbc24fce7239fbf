// The journalled stock-size builder: its settings and the block or cylinder it computes from the
// box of real bodies in an orientation.
#include "geom_fixture.h"

#include "qx/stock_size.h"
#include "qx/testing.h"

using namespace geomtest;

namespace {

class StockBuilder : public GeomTest {
protected:
    // Each builder comes from the named collection and is made for the fixture's part.
    qx::StockSizeBuilder* make() {
        auto* c =
            qx::Session::GetSession()->Collection<qx::StockSizeCollection>("Tooling.StockSizeCollection");
        EXPECT_NE(c, nullptr);
        return c->CreateBuilder(part);
    }
};

TEST_F(StockBuilder, BlockOfTurnedBodiesAndCylinderAcross) {
    // The first block is 10.2 by 20 by 30, and the second stands on it at z 30..35. Together their
    // box is 10.2 by 20 by 35.
    tag_t bodies[2] = {body_of(block(0, 0, 0, "10.2", "20", "30")), body_of(block(0, 0, 30, "5", "5", "5"))};
    qx::StockSizeBuilder* b = make();
    b->SetBodies({bodies[0], bodies[1]});
    b->SetStockType(0);
    b->SetSizePrecision(0);
    EXPECT_EQ(b->Commit(), part);
    // At precision 0, 10.2 shows as 11, so sizes are rounded up.
    EXPECT_EQ(b->SizeText(), "11 X 20 X 35");
    // A quarter turn about Z: X runs along absolute Y.
    b->SetOrientation(MTX3_t{{0, 1, 0, -1, 0, 0, 0, 0, 1}});
    b->SetSizePrecision(2);
    b->SetAllowance(1);
    b->Commit();
    EXPECT_EQ(b->SizeText(), "22.00 X 12.20 X 37.00");
    EXPECT_NEAR(b->Result().min_local[1], -11.2, 1e-9);
    b->SetOrientation(MTX3_t{{1, 0, 0, 0, 1, 0, 0, 0, 1}});
    b->SetAllowance(0);
    b->SetStockType(1);
    b->SetCylinderType(2);
    b->SetSizePrecision(1);
    b->Commit();
    // Cylinder type 2 spans the section's diagonal: the square root of 10.2²+20² is about 22.45,
    // which rounds up to 22.5. The base is the centre of the bottom, at X=5.1 and Z=0.
    EXPECT_EQ(b->SizeText(), "22.5 X 35.0");
    EXPECT_NEAR(b->Result().base[0], 5.1, 1e-9);
    EXPECT_NEAR(b->Result().base[2], 0, 1e-9);
    b->SetCylinderType(1);
    b->Commit();
    // Cylinder type 1 gives a diameter equal to the larger side of the section, 20.0.
    EXPECT_EQ(b->SizeText(), "20.0 X 35.0");
    b->Destroy();
}

TEST_F(StockBuilder, RefusesBadSettingsAndMissingBodies) {
    qx::StockSizeBuilder* b = make();
    // A stock type of 2, a negative precision and a negative allowance each throw.
    EXPECT_THROW(b->SetStockType(2), qx::HostError);
    EXPECT_THROW(b->SetSizePrecision(-1), qx::HostError);
    EXPECT_THROW(b->SetAllowance(-0.5), qx::HostError);
    // A commit throws both with no bodies set and with a tag that names no body. After the
    // injected failure, a setter that is otherwise accepted throws too.
    EXPECT_THROW(b->Commit(), qx::HostError);
    b->SetBodies({999999});
    EXPECT_THROW(b->Commit(), qx::HostError);
    QX_TEST_fail_call("StockSizeBuilder.SetStockType", 7, 1, 0);
    EXPECT_THROW(b->SetStockType(0), qx::HostError);
    b->Destroy();
    auto* c = qx::Session::GetSession()->Collection<qx::StockSizeCollection>("Tooling.StockSizeCollection");
    // A builder for an unknown part tag is refused.
    EXPECT_THROW(c->CreateBuilder(424242), qx::HostError);
}

} // namespace
