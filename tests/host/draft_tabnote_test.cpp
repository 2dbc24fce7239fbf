// Tabular notes through the C calls and the table-object interface, edited and undone.
#include "draft_fixture.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/tabnote.h"
#include "qx/udobj.h"
#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <vector>

using namespace draft_test;

namespace {

std::string cell_text(tag_t note, int row, int column) {
    tag_t r = 0, c = 0;
    EXPECT_EQ(QX_TABNOT_ask_nth_row(note, row, &r), 0);
    EXPECT_EQ(QX_KQ_tabnote_ask_ith_cell(r, column, &c), 0);
    char* text = nullptr;
    EXPECT_EQ(QX_KQ_tabnote_ask_cell_text(c, &text), 0);
    std::string out = text == nullptr ? "" : text;
    QX_free(text);
    return out;
}

void set_text(tag_t note, int row, int column, const char* text) {
    tag_t r = 0, c = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_row(note, row, &r), 0);
    ASSERT_EQ(QX_KQ_tabnote_ask_ith_cell(r, column, &c), 0);
    ASSERT_EQ(QX_TABNOT_set_cell_text(c, text), 0);
}

} // namespace

TEST_F(DraftTest, TabularNoteEditedAndUndone) {
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t drawing = 0, note = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &drawing), 0);
    ASSERT_EQ(QX_TABNOT_create(nullptr, 3, 2, 1, &note), 0);
    QX_TABNOT_params_t params{};
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    EXPECT_EQ(params.origin[0], QX_TABNOT_NOT_PLACED);
    EXPECT_EQ(params.num_heading_rows, 1);
    EXPECT_EQ(params.drawing, drawing);
    set_text(note, 0, 0, "HOLE No.");
    set_text(note, 1, 0, "A1");
    set_text(note, 2, 0, "A2");
    tag_t section = 0, of_section = 0;
    ASSERT_EQ(QX_TABNOT_ask_nth_section(note, 0, &section), 0);
    ASSERT_EQ(QX_TABNOT_ask_tabular_note_of_section(section, &of_section), 0);
    EXPECT_EQ(of_section, note);
    EXPECT_EQ(qx::find_object(section)->type, 165);
    EXPECT_EQ(qx::find_object(section)->subtype, 0);

    qx::Snapshot mark = qx::take_snapshot();
    // Edit through both interfaces: insert a row between the two (rows below move down), merge it,
    // change a format setting, remove the last row, place the table.
    tag_t inserted = 0;
    ASSERT_EQ(QX_TABNOT_insert_row(note, 2, &inserted), 0);
    OKV::Annot::TableRow row(inserted);
    EXPECT_EQ(row.GetIndex(), 2);
    EXPECT_EQ(row.GetTable().Tag(), note);
    row.GetCell(0).SetText("B1");
    ASSERT_EQ(QX_TABNOT_merge_cells(row.GetCell(0).Tag(), row.GetCell(1).Tag()), 0);
    OKV::Annot::CellSettings settings = row.GetCell(0).GetSettings();
    settings.ints[10] = 3;
    row.GetCell(0).SetSettings(settings);
    OKV::Annot::Table table(note);
    EXPECT_EQ(table.GetNumberOfRows(), 4);
    EXPECT_EQ(table.GetHeadingRow().Tag(), table.GetRow(0).Tag());
    table.RemoveRow(table.GetRow(3));
    table.MarkChanged();
    const double origin[3] = {10, 20, 0};
    ASSERT_EQ(QX_TABNOT_set_origin(note, origin), 0);
    EXPECT_EQ(cell_text(note, 2, 0), "B1");
    bool merged = false;
    ASSERT_EQ(QX_KQ_is_cell_merged(row.GetCell(1).Tag(), &merged), 0);
    EXPECT_TRUE(merged);

    qx::restore_snapshot(mark);
    EXPECT_EQ(table.GetNumberOfRows(), 3);
    EXPECT_EQ(cell_text(note, 1, 0), "A1");
    EXPECT_EQ(cell_text(note, 2, 0), "A2");
    EXPECT_EQ(qx::alive_object(inserted), nullptr);
    int changed = 1;
    ASSERT_EQ(QX_TABNOT_ask_changed(note, &changed), 0);
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
    EXPECT_EQ(params.origin[1], QX_TABNOT_NOT_PLACED);
}

TEST_F(DraftTest, TableObjectInterfaceThrowsTheHostCode) {
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t drawing = 0, note = 0, other = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &drawing), 0);
    ASSERT_EQ(QX_TABNOT_create(nullptr, 2, 3, 1, &note), 0);
    ASSERT_EQ(QX_TABNOT_create(nullptr, 2, 3, 1, &other), 0);
    OKV::Annot::Table table(note);
    struct Case {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"row past the end", [&] { table.GetRow(2); }, QX_DRAFT_ERR_INDEX},
        {"second heading row", [&] { table.GetHeadingRow(1); }, QX_DRAFT_ERR_INDEX},
        {"cell past the end", [&] { table.GetRow(1).GetCell(3); }, QX_DRAFT_ERR_INDEX},
        {"row of another table", [&] { table.RemoveRow(OKV::Annot::Table(other).GetRow(1)); },
         QX_DRAFT_ERR_BAD_TAG},
        {"not a cell", [&] { OKV::Annot::TableCell(note).SetText("x"); }, QX_DRAFT_ERR_BAD_TAG},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const OKV::Annot::TableError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.what;
        }
    }
    // An armed failure of the C call comes out of the interface as the same code.
    QX_TEST_fail_call("QX_TABNOT_ask_nm_rows", 1234, 1, 0);
    EXPECT_THROW(table.GetNumberOfRows(), OKV::Annot::TableError);
    EXPECT_EQ(table.GetNumberOfRows(), 2);
    // Heading rows cannot be displaced by an insertion.
    tag_t row = 0;
    EXPECT_EQ(QX_TABNOT_insert_row(note, 0, &row), QX_DRAFT_ERR_INDEX);
}

namespace {

tag_t nth_cell(tag_t note, int row, int column) {
    tag_t r = 0, c = 0;
    EXPECT_EQ(QX_TABNOT_ask_nth_row(note, row, &r), 0);
    EXPECT_EQ(QX_KQ_tabnote_ask_ith_cell(r, column, &c), 0);
    return c;
}

// A hole-table template part: a merged title row, the headings HOLE, X, Y, Z and NOTE with their
// own widths and settings, and one row below whose settings the report's rows take.
tag_t make_hole_template(const std::string& file) {
    tag_t work = CONTEXT_ask_work_part(), display = QX_PART_ask_display_part();
    tag_t tpl = test_support::new_part(file);
    PART_set_displayed_part(tpl);
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0, note = 0;
    EXPECT_EQ(QX_DRAW_create_drawing("A3", &a3, &sheet), 0);
    EXPECT_EQ(QX_TABNOT_create(nullptr, 3, 5, 2, &note), 0);
    set_text(note, 0, 0, "HOLE TABLE");
    EXPECT_EQ(QX_TABNOT_merge_cells(nth_cell(note, 0, 0), nth_cell(note, 0, 4)), 0);
    const char* heads[5] = {"HOLE", "X", "Y", "Z", "NOTE"};
    const double widths[5] = {20, 30, 30, 30, 50};
    int head_ints[QX_TABNOT_CELL_INTS] = {3};
    double head_doubles[QX_TABNOT_CELL_DOUBLES] = {5.0};
    int body_ints[QX_TABNOT_CELL_INTS] = {1};
    double body_doubles[QX_TABNOT_CELL_DOUBLES] = {2.5};
    for (int c = 0; c < 5; ++c) {
        set_text(note, 1, c, heads[c]);
        EXPECT_EQ(QX_TABNOT_set_column_width(note, c, widths[c]), 0);
        EXPECT_EQ(QX_TABNOT_set_cell_prefs(nth_cell(note, 1, c), head_ints, head_doubles), 0);
        EXPECT_EQ(QX_TABNOT_set_cell_prefs(nth_cell(note, 2, c), body_ints, body_doubles), 0);
    }
    ASSY_set_work_part(work);
    PART_set_displayed_part(display);
    return tpl;
}

} // namespace

// A template part's table lays out the tables made from it: columns, widths, heading texts,
// merged cells and settings; the hole report fills its columns by their headings.
TEST_F(DraftTest, TableLaidOutFromATemplatePart) {
    ortz::test::TempDir dir("table_template");
    tag_t tpl = make_hole_template("C:\\templates\\hole_table.prt");
    nlohmann::json file{{"sections", {{"drafting", drafting_section_of(tpl)}}}};
    std::string path = dir.write("hole_table.prt", file.dump()).string();
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    tag_t sheet = 0;
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &sheet), 0);

    // From the loaded template and from its file alike.
    for (const std::string& spec : {std::string("C:\\templates\\hole_table.prt"), path}) {
        SCOPED_TRACE(spec);
        tag_t note = 0;
        const double at[3] = {10, 200, 0};
        ASSERT_EQ(QX_TABNOT_create_from_template(spec.c_str(), 0, at, &note), 0);
        QX_TABNOT_params_t params{};
        ASSERT_EQ(QX_TABNOT_ask_parameters(note, &params), 0);
        EXPECT_EQ(params.num_columns, 5);
        EXPECT_EQ(params.num_heading_rows, 2);
        EXPECT_EQ(params.num_rows, 2);
        EXPECT_EQ(params.drawing, sheet);
        double width = 0;
        ASSERT_EQ(QX_TABNOT_ask_column_width(note, 4, &width), 0);
        EXPECT_DOUBLE_EQ(width, 50);
        EXPECT_EQ(cell_text(note, 0, 0), "HOLE TABLE");
        EXPECT_EQ(cell_text(note, 1, 3), "Z");
        bool merged = false;
        ASSERT_EQ(QX_KQ_is_cell_merged(nth_cell(note, 0, 4), &merged), 0);
        EXPECT_TRUE(merged);
        int ints[QX_TABNOT_CELL_INTS];
        double doubles[QX_TABNOT_CELL_DOUBLES];
        ASSERT_EQ(QX_TABNOT_ask_cell_prefs(nth_cell(note, 1, 2), ints, doubles), 0);
        EXPECT_EQ(ints[0], 3);
        // A row added below the heading takes the template's body settings.
        tag_t row = 0;
        ASSERT_EQ(QX_TABNOT_insert_row(note, 2, &row), 0);
        ASSERT_EQ(QX_TABNOT_ask_cell_prefs(nth_cell(note, 2, 0), ints, doubles), 0);
        EXPECT_DOUBLE_EQ(doubles[0], 2.5);
    }
    EXPECT_EQ(QX_TABNOT_create_from_template((dir / "none.prt").string().c_str(), 0, nullptr, &sheet),
              QX_DRAFT_ERR_FILE);

    // The hole report on the same template, under the preferences the mold application stores
    // before its first report (three decimals, hole numbers as "n/count").
    ASSERT_EQ(QX_KQ_set_hole_report_prefs(0, 3, 0, 0.001, 0.001, 2, 0, 3, 0, "_FIT_"), 0);
    const double dia[2] = {10, 10}, depth[2] = {20, 20}, zero[2] = {0, 0},
                 positions[6] = {10, 20, -5, 30, 40, -5};
    const char* types[2] = {"THROUGH HOLE", "THROUGH HOLE"};
    const char* fits[2] = {"H7", "H7"};
    tag_t report = 0;
    ASSERT_EQ(QX_KQ_ui_create_hole_report(path.c_str(), 2, dia, depth, zero, zero, zero, zero, positions,
                                          types, fits, &report),
              0);
    QX_TABNOT_params_t params{};
    ASSERT_EQ(QX_TABNOT_ask_parameters(report, &params), 0);
    EXPECT_EQ(params.num_columns, 5);
    ASSERT_EQ(params.num_rows, 5); // title, headings, one category, two holes
    EXPECT_EQ(cell_text(report, 1, 0), "HOLE");
    EXPECT_EQ(cell_text(report, 3, 0), "1/2");
    EXPECT_EQ(cell_text(report, 4, 1), "30.000");
    EXPECT_EQ(cell_text(report, 4, 3), "-5.000");
    EXPECT_EQ(cell_text(report, 4, 4), ""); // NOTE holds nothing the report knows
    double width = 0;
    ASSERT_EQ(QX_TABNOT_ask_column_width(report, 0, &width), 0);
    EXPECT_DOUBLE_EQ(width, 20);
}

// A row inserted between two others keeps what links to it when its part is saved and opened in a
// new session: the rows are made again in the order they were first made, the order in which the
// saved links name them (a hole report's rows after its update inserted some).
TEST_F(DraftTest, InsertedRowKeepsItsLinksThroughSaveAndOpen) {
    ortz::test::TempDir dir{"rows"};
    const std::string file = (dir / "rows.prt").string();
    tag_t part = 0, drawing = 0, note = 0, inserted = 0;
    ASSERT_EQ(QX_PART_new(file.c_str(), 1, &part), 0);
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &drawing), 0);
    ASSERT_EQ(QX_TABNOT_create(nullptr, 3, 2, 1, &note), 0);
    set_text(note, 1, 0, "A1");
    set_text(note, 2, 0, "A2");
    ASSERT_EQ(QX_TABNOT_insert_row(note, 2, &inserted), 0);
    set_text(note, 2, 0, "B1");
    unsigned int rows_class = 0;
    tag_t udo = 0, row = 0;
    ASSERT_EQ(UDOBJ_create_class("ROW_LINKS", "ROW_LINKS", &rows_class), 0);
    ASSERT_EQ(UDOBJ_create_udo(rows_class, &udo), 0);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(QX_TABNOT_ask_nth_row(note, i, &row), 0);
        QX_UDOBJ_link_t link{4, row, 0};
        ASSERT_EQ(UDOBJ_add_links(udo, 1, &link), 0);
    }
    ASSERT_EQ(QX_PART_save(part), 0);

    QX_TEST_reset_host();
    qx::reset_all_stores();
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(file.c_str(), &part, &status), 0);
    QX_PART_free_load_status(&status);
    ASSERT_EQ(UDOBJ_ask_class_id_of_name("ROW_LINKS", &rows_class), 0);
    udo = 0;
    ASSERT_EQ(UDOBJ_cycle_udos_by_class(part, rows_class, &udo), 0);
    QX_UDOBJ_all_data_t data{};
    ASSERT_EQ(UDOBJ_ask_udo_data(udo, &data), 0);
    std::vector<std::string> linked;
    for (int i = 0; i < data.num_links; ++i) {
        int index = -1;
        ASSERT_EQ(QX_TABNOT_ask_row_index(data.links[i].assoc_tag, &note, &index), 0);
        linked.push_back(cell_text(note, index, 0));
    }
    UDOBJ_free_udo_data(&data);
    EXPECT_EQ(linked, (std::vector<std::string>{"A1", "B1", "A2"}));
}

// A table with a maximum height goes on in sections beside its first, each headed by the heading
// rows: a hanging table of a heading and five rows (8 mm each) at most 30 mm tall holds the heading
// and two rows in each of three sections to its right (the last one row short), or to its left;
// its box covers them all; a height below two rows still gives each section one row; no limit makes
// it one section again; the limit is kept through save and open; bad arguments are refused.
TEST_F(DraftTest, TableSplitIntoSectionsByItsMaximumHeight) {
    ortz::test::TempDir dir{"sections"};
    const std::string file = (dir / "sections.prt").string();
    tag_t part = 0, drawing = 0, note = 0;
    ASSERT_EQ(QX_PART_new(file.c_str(), 1, &part), 0);
    QX_DRAW_info_t a3 = sheet_info(3, 1);
    ASSERT_EQ(QX_DRAW_create_drawing("SHEET1", &a3, &drawing), 0);
    const double origin[3] = {100, 200, 0};
    ASSERT_EQ(QX_TABNOT_create(origin, 6, 2, 1, &note), 0);
    auto boxes = [&note]() {
        std::vector<std::array<double, 4>> out;
        int count = 0;
        EXPECT_EQ(QX_TABNOT_ask_nm_sections(note, &count), 0);
        for (int i = 0; i < count; ++i) {
            tag_t section = 0;
            std::array<double, 4> b{};
            EXPECT_EQ(QX_TABNOT_ask_nth_section(note, i, &section), 0);
            EXPECT_EQ(QX_TABNOT_ask_section_box(section, b.data()), 0);
            out.push_back(b);
        }
        return out;
    };
    using Boxes = std::vector<std::array<double, 4>>;
    EXPECT_EQ(boxes(), (Boxes{{100, 152, 180, 200}}));
    const struct {
        double height;
        int overflow;
        Boxes expected;
    } cases[] = {
        {30, 1, {{100, 176, 180, 200}, {180, 176, 260, 200}, {260, 184, 340, 200}}},
        {30, -1, {{100, 176, 180, 200}, {20, 176, 100, 200}, {-60, 184, 20, 200}}},
        {10,
         1,
         {{100, 184, 180, 200},
          {180, 184, 260, 200},
          {260, 184, 340, 200},
          {340, 184, 420, 200},
          {420, 184, 500, 200}}},
        {0, 1, {{100, 152, 180, 200}}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(QX_TABNOT_set_max_height(note, c.height, c.overflow), 0);
        EXPECT_EQ(boxes(), c.expected) << c.height << " " << c.overflow;
        double box[4];
        ASSERT_EQ(QX_TABNOT_ask_box(note, box), 0);
        EXPECT_EQ(box[0], c.expected.front()[0] < c.expected.back()[0] ? c.expected.front()[0]
                                                                       : c.expected.back()[0]);
        EXPECT_EQ(box[3], 200);
    }
    EXPECT_EQ(QX_TABNOT_set_max_height(note, -1, 1), QX_DRAFT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QX_TABNOT_set_max_height(note, 30, 0), QX_DRAFT_ERR_BAD_ARGUMENT);
    ASSERT_EQ(QX_TABNOT_set_max_height(note, 30, -1), 0);
    // Sections named as a pick names them keep their names through save and open.
    const char* names[3] = {"REPORT_1", "REPORT_2", ""};
    for (int i = 0; i < 3; ++i) {
        tag_t section = 0;
        ASSERT_EQ(QX_TABNOT_ask_nth_section(note, i, &section), 0);
        if (names[i][0] != '\0') ASSERT_EQ(QX_OBJ_set_name(section, names[i]), 0);
    }
    ASSERT_EQ(QX_PART_save(part), 0);

    QX_TEST_reset_host();
    qx::reset_all_stores();
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(file.c_str(), &part, &status), 0);
    QX_PART_free_load_status(&status);
    tag_t object = 0;
    note = 0;
    while (QX_OBJ_cycle_objs_in_part(part, 25, &object) == 0 && object != 0) {
        int type = 0, subtype = 0;
        QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
        if (subtype == 4) note = object;
    }
    ASSERT_NE(note, 0u);
    double height = 0;
    int overflow = 0;
    ASSERT_EQ(QX_TABNOT_ask_max_height(note, &height, &overflow), 0);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(overflow, -1);
    EXPECT_EQ(boxes().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        tag_t section = 0;
        char name[QX_NAME_BUFSIZE] = "";
        ASSERT_EQ(QX_TABNOT_ask_nth_section(note, i, &section), 0);
        ASSERT_EQ(QX_OBJ_ask_name(section, name), 0);
        EXPECT_STREQ(name, names[i]) << "section " << i + 1;
    }
}
