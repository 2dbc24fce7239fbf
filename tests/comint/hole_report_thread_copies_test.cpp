// Tapped patterns in a report: a hole, its copies and a thread that takes in the copies report every
// copy as tapped, and an update with nothing changed leaves them so.
#include "hole_report_fixture.h"

#include <string>
#include <vector>

using namespace hole_test;

namespace {

using ThreadCopies = ReportTest;

} // namespace

// A pattern of tapped holes (a hole, its copies, a thread taking in the copies): the report lists
// every copy as tapped, and an update with nothing changed leaves it so.
TEST_F(ThreadCopies, ThreadCopiesStayTappedThroughAnUpdate) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    const tag_t hole = drill(30, 60, QX_MODL_SIMPLE_HOLE, true, "5");
    const double offsets[3] = {40, 0, 0};
    tag_t* made = nullptr;
    ASSERT_EQ(QX_MODL_create_instances(hole, 1, offsets, &made), 0);
    QX_free(made);
    const tag_t thread = thread_on(cylinder_at(30, 60, 2.5, 10), "M6X1", "6", "12", "5", 1);
    ASSERT_EQ(QX_MODL_create_instances(thread, 1, offsets, &made), 0);
    QX_free(made);
    sheet();
    ASSERT_EQ(report(), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    const std::vector<std::string> made_rows = listing();
    ASSERT_EQ(made_rows.size(), 5u);
    EXPECT_EQ(made_rows[0], "[M6X1]"); // the tapped 5 mm holes before the 10 mm one
    std::vector<tag_t> tables = udos_of("HOLE_REPORT_TABLE_UDO");
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(HOLE_REPORT_update_table(tables[0], 0, 0, 0), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(listing(), made_rows);
}
