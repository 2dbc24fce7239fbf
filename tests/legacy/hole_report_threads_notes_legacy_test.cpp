// The older build's report of a tapped plate (the thread read without the drawing's units) and the
// note object's update method, which makes the notes again from the object's view and section.
#include "comint/hole_report_fixture.h"
#include "qx/drafting.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace hole_test;

namespace {

// The one-line texts of the notes of the work part, sorted.
std::vector<std::string> notes_of_part() {
    std::vector<std::string> out;
    tag_t object = 0;
    while (QX_OBJ_cycle_objs_in_part(CONTEXT_ask_work_part(), 25, &object) == 0 && object != 0) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        if (subtype != 1) continue;
        int n = 0;
        char** lines = nullptr;
        if (QX_DRF_ask_note_text(object, &n, &lines) == 0 && n > 0) out.emplace_back(lines[0]);
        QX_free_string_array(n, lines);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST_F(ReportTest, OlderBuildReportsTheThreadOfATappedHole) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    drill(30, 60, QX_MODL_SIMPLE_HOLE, true, "5");
    ASSERT_NE(thread_on(cylinder_at(30, 60, 2.5, 10), "M6X1", "6", "12", "5"), 0u);
    sheet();
    ASSERT_EQ(report(), 0);
    std::vector<std::string> headers;
    for (int r = 2; r < rows_of(note); ++r) {
        const std::string first = cell_of(note, r, 0);
        if (first.find(' ') != std::string::npos) headers.push_back(first);
    }
    ASSERT_EQ(headers.size(), 2u);
    // The tapped hole's category carries the thread's major diameter and callout, not the drill's.
    const auto tapped = std::find_if(headers.begin(), headers.end(), [](const std::string& h) {
        return h.find("6.000") != std::string::npos;
    });
    ASSERT_NE(tapped, headers.end()) << headers[0] << " | " << headers[1];
    EXPECT_NE(tapped->find("M6X1"), std::string::npos) << *tapped;
}

// A thread that takes in the copies of its hole: the copies of the thread make every copied hole
// of the pattern tapped, one category with all of them.
TEST_F(ReportTest, OlderBuildReportsTheThreadCopiesOfAPattern) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "10");
    const tag_t hole = drill(30, 60, QX_MODL_SIMPLE_HOLE, true, "5");
    const double offsets[6] = {40, 0, 0, 20, -30, 0};
    tag_t* made = nullptr;
    ASSERT_EQ(QX_MODL_create_instances(hole, 2, offsets, &made), 0);
    QX_free(made);
    const tag_t thread = thread_on(cylinder_at(30, 60, 2.5, 10), "M6X1", "6", "12", "5", 1);
    ASSERT_NE(thread, 0u);
    ASSERT_EQ(QX_MODL_create_instances(thread, 2, offsets, &made), 0);
    QX_free(made);
    sheet();
    ASSERT_EQ(report(), 0);
    std::vector<std::string> rows;
    for (int r = 2; r < rows_of(note); ++r) {
        const std::string first = cell_of(note, r, 0);
        rows.push_back(first.find(' ') != std::string::npos
                           ? first.substr(first.rfind(' ') + 1)
                           : first + " " + cell_of(note, r, 1) + " " + cell_of(note, r, 2));
    }
    // Categories by main diameter (the tapped 5 before the 10), holes by X.
    EXPECT_EQ(rows, (std::vector<std::string>{"M6X1", "1/3 30.000 60.000", "2/3 50.000 30.000",
                                              "3/3 70.000 60.000", "HOLE", "1/1 20.000 20.000"}));
}

// A note object kept in a part (the newer build makes them): its update method makes a note next
// to every hole of its section in its view.
TEST_F(ReportTest, OlderBuildNoteObjectMakesTheNotesAgain) {
    new_plate();
    drill(20, 20, QX_MODL_SIMPLE_HOLE, true, "6");
    drill(80, 60, QX_MODL_SIMPLE_HOLE, true, "8");
    sheet();
    ASSERT_EQ(report(), 0);
    tag_t section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    unsigned int class_id = 0;
    ASSERT_EQ(UDOBJ_create_class("HOLE_REPORT_NOTE_UDO", "HOLE_REPORT_NOTE_UDO", &class_id), 0);
    tag_t kept = 0;
    ASSERT_EQ(UDOBJ_create_udo(class_id, &kept), 0);
    QX_UDOBJ_link_t links[2] = {{1, view, 0}, {1, section, 0}};
    ASSERT_EQ(UDOBJ_add_links(kept, 2, links), 0);
    const int units[2] = {1, 1};
    ASSERT_EQ(UDOBJ_add_integers(kept, 2, units), 0);
    EXPECT_EQ(notes_of_part(), std::vector<std::string>{});
    HOLE_REPORT_note_udo_update_cb(kept, nullptr);
    EXPECT_EQ(notes_of_part(), (std::vector<std::string>{"A-1/1", "B-1/1"}));
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(QX_OBJ_ask_status(kept), QX_OBJ_DELETED);
}
