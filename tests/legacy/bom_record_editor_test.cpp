// The older build's bill-of-materials command: the classic record editor on the parts list of the
// mold project, its field edits, graphic picks, hiding and showing parts, adding a component with
// the key-field dialog and the stock size of a record's part.
#include "../comint/bom_fixture.h"

#include "ortzcomint/legacy.h"
#include "qx/environment.h"
#include "qx/modeling.h"
#include "qx/plist.h"
#include "qx/plist_rows.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace bom_test;

namespace {

// Every test here runs under application code 1, the mold application, which the entry test's
// messages tie to the mold assembly top.
class LegacyRecordEditor : public BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        QX_APP_set_application_code(1);
    }

    // The default list (PC NO, PART NAME, QTY) and MATERIAL; `material_kind` 1 makes it a key.
    void make_list(int material_kind = 0) {
        // Builds the fixture's project and gives its top part a parts list with MATERIAL as field
        // 4.
        build_project();
        const double origin[3] = {0, 0, 0};
        ASSERT_EQ(QX_PLIST_create(top, origin, &plist), 0);
        ASSERT_EQ(QX_PLIST_define_field(plist, 4, "MATERIAL", "", "MATERIAL", nullptr, material_kind, 0, 0),
                  0);
        ASSERT_EQ(QX_PLIST_update(plist), 0);
    }

    // The list line (1-based record line) whose row holds the part or component `name`.
    int line_of(const std::string& name, bool component = false) {
        // Updated first so that attributes set since the last update, such as a hidden member,
        // shape the rows counted.
        QX_PLIST_update(plist);
        int rows = 0;
        QX_PLIST_ask_row_count(plist, &rows);
        for (int r = 0; r < rows; ++r) {
            if (component) {
                char* value = nullptr;
                // Record info is asked with the 1-based record number, while the part-name query
                // below takes the 0-based row.
                QX_KQ_ask_record_info(plist, r + 1, "$COMPONENT_NAME", &value);
                const bool match = value != nullptr && name == value;
                QX_free(value);
                if (match) return r + 1;
                continue;
            }
            int n = 0;
            char** names = nullptr;
            QX_PLIST_ask_row_part_names(plist, r, &n, &names);
            // Only the first part of a row is compared, so a row holding several parts is found by
            // its first name.
            const bool match = n > 0 && name == names[0];
            QX_free_string_array(n, names);
            if (match) return r + 1;
        }
        return -1;
    }

    // True when any line of the record list, headers included, contains `text`.
    static bool lists(const qx::DialogView& d, const std::string& text) {
        for (const std::string& line : d.entries("LIST_0"))
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    tag_t plist = 0;
};

TEST_F(LegacyRecordEditor, EditsAreWrittenOnApply) {
    make_list();
    const int pin_line = line_of("pin");
    ASSERT_GT(pin_line, 0);
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& d) {
            // Header, plate, pin, sub and screw, then the header repeated at the end; the next
            // check compares the two headers.
            EXPECT_EQ(d.entries("LIST_0").size(), 4u + 2u); // header, plate, pin, sub, screw, header
            EXPECT_EQ(d.entries("LIST_0").front(), d.entries("LIST_0").back());
            EXPECT_EQ(d.label("STR_3"), "MATERIAL");
            // STR_0 to STR_3 carry the four fields; STR_4 stays hidden because the list has no
            // fifth column.
            EXPECT_FALSE(d.sensitive("STR_2")); // the last read-only column, the quantity
            EXPECT_FALSE(d.visible("STR_4"));
            // BLO_3 button 3 adds a hidden component, and nothing has been picked yet.
            EXPECT_FALSE(d.sensitive("BLO_3", 3));
        })
        .choose("LIST_0", pin_line)
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.text("STR_1"), "pin");
            EXPECT_EQ(d.text("STR_3"), "SKD61");
            // Choosing a record also highlights its part occurrences in the graphics.
            EXPECT_FALSE(d.selection().empty()); // the pins are highlighted
        })
        .set_text("STR_1", "other")
        .check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_1"), "pin"); })
        .set_text("STR_3", "H13")
        .set_text("STR_3", "NAK80")
        .check([&](const qx::DialogView& d) {
            // Typed values live in the dialog only: the attribute keeps its old value while the
            // list already shows the new one.
            EXPECT_EQ(attribute(pin, "MATERIAL"), "SKD61"); // nothing written before Apply
            EXPECT_TRUE(lists(d, "NAK80"));
        })
        .press_apply()
        .check([&](const qx::DialogView&) { EXPECT_EQ(attribute(pin, "MATERIAL"), "NAK80"); })
        .choose("LIST_0", 0)
        .check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_3"), ""); })
        .press_cancel();
    KQ_BOM_entry();
    // Only the attempt on the part-name field raised this message; both material edits were taken.
    EXPECT_EQ(count_entries(qx::TranscriptKind::MessageBox, "This value cannot be edited"), 1);
    EXPECT_EQ(attribute(pin, "MATERIAL"), "NAK80");
}

// An edit stays with the parts it was typed for while the rows are read again (a part hidden, a
// hidden part shown, a hide question dismissed): Apply and OK write it on those parts only.
struct RefreshCase {
    // The printed name of the case, also used as the test name.
    const char* name;
    const char* edited; // part whose MATERIAL is typed
    const char* hidden; // part hidden after (or, with show_again, before) the edit
    bool dismiss;       // the hide question (a sub-assembly) is dismissed
    bool show_again;    // hidden first, edited, then shown again
    bool ok;            // OK, else Apply then Cancel
};

// GoogleTest calls this to print the parameter when a case fails.
void PrintTo(const RefreshCase& c, std::ostream* out) {
    *out << c.name;
}

class LegacyRecordEditorRefresh : public LegacyRecordEditor,
                                  public testing::WithParamInterface<RefreshCase> {};

TEST_P(LegacyRecordEditorRefresh, EditsFollowTheirPartsAcrossRefreshes) {
    const RefreshCase& c = GetParam();
    make_list();
    // The MATERIAL of every part is recorded before the dialog opens, so each part can be checked
    // afterwards against its starting value.
    const std::map<std::string, tag_t> parts = {
        {"plate", plate}, {"pin", pin}, {"screw", screw}, {"ejector_sub", sub}};
    std::map<std::string, std::string> before;
    for (const auto& [name, part] : parts)
        before[name] = attribute(part, "MATERIAL");
    // Both lines are looked up before any hiding, so later line numbers must allow for rows that
    // have since left the list.
    const int edit_line = line_of(c.edited), hide_line = line_of(c.hidden);
    ASSERT_GT(edit_line, 0);
    ASSERT_GT(hide_line, 0);
    auto& user = qx::scripted_user();
    if (c.show_again) {
        user.choose("LIST_0", hide_line).activate("BLO_3", 2);
        // The edited record moved up one line once the hidden one left.
        user.choose("LIST_0", edit_line - (hide_line < edit_line ? 1 : 0)).set_text("STR_3", "EDITED");
        // Index 0 is the one part hidden just before; showing it puts its row back.
        user.select_entries("MULTI_LIST_21", {0}).activate("SHOW_COMP");
    } else {
        user.choose("LIST_0", edit_line).set_text("STR_3", "EDITED");
        user.choose("LIST_0", hide_line).activate("BLO_3", 2);
        // Answering 0 dismisses the question asked for the sub-assembly, so it stays in the list.
        if (c.dismiss) user.answer_question(0);
    }
    user.check([&](const qx::DialogView& d) {
        // A part that hid itself has no row left to show the edit, yet its edit is still written.
        if (std::string(c.edited) != c.hidden) {
            EXPECT_TRUE(lists(d, "EDITED")); // still shown as typed
        }
    });
    if (c.ok) {
        user.press_ok();
    } else {
        user.press_apply().press_cancel();
    }
    KQ_BOM_entry();
    // Only the edited part changes; every other part, the hidden one included, keeps its starting
    // MATERIAL.
    for (const auto& [name, part] : parts) {
        if (name == c.edited) {
            EXPECT_EQ(attribute(part, "MATERIAL"), "EDITED") << name;
        } else {
            EXPECT_EQ(attribute(part, "MATERIAL"), before[name]) << name;
        }
    }
}

// The case's own name becomes the test name through the generator lambda.
INSTANTIATE_TEST_SUITE_P(
    Cases, LegacyRecordEditorRefresh,
    testing::Values(RefreshCase{"LaterRecordEarlierOneHiddenApply", "screw", "plate", false, false, false},
                    RefreshCase{"EditedRecordHiddenItselfOk", "pin", "pin", false, false, true},
                    RefreshCase{"HideQuestionDismissedOk", "plate", "ejector_sub", true, false, true},
                    RefreshCase{"HiddenPartShownAgainOk", "screw", "plate", false, true, true}),
    [](const testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

// A write the host refuses is said, and OK keeps the dialog open with the edit.
TEST_F(LegacyRecordEditor, RefusedWriteIsSaidAndKeepsTheDialog) {
    make_list();
    const int pin_line = line_of("pin");
    // A value long enough that the host refuses to write it.
    const std::string too_long(1104, 'd');
    // Set only when the script reaches the check after the first OK, which proves that OK left the
    // dialog open.
    bool still_open = false;
    qx::scripted_user()
        .choose("LIST_0", pin_line)
        .set_text("STR_3", too_long)
        .press_ok()
        .check([&](const qx::DialogView&) { still_open = true; })
        .set_text("STR_3", "NAK80")
        .press_ok();
    KQ_BOM_entry();
    EXPECT_TRUE(still_open);
    EXPECT_TRUE(qx::transcript_has_text("Cannot save MATERIAL of pin"));
    // The second OK writes the shorter value, so the refused edit leaves no trace on the part.
    EXPECT_EQ(attribute(pin, "MATERIAL"), "NAK80");
}

// More key fields than the key-field dialog has fields: the values typed reach their attributes,
// the keys beyond the dialog's fields get nothing, and nothing reads past the values collected.
class LegacyRecordEditorKeys : public LegacyRecordEditor, public testing::WithParamInterface<int> {};

// MATERIAL and COMPONENT are keys, and fields KEY2 up to KEY`keys` are defined at positions 3 + k,
// giving 16 or 20 keys in all.
TEST_P(LegacyRecordEditorKeys, AddingWithManyKeyFields) {
    const int keys = GetParam();
    {
        make_list(QX_PLIST_FIELD_KEY);
        ASSERT_EQ(QX_PLIST_define_field(plist, 2, "COMPONENT", "", "$COMPONENT_NAME", nullptr,
                                        QX_PLIST_FIELD_KEY, 0, 0),
                  0);
        for (int k = 2; k <= keys; ++k) {
            const std::string name = "KEY" + std::to_string(k);
            ASSERT_EQ(QX_PLIST_define_field(plist, 3 + k, name.c_str(), "", name.c_str(), nullptr,
                                            QX_PLIST_FIELD_KEY, 0, 0),
                      0);
        }
        // Hides the plate, so picking it asks whether to add it; answer 1 adds it and opens the
        // key-field dialog through BLO_3 button 3.
        QX_ATTR_assign_string(plate, "PLIST_IGNORE_MEMBER", "1");
        qx::scripted_user()
            .pick_occurrences({"PLATE"})
            .answer_question(1)
            .activate("BLO_3", 3)
            .set_text("STR_0", "S50C")
            .set_text("STR_13", "K14")
            .press_ok()
            .press_cancel();
        KQ_BOM_entry();
        EXPECT_EQ(attribute(plate, "MATERIAL"), "S50C");
        // STR_13 carries K14 into KEY14, while KEY15, which has no field in the dialog, is left
        // unset.
        EXPECT_EQ(attribute(plate, "KEY14"), "K14");
        EXPECT_EQ(attribute(plate, "KEY15"), "<none>");
        // Adding the component removes the hiding attribute.
        EXPECT_EQ(attribute(plate, "PLIST_IGNORE_MEMBER"), "<none>");
    }
}

// Each count is more than the dialog's key fields.
INSTANTIATE_TEST_SUITE_P(Keys, LegacyRecordEditorKeys, testing::Values(16, 20));

// Fields 5 to 30 and the first four make 30 columns, of which only 26 have edit fields.
TEST_F(LegacyRecordEditor, ThirtyColumnsWarnAndStayInTheList) {
    make_list();
    for (int i = 5; i <= 30; ++i) {
        const std::string name = "A" + std::to_string(i);
        ASSERT_EQ(QX_PLIST_define_field(plist, i, name.c_str(), "", name.c_str(), nullptr, 0, 0, 0), 0);
    }
    qx::scripted_user()
        .check([&](const qx::DialogView& d) {
            // STR_0 to STR_25 are the 26 editable fields, so STR_25 is labelled A26, the
            // twenty-sixth column.
            EXPECT_TRUE(d.visible("STR_25"));
            EXPECT_EQ(d.label("STR_25"), "A26");
            const std::string header = d.entries("LIST_0").front();
            // 30 columns joined by 29 separators, and the header line is kept within 132
            // characters.
            EXPECT_EQ(std::count(header.begin(), header.end(), '|'), 29);
            EXPECT_LE(header.size(), 132u);
        })
        .press_cancel();
    KQ_BOM_entry();
    EXPECT_TRUE(qx::transcript_has_text(
        "The columns of the part list are more than 26. Some fields can not be edited."));
}

// Picking a shown component selects its row; picking a hidden one asks, then offers to add it
// through the key-field dialog.
TEST_F(LegacyRecordEditor, PickedComponentsFindTheirRowsOrAreAdded) {
    make_list(QX_PLIST_FIELD_KEY);
    ASSERT_EQ(QX_PLIST_define_field(plist, 2, "COMPONENT", "", "$COMPONENT_NAME", nullptr, QX_PLIST_FIELD_KEY,
                                    0, 0),
              0);
    QX_ATTR_assign_string(plate, "PLIST_IGNORE_MEMBER", "1");
    // Found through the component name because COMPONENT reads $COMPONENT_NAME, which is shown
    // here as PIN_2.
    const int pin2_line = line_of("PIN_2", true);
    ASSERT_GT(pin2_line, 0);
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& d) {
            // The hiding attribute puts the plate in the hidden list and keeps it out of the
            // records.
            EXPECT_EQ(d.entries("MULTI_LIST_21"), std::vector<std::string>{"plate"});
            EXPECT_FALSE(lists(d, "PLATE"));
        })
        .pick_occurrences({"PIN_2"})
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.selected("LIST_0"), std::vector<int>{pin2_line});
            EXPECT_EQ(d.text("STR_1"), "PIN_2");
        })
        .pick_occurrences({"PLATE"})
        .answer_question(1)
        .check([&](const qx::DialogView& d) {
            // With the hidden plate picked, no record is chosen, so the selection falls back to
            // the header line.
            EXPECT_EQ(d.selected("LIST_0"), std::vector<int>{0});
            EXPECT_TRUE(d.sensitive("BLO_3", 3));
        })
        .activate("BLO_3", 3)
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.label("STR_0"), "MATERIAL");
            // MATERIAL is the only field asked for; STR_1 stays hidden.
            EXPECT_FALSE(d.visible("STR_1"));
        })
        .press_ok() // nothing typed: the key-field dialog stays
        .set_text("STR_0", "S50C")
        .press_ok()
        .check([&](const qx::DialogView& d) {
            EXPECT_TRUE(lists(d, "PLATE"));
            EXPECT_TRUE(d.entries("MULTI_LIST_21").empty());
            EXPECT_FALSE(d.sensitive("BLO_3", 3));
        })
        .press_cancel();
    KQ_BOM_entry();
    // The empty OK drew exactly one warning, and the dialog stayed open for the value typed next.
    EXPECT_EQ(count_entries(qx::TranscriptKind::MessageBox, "Input at least one value"), 1);
    EXPECT_EQ(attribute(plate, "MATERIAL"), "S50C");
    EXPECT_EQ(attribute(plate, "PLIST_IGNORE_MEMBER"), "<none>");
}

// Hiding moves the part to the hidden list and clears the edit fields; SHOW_COMP moves it back.
TEST_F(LegacyRecordEditor, HiddenPartsLeaveTheListAndComeBack) {
    make_list();
    const int pin_line = line_of("pin");
    qx::scripted_user()
        .choose("LIST_0", pin_line)
        .activate("BLO_3", 2)
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.entries("MULTI_LIST_21"), std::vector<std::string>{"pin"});
            EXPECT_FALSE(lists(d, "pin"));
            EXPECT_EQ(d.text("STR_1"), "");
        })
        .select_entries("MULTI_LIST_21", {0})
        .activate("SHOW_COMP")
        .check([&](const qx::DialogView& d) {
            EXPECT_TRUE(d.entries("MULTI_LIST_21").empty());
            EXPECT_TRUE(lists(d, "pin"));
        })
        .press_ok();
    KQ_BOM_entry();
    // Shown again before OK, so no hiding attribute remains on the part.
    EXPECT_EQ(attribute(pin, "PLIST_IGNORE_MEMBER"), "<none>");
}

// A 10.2 X 20 X 30 block is proposed as "11 X 20 X 30": the 10.2 side is rounded up to 11.
TEST_F(LegacyRecordEditor, StockSizeAddsItsColumn) {
    make_list();
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    const char* lengths[3] = {"10.2", "20", "30"};
    const double corner[3] = {0, 0, 0};
    tag_t feature = 0;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    const int plate_line = line_of("plate");
    auto& user = qx::scripted_user();
    user.choose("LIST_0", plate_line)
        .activate("BLO_3", 0)
        .answer_question(1)
        .check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_0"), "11 X 20 X 30"); })
        .press_ok()
        .check([&](const qx::DialogView& d) {
            EXPECT_EQ(d.label("STR_4"), "STOCK SIZE");
            EXPECT_TRUE(d.visible("STR_4"));
            EXPECT_EQ(d.text("STR_4"), "11 X 20 X 30");
            EXPECT_TRUE(lists(d, "11 X 20 X 30"));
            EXPECT_EQ(attribute(plate, "KQ_STOCK_SIZE"), "11 X 20 X 30");
            // Set right after the stock-size dialog's OK, unlike field edits, which wait for
            // Apply.
            EXPECT_EQ(attribute(plate, "KQ_STOCK_SIZE_RADIO"), "0  1  0");
        })
        // A typed size must suit the stored stock type; an empty one removes both attributes,
        // on Apply like every other edit.
        .set_text("STR_4", "12 X 20")
        .check([&](const qx::DialogView& d) { EXPECT_EQ(d.text("STR_4"), "11 X 20 X 30"); })
        .set_text("STR_4", "")
        .check([&](const qx::DialogView&) { EXPECT_EQ(attribute(plate, "KQ_STOCK_SIZE"), "11 X 20 X 30"); })
        .press_apply()
        .press_cancel();
    KQ_BOM_entry();
    EXPECT_EQ(count_entries(qx::TranscriptKind::MessageBox, "String is invalid, please input a correct one"),
              1);
    // The empty size typed after the refused "12 X 20" removes both attributes on Apply.
    EXPECT_EQ(attribute(plate, "KQ_STOCK_SIZE"), "<none>");
    EXPECT_EQ(attribute(plate, "KQ_STOCK_SIZE_RADIO"), "<none>");
    int fields = 0;
    ASSERT_EQ(QX_KQ_ask_field_count_of_plist(plist, &fields), 0);
    // The four fields plus the STOCK SIZE column, which stays even after its values are removed.
    EXPECT_EQ(fields, 5);
    // The stock-size dialog ends with the top displayed again.
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

// Each application code is tried without a usable top; every case gives its own message, except
// code 3, which shows nothing.
TEST_F(LegacyRecordEditor, EntryNeedsAProjectTopWithAPartsList) {
    struct Case {
        int application;
        bool top_title;
        const char* message;
    };
    const std::vector<Case> cases = {
        {1, false, "Cannot find mold assembly top node\nor no part list found in display part"},
        {1, true, "No part list found in display part"},
        {2, false, "Cannot set to Progressive Die assembly top part"},
        {4, false, "Cannot set to Electrode assembly top part\nor no part list found in display part"},
        {3, false, nullptr},
    };
    build_project();
    const tag_t project = make("project.prt");
    for (const Case& c : cases) {
        QX_APP_set_application_code(c.application);
        QX_ATTR_delete(project, QX_ATTR_string, "ZB_TOP");
        // Only one case marks the project part as a top; none marks the displayed top part.
        if (c.top_title) QX_ATTR_assign_string(project, "ZB_TOP", "1");
        QX_ATTR_delete(top, QX_ATTR_string, "ZB_TOP");
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        qx::clear_transcript();
        KQ_BOM_entry();
        if (c.message != nullptr) {
            EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox, c.message)) << c.application;
        } else {
            EXPECT_TRUE(qx::transcript().empty()) << c.application;
        }
        // In no case does the entry reach the record editor.
        EXPECT_FALSE(qx::transcript_has(qx::TranscriptKind::DialogShown, "kq_bom_record_edit.dlg"));
        // Every session the entry opened has been closed again.
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    }
}

// Button 4 does nothing on a header line; on the pin's record it lists that row's parts in a
// dialog of their own.
TEST_F(LegacyRecordEditor, ShowComponentsListsTheRowsParts) {
    make_list();
    const int pin_line = line_of("pin");
    qx::scripted_user()
        .activate("BLO_3", 4) // a header line: nothing
        .choose("LIST_0", pin_line)
        .activate("BLO_3", 4)
        .check(
            [&](const qx::DialogView& d) { EXPECT_EQ(d.entries("LIST"), std::vector<std::string>{"pin"}); })
        .press_cancel()
        .press_cancel();
    KQ_BOM_entry();
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::DialogShown, "kq_bom_component_list.dlg"));
}

// Every string starts empty; freeing sets the pointer to null, and freeing a null pointer again
// still returns 0.
TEST(LegacyStringArrays, MadeEmptyAndFreedToNull) {
    char** list = nullptr;
    ASSERT_EQ(zb_malloc_string_2(&list, 3), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[2], "");
    // snprintf never writes more than ZB_STRING_ARRAY_SIZE bytes, so this checks that each string
    // really has that much room.
    std::snprintf(list[2], ZB_STRING_ARRAY_SIZE, "%s", std::string(264, 'x').c_str());
    EXPECT_EQ(zb_free_string_2(&list, 3), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(zb_free_string_2(&list, 3), 0);
    char*** table = nullptr;
    ASSERT_EQ(zb_malloc_string_3(&table, 2, 4), 0);
    EXPECT_STREQ(table[1][3], "");
    EXPECT_EQ(zb_free_string_3(&table, 2, 4), 0);
    EXPECT_EQ(table, nullptr);
}

// Memory that runs out part way through the strings: the call fails, the pointer is null and every
// block it had already taken is given back. A child process with its address space capped a little
// above what it uses: the array of pointers fits, its hundreds of megabytes of strings do not.
TEST(LegacyStringArrays, MemoryRunningOutIsAFailureThatKeepsNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator reserves more address space than any cap allows";
#else
    // The cap is applied in a child process, so the test process itself is never limited.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first field of statm is the total program size in pages; exit code 10 means it could
        // not be read.
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        if (pages <= 0) _exit(10);
        // Current size in bytes plus 64 MiB: room for the array of pointers but not for all of its
        // strings.
        const rlim_t cap =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
        const rlimit limit{cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
        // Heap bytes in use, counting mmap blocks, because large blocks bypass the ordinary heap.
        auto in_use = [] {
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd;
        };
        const size_t before = in_use();
        // Set to a non-null value so that the check below proves the failing call wrote null.
        char** list = reinterpret_cast<char**>(1);
        if (zb_malloc_string_2(&list, 1000000) != -1) _exit(1);
        if (list != nullptr) _exit(2);
        // A 4096-byte slack allows for the allocator's own bookkeeping.
        if (in_use() > before + 4096) _exit(3);
        char*** table = reinterpret_cast<char***>(1);
        // 4 by 300000 strings also runs out part way through.
        if (zb_malloc_string_3(&table, 4, 300000) != -1) _exit(4);
        if (table != nullptr) _exit(5);
        if (in_use() > before + 4096) _exit(6);
        // What was given back serves the next call.
        if (zb_malloc_string_2(&list, 1000) != 0 || list == nullptr) _exit(7);
        zb_free_string_2(&list, 1000);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit codes 10 and 11 mean the cap could not be set up.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1/4 answered success, 2/5 left a pointer, 3/6 kept memory";
#endif
}

} // namespace
