// A plate on a drawing ready for a hole report: a TOP view of the plate, an ordinate origin on the
// plate's corner (0, 0, top), the shipped templates of the built data tree, and a report made the
// way the origin dialog makes it.
#pragma once

#include "hole_fixture.h"
#include "support/temp_dir.h"

#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/environment.h"
#include "qx/session.h"
#include "qx/tabnote.h"
#include "qx/udobj.h"
#include "qx/undo.h"
#include "qx/view.h"

#include <string>
#include <vector>

namespace hole_test {

inline std::string cell_of(tag_t note, int row, int column) {
    tag_t r = 0, c = 0;
    if (QX_TABNOT_ask_nth_row(note, row, &r) != 0 || QX_KQ_tabnote_ask_ith_cell(r, column, &c) != 0)
        return "<none>";
    char* text = nullptr;
    QX_KQ_tabnote_ask_cell_text(c, &text);
    std::string out = text != nullptr ? text : "";
    QX_free(text);
    return out;
}

inline int rows_of(tag_t note) {
    int n = 0;
    QX_TABNOT_ask_nm_rows(note, &n);
    return n;
}

// Objects of a class in the work part.
inline std::vector<tag_t> udos_of(const char* class_name) {
    unsigned int id = 0;
    std::vector<tag_t> out;
    if (UDOBJ_ask_class_id_of_name(class_name, &id) != 0 || id == 0) return out;
    tag_t udo = 0;
    while (UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), id, &udo) == 0 && udo != 0)
        out.push_back(udo);
    return out;
}

class ReportTest : public HoleTest {
protected:
    void SetUp() override {
        HoleTest::SetUp();
        QX_ENV_set_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora").c_str());
        QX_APP_set_application_code(1);
        // The command entry stores the default preferences before any report is made.
        ASSERT_EQ(kq_hr_init_hole_report_prefs(), 0);
    }

    // The drawing with a TOP view at (200, 150), scale 1, and the origin on the plate's corner.
    void sheet(int drawing_units = 1, double scale = 1.0) {
        drawing = new_drawing("SHEET1", drawing_units);
        tag_t top = 0;
        ASSERT_EQ(QX_VIEW_ask_tag_of_name("TOP", &top), 0);
        const double at[2] = {200, 150};
        QX_DRAW_view_options_t options{1, scale, 0, 0};
        ASSERT_EQ(QX_DRAW_import_view(drawing, top, at, &options, &view), 0);
        tag_t corner_edge = 0;
        int n = 0;
        tag_t* tags = nullptr;
        ASSERT_EQ(QX_MODL_ask_face_edges(top_face(), &n, &tags), 0);
        int modifier = 1;
        for (tag_t e : tags_of(n, tags)) {
            double p1[3], p2[3];
            int nv = 0;
            QX_MODL_ask_edge_verts(e, p1, p2, &nv);
            if (std::hypot(p1[0], p1[1]) < 1e-9)
                corner_edge = e, modifier = 1;
            else if (std::hypot(p2[0], p2[1]) < 1e-9 && corner_edge == 0)
                corner_edge = e, modifier = 2;
        }
        ASSERT_NE(corner_edge, 0u);
        const tag_t objects[2] = {corner_edge, 0};
        ASSERT_EQ(KQ_HR_create_ordinate_origin(objects, view, 1, modifier, "ORDINATE1", &origin), 0);
    }

    // Runs the report with the table placed at (300, 250) (or left unplaced).
    int report(int quadrant = 0, bool place = true) {
        if (place) qx::scripted_user().answer_position({300, 250, 0}, 0, 1); // else the user abandons
        tag_t face = top_face();
        note = 0;
        return KQ_HR_create_hole_report(0, quadrant, origin, view, 1, &face, &note);
    }

    // The table below its headings: a header row as "[<last token>]", a hole row as "<id> <X> <Y>".
    std::vector<std::string> listing() const {
        std::vector<std::string> out;
        for (int r = 2; r < rows_of(note); ++r) {
            std::string first = cell_of(note, r, 0);
            if (first.find(' ') != std::string::npos) {
                out.push_back("[" + first.substr(first.rfind(' ') + 1) + "]");
                continue;
            }
            out.push_back(first + " " + cell_of(note, r, 1) + " " + cell_of(note, r, 2));
        }
        return out;
    }

    tag_t drawing = 0, view = 0, origin = 0, note = 0;
};

} // namespace hole_test
