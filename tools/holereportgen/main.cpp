// holereportgen: writes the table templates of the hole report into the shipped data trees through
// the host's part calls: for drawings and for the modelling display, in millimetres and inches,
// each a part with one sheet and a tabular note of the report's two heading rows.
//
//   holereportgen DATA_DIR
//
// DATA_DIR is the source data folder (holding cavora/ and stamvex/). Run it again after changing
// the layout below and commit the written ".prt" files.
#include "qx/draw.h"
#include "qx/parts.h"
#include "qx/tabnote.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

int failures = 0;

bool ok(int rc, const std::string& what) {
    if (rc != 0) {
        std::fprintf(stderr, "holereportgen: %s: host code %d\n", what.c_str(), rc);
        ++failures;
    }
    return rc == 0;
}

void write_template(const std::string& path, int units) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    tag_t part = 0;
    if (!ok(QX_PART_new(path.c_str(), units, &part), path)) return;
    PART_set_displayed_part(part);
    ASSY_set_work_part(part);
    QX_DRAW_info_t info{};
    info.size_state = units == QX_PART_UNITS_MM ? 0 : 1;
    info.size_code = 3;
    info.drawing_scale = 1;
    info.units = units;
    info.projection_angle = units == QX_PART_UNITS_MM ? 1 : 3;
    tag_t drawing = 0;
    ok(QX_DRAW_create_drawing("SHEET1", &info, &drawing), path);
    const double origin[3] = {0, 0, 0};
    tag_t note = 0;
    if (ok(QX_TABNOT_create(origin, 2, 4, 2, &note), path)) {
        const char* texts[2][4] = {{"HOLE REPORT", "", "", ""}, {"HOLE No.", "X", "Y", "FIT"}};
        for (int r = 0; r < 2; ++r) {
            tag_t row = 0;
            ok(QX_TABNOT_ask_nth_row(note, r, &row), "row");
            for (int c = 0; c < 4; ++c) {
                tag_t cell = 0;
                ok(QX_KQ_tabnote_ask_ith_cell(row, c, &cell), "cell");
                ok(QX_TABNOT_set_cell_text(cell, texts[r][c]), "text");
            }
        }
        tag_t title = 0, first = 0, last = 0;
        QX_TABNOT_ask_nth_row(note, 0, &title);
        QX_KQ_tabnote_ask_ith_cell(title, 0, &first);
        QX_KQ_tabnote_ask_ith_cell(title, 3, &last);
        ok(QX_TABNOT_merge_cells(first, last), "merge");
    }
    ok(QX_PART_save(part), path);
    QX_PART_close(part, 1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: holereportgen DATA_DIR\n");
        return 2;
    }
    const std::string data = std::filesystem::absolute(argv[1]).string();
    for (const char* tree : {"cavora", "stamvex"}) {
        const std::string folder = data + "/" + tree + "/drafting/hole_report";
        write_template(folder + "/metric/hole_report_dwg_mm.prt", QX_PART_UNITS_MM);
        write_template(folder + "/metric/hole_report_model_mm.prt", QX_PART_UNITS_MM);
        write_template(folder + "/english/hole_report_dwg_in.prt", QX_PART_UNITS_INCH);
        write_template(folder + "/english/hole_report_model_in.prt", QX_PART_UNITS_INCH);
    }
    return failures ? 1 : 0;
}
