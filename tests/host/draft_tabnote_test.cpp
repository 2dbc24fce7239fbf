// Tabular notes through the C calls and the table-object interface, edited and undone.
#include "draft_fixture.h"

#include <functional>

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
        {"row of another table", [&] { table.RemoveRow(OKV::Annot::Table(other).GetRow(1)); }, QX_DRAFT_ERR_BAD_TAG},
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
