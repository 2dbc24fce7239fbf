// Catalog workbooks made by hand, in both workbook formats, behind the shipped ejector pin: what a
// keeper can make in a spreadsheet program reads as the spreadsheet shows it, or the part is
// refused by name and OK adds nothing; the part placed has the sizes chosen.
#include "std_add_road_fixture.h"

#include "support/temp_dir.h"
#include "support/workbook_fixture.h"

#include "core/std_data_layer_internal.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzshare/dialog_items.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ortz::test::Table;

enum class HandFormat { xlsx, biff };

// The shipped pin's sheet with its PARAMETERS rows as given (field names first).
Table hand_pin_sheet(const Table& parameters) {
    Table rows{{"COMMENT", "Straight ejector pin"}, {"PARAMETERS"}};
    rows.insert(rows.end(), parameters.begin(), parameters.end());
    for (const auto& r : Table{{"END"},
                               {"EXPRESSIONS"},
                               {"CATALOG_LENGTH", "<CATALOG_LENGTH>"},
                               {"PIN_LENGTH", "<CATALOG_LENGTH>"},
                               {"PIN_DIA", "<D>"},
                               {"HEAD_DIA", "<HEAD_D>"},
                               {"HEAD_THK", "<HEAD_H>"},
                               {"ATTRIBUTES"},
                               {"CATALOG", "EJ-<D>x<CATALOG_LENGTH>"},
                               {"KQ_COMPONENT_NAME", "EJECTOR_PIN"}})
        rows.push_back(r);
    return rows;
}

using ortz::test::BiffRecord;
using Records = std::vector<BiffRecord>;

uint16_t get16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t get32(const std::string& b, size_t at) {
    return uint32_t(get16(b, at)) | uint32_t(get16(b, at + 2)) << 16;
}
void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The cell record of (row, col) among the records.
BiffRecord& cell_record(Records& records, uint16_t row, uint16_t col) {
    for (BiffRecord& r : records)
        if ((r.type == 0x00FD || r.type == 0x0203 || r.type == 0x0006 || r.type == 0x0205) &&
            r.data.size() >= 4 && get16(r.data, 0) == row && get16(r.data, 2) == col)
            return r;
    throw std::runtime_error("no cell record at " + std::to_string(row) + "," + std::to_string(col));
}

// The cell's text record as a sheet program writes a cell partly bold: an RSTRING record, its
// 8-bit characters followed by two formatting runs (the first characters in font 1, the rest in
// font 0).
void make_rich(Records& records, uint16_t row, uint16_t col, const std::string& latin1) {
    BiffRecord& r = cell_record(records, row, col);
    std::string d = r.data.substr(0, 6);
    d += char(latin1.size() & 0xFF);
    d += char(latin1.size() >> 8);
    d += char(0);
    d += latin1;
    d += std::string("\x02\x00", 2);
    d += std::string("\x00\x00\x01\x00", 4);
    d += std::string(1, char(latin1.size() / 2)) + std::string("\x00\x00\x00", 3);
    r = {0x00D6, d};
}

// The compound document's allocation table entry of sector `s`, and the places a test damages.
size_t fat_entry(const std::string& file, uint32_t s) {
    return (size_t(get32(file, 0x4C)) + 1) * 512 + 4 * size_t(s);
}
uint32_t directory_sector(const std::string& file) {
    return get32(file, 0x30);
}
size_t workbook_entry(const std::string& file) {
    return (size_t(directory_sector(file)) + 1) * 512 + 128;
}

class StdHandCatalog : public StdAddRoadFixture, public ::testing::WithParamInterface<HandFormat> {
protected:
    void SetUp() override {
        StdAddRoadFixture::SetUp();
        ortz::test::copy_tree(ortz::test::binary_path("/data/cavora"), dir / "cavora");
        qx::set_environment_variable("CAVORA_DIR", (dir / "cavora").string().c_str());
    }
    fs::path sheet_file() const { return dir / "cavora/standard/metric/ejector/ejector_pin.xls"; }
    void write_sheet(const Table& rows, const std::string& sheet = "EJECTOR_PIN") {
        if (GetParam() == HandFormat::xlsx)
            ortz::test::write_workbook(sheet_file(), sheet, rows);
        else
            ortz::test::write_legacy_workbook(sheet_file(), {{sheet, rows}});
    }
    void choose_part() {
        auto& user = qx::scripted_user();
        user.choose_text("CAT", "ORTZ_EJECTOR");
        user.choose_text("CLASS", "Straight Pins");
        user.choose_text("PARTLIST", "Ejector Pin");
    }
    // The part chosen is refused: said with `words`, the dimension list empty, OK keeps the
    // dialog and adds nothing.
    void expect_refused(const std::vector<std::string>& words) {
        choose_part();
        auto& user = qx::scripted_user();
        user.choose_text("POSITION", "WCS");
        user.check([](const qx::DialogView& v) { EXPECT_TRUE(v.entries("LIST_DIM").empty()); });
        user.press_ok();
        user.press_apply();
        user.press_cancel();
        ASSERT_EQ(kq_anycatalog(), 0);
        EXPECT_TRUE(components().empty());
        int told = 0;
        for (const qx::TranscriptEntry& e : qx::transcript()) {
            bool all = e.text.find("cannot be used") != std::string::npos;
            for (const std::string& w : words)
                all = all && e.text.find(w) != std::string::npos;
            told += all;
        }
        // Once on the choice, once on OK, once on Apply.
        EXPECT_GE(told, 3) << qx::transcript_text();
    }
    tag_t placed() {
        auto added = components();
        EXPECT_EQ(added.size(), 1u) << qx::transcript_text();
        return added.empty() ? NULL_TAG : QX_ASSEM_ask_child_of_instance(added[0]);
    }
};

INSTANTIATE_TEST_SUITE_P(Formats, StdHandCatalog, ::testing::Values(HandFormat::xlsx, HandFormat::biff),
                         [](const auto& info) { return info.param == HandFormat::xlsx ? "xlsx" : "biff"; });

// Blank rows before the field names and among the records (a keeper's spacing, or padded with
// blanks) are read past.
TEST_P(StdHandCatalog, RecordsAfterABlankRowAreOffered) {
    write_sheet(hand_pin_sheet({{},
                                {"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"},
                                {"3", "100,150", "6", "3"},
                                {},
                                {"4", "100,150", "8", "4"},
                                {" ", " ", " "},
                                {"5", "150,200", "10", "4"}}));
    choose_part();
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.entries("OPT_0"), (std::vector<std::string>{"3", "4", "5"}));
    });
    user.choose_text("OPT_0", "5");
    user.choose_text("POSITION", "WCS");
    user.press_ok();
    ASSERT_EQ(kq_anycatalog(), 0);
    tag_t part = placed();
    EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 5);
    EXPECT_DOUBLE_EQ(expression(part, "HEAD_DIA"), 10);
    EXPECT_DOUBLE_EQ(expression(part, "PIN_LENGTH"), 150);
}

// A length typed between a range's steps is warned of as a list's value outside the list is, and
// placed as typed; one on the step is placed without a word.
TEST_P(StdHandCatalog, ATypedLengthOffTheRangesStepIsToldOf) {
    write_sheet(
        hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "100~150~200+10", "6", "3"}}));
    for (const auto& [typed, told] : {std::pair<const char*, bool>{"155", true}, {"170", false}}) {
        SCOPED_TRACE(typed);
        qx::clear_transcript();
        choose_part();
        auto& user = qx::scripted_user();
        std::string row;
        user.check([&](const qx::DialogView& v) {
            for (const std::string& r : v.entries("LIST_DIM"))
                if (r.rfind("CATALOG_LENGTH = ", 0) == 0) row = r;
            ASSERT_FALSE(row.empty()) << ::testing::PrintToString(v.entries("LIST_DIM"));
            ORTZSHARE_UI_select_item_text(v.id(), "LIST_DIM", row.c_str(), 0);
        });
        user.set_text("DIM_CHANGE", typed);
        user.choose_text("POSITION", "WCS");
        user.press_ok();
        ASSERT_EQ(kq_anycatalog(), 0);
        EXPECT_EQ(qx::transcript_has_text(std::string("CATALOG_LENGTH = ") + typed +
                                          " is not a catalog size of this part (100 to 200 in steps of 10)"),
                  told)
            << qx::transcript_text();
        auto added = components();
        ASSERT_FALSE(added.empty());
        EXPECT_DOUBLE_EQ(expression(QX_ASSEM_ask_child_of_instance(added.back()), "PIN_LENGTH"),
                         std::atof(typed));
    }
}

// Another instance of the part placed keeps its sizes: every size chosen that it does not have is
// named, those the data sheet hands to expressions of other names too.
TEST_P(StdHandCatalog, AnotherInstanceNamesEverySizeItDoesNotTake) {
    write_sheet(hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"},
                                {"3", "100,150,200", "6", "3"},
                                {"4", "100,150,200", "8", "3"}}));
    choose_part();
    auto& user = qx::scripted_user();
    user.choose_text("OPT_0", "3");
    user.choose_text("OPT_1", "150");
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    user.choose("STD_OPT", 0); // another instance of it
    user.choose_text("OPT_0", "4");
    user.choose_text("OPT_1", "200");
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    auto added = components();
    ASSERT_EQ(added.size(), 2u) << qx::transcript_text();
    tag_t part = QX_ASSEM_ask_child_of_instance(added[0]);
    EXPECT_EQ(QX_ASSEM_ask_child_of_instance(added[1]), part);
    EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 3);
    EXPECT_DOUBLE_EQ(expression(part, "HEAD_DIA"), 6);
    // HEAD_H is 3 in both records: not named.
    EXPECT_TRUE(qx::transcript_has_text(
        "is added as another instance with its own sizes (D 3, not 4; CATALOG_LENGTH 150, not 200; HEAD_D 6, "
        "not 8); switch on New Component to place the sizes chosen"))
        << qx::transcript_text();
}

// The same length typed into the range's scale is snapped to the next step up from the size shown,
// and the designer told which size is taken.
TEST_P(StdHandCatalog, ALengthTypedIntoTheScaleOffItsStepIsSnappedAndTold) {
    write_sheet(
        hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "100~150~200+10", "6", "3"}}));
    choose_part();
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) { EXPECT_EQ(v.label("SCALEL_0"), "CATALOG_LENGTH"); });
    user.set_value("SCALE_0", 155.0);
    user.choose_text("POSITION", "WCS");
    user.press_ok();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_TRUE(qx::transcript_has_text(
        "CATALOG_LENGTH = 155 is not a catalog size of this part (100 to 200 in steps of 10): 160 is taken"))
        << qx::transcript_text();
    EXPECT_DOUBLE_EQ(expression(placed(), "PIN_LENGTH"), 160);
}

// What a head height merged down two records leaves in the second: that record is refused at OK
// by its cell, the dialog stays, and the other record is placed.
TEST_P(StdHandCatalog, ARecordWithAnEmptySizeIsRefusedByItsCell) {
    write_sheet(hand_pin_sheet(
        {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "100", "6", "3"}, {"4", "100", "8", ""}}));
    choose_part();
    auto& user = qx::scripted_user();
    user.choose_text("OPT_0", "4");
    user.choose_text("POSITION", "WCS");
    user.press_ok();
    user.check([&](const qx::DialogView&) { EXPECT_TRUE(components().empty()); });
    user.choose_text("OPT_0", "3");
    user.press_ok();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_TRUE(
        qx::transcript_has_text("The part is not added: cell D5 of the sheet \"EJECTOR_PIN\" is empty, but "
                                "HEAD_THK = <HEAD_H> takes its HEAD_H."))
        << qx::transcript_text();
    EXPECT_DOUBLE_EQ(expression(placed(), "HEAD_THK"), 3);
}

struct HandRefusal {
    const char* name;
    Table parameters;
    std::vector<std::string> words;
};

TEST_P(StdHandCatalog, ASheetThatDoesNotReadAsShownIsRefusedByName) {
    const HandRefusal cases[] = {
        {"repeated column",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H", "", "HEAD_D"},
          {"3", "100,150", "6", "3", "", "7"},
          {"4", "100,150", "8", "4", "", "9"}},
         {"sheet \"EJECTOR_PIN\"", "column HEAD_D twice", "columns C and F of row 3"}},
        // What a merged first cell leaves: a row of values without its diameter.
        {"record without its first cell",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "100", "6", "3"}, {"", "150", "6", "3"}},
         {"row 5 of the sheet \"EJECTOR_PIN\"", "holds values but no D"}},
        {"field names without records", {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}}, {"holds no records"}},
    };
    for (const HandRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        qx::clear_transcript();
        write_sheet(hand_pin_sheet(c.parameters));
        expect_refused(c.words);
    }
}

TEST_P(StdHandCatalog, AWorkbookThatCannotBeReadIsRefusedByName) {
    const Table good = hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "100", "6", "3"}});
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> words;
    } cases[] = {
        {"truncated workbook",
         [&] {
             write_sheet(good);
             fs::resize_file(sheet_file(), fs::file_size(sheet_file()) / 2);
         },
         {"ejector_pin.xls is not a workbook, or a damaged or truncated one"}},
        // One record's length cut (the legacy form: the EXPRESSIONS keyword's text record, 10 bytes
        // stated as 4), one byte of the sheet changed (the other form, whose parts carry checksums):
        // refused, never read with the records out of step.
        {"a record cut short",
         [&] {
             if (GetParam() == HandFormat::biff) {
                 auto records = ortz::test::legacy_workbook_records({{"EJECTOR_PIN", good}});
                 cell_record(records, 5, 0).stated_length = 4;
                 std::ofstream(sheet_file(), std::ios::binary | std::ios::trunc)
                     << ortz::test::legacy_workbook_from_records(records);
             } else {
                 write_sheet(good);
                 std::string bytes = ortz::test::read_file(sheet_file());
                 const size_t at = bytes.find("xl/worksheets/sheet1.xml") + 40;
                 bytes[at] = char(bytes[at] ^ 0x55);
                 std::ofstream(sheet_file(), std::ios::binary | std::ios::trunc) << bytes;
             }
         },
         {"ejector_pin.xls is not a workbook, or a damaged or truncated one"}},
        {"text file named .xls",
         [&] { std::ofstream(sheet_file(), std::ios::trunc) << "PARAMETERS\nD\tCATALOG_LENGTH\n3\t100\n"; },
         {"ejector_pin.xls is not a workbook"}},
        {"wrong sheet name", [&] { write_sheet(good, "EJECTOR PIN"); }, {"has no sheet \"EJECTOR_PIN\""}},
        {"empty sheet", [&] { write_sheet({}); }, {"the sheet \"EJECTOR_PIN\" is empty"}},
        {"missing workbook", [&] { fs::remove(sheet_file()); }, {"does not exist or cannot be read"}},
        // Either form reads its sheet list alike; the legacy writer of the tests takes the repeat.
        {"two sheets of one name",
         [&] {
             ortz::test::write_legacy_workbook(sheet_file(), {{"EJECTOR_PIN", good}, {"ejector_pin", good}});
         },
         {"ejector_pin.xls holds two sheets named \"EJECTOR_PIN\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::clear_transcript();
        c.make();
        expect_refused(c.words);
    }
}

// A sheet refused on the part's choice is told once for that choice, whichever of the dialog's
// steps reads it.
TEST_P(StdHandCatalog, ARefusedSheetIsToldOnceForItsChoice) {
    write_sheet(
        hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "", "HEAD_H"}, {"4", "100", "8", "5", "3"}}));
    choose_part();
    auto& user = qx::scripted_user();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    int told = 0;
    for (const qx::TranscriptEntry& e : qx::transcript())
        told += e.text.find("holds values (row 4) but no field name in row 3") != std::string::npos;
    EXPECT_EQ(told, 1) << qx::transcript_text();
}

// A formula without its result, an error value and a workbook of an older binary form are each told
// once on the part's choice, the last with what to do.
TEST_P(StdHandCatalog, EachRefusalIsToldOnceOnTheChoice) {
    const Table good = hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "100", "6", "3"}});
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* words;
    } cases[] = {
        {"formula without its result",
         [&] {
             ortz::test::write_workbook_with_formulas(
                 sheet_file(), "EJECTOR_PIN",
                 hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "=B5*2", "6", "3"}}),
                 false);
         },
         "without its result"},
        {"error value",
         [&] {
             ortz::test::write_hand_legacy_workbook(
                 sheet_file(), {{"EJECTOR_PIN", hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"},
                                                                {"3", "#DIV/0!", "6", "3"}})}});
         },
         "holds the error value #DIV/0!"},
        {"older binary form",
         [&] {
             fs::remove(sheet_file());
             fs::copy_file(ortz::test::source_dir() / "tests/share/data/sheet_program_older_form.xls",
                           sheet_file());
         },
         "ejector_pin.xls is a workbook of a binary form older than the 97-2003 form read here; open it in a "
         "spreadsheet program and save it again under the same name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_sheet(good);
        c.make();
        qx::clear_transcript();
        choose_part();
        auto& user = qx::scripted_user();
        user.press_cancel();
        ASSERT_EQ(kq_anycatalog(), 0);
        int told = 0;
        for (const qx::TranscriptEntry& e : qx::transcript())
            told += e.text.find(c.words) != std::string::npos;
        EXPECT_EQ(told, 1) << qx::transcript_text();
    }
}

// A part that cannot be read after one that could: the dimension list no longer shows the first
// part's sizes, and the next good part is added again.
TEST_P(StdHandCatalog, TheNextPartChosenIsAddedAgain) {
    write_sheet(hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_D"}, {"3", "100", "6", "7"}}));
    auto& user = qx::scripted_user();
    user.choose_text("CAT", "ORTZ_EJECTOR");
    user.choose_text("CLASS", "Shoulder Pins");
    user.choose_text("PARTLIST", "Shoulder Ejector Pin");
    user.check([](const qx::DialogView& v) { EXPECT_FALSE(v.entries("LIST_DIM").empty()); });
    user.choose_text("CLASS", "Straight Pins");
    user.choose_text("PARTLIST", "Ejector Pin");
    user.check([](const qx::DialogView& v) { EXPECT_TRUE(v.entries("LIST_DIM").empty()); });
    user.choose_text("CLASS", "Shoulder Pins");
    user.choose_text("PARTLIST", "Shoulder Ejector Pin");
    user.choose_text("POSITION", "WCS");
    user.press_ok();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_DOUBLE_EQ(expression(placed(), "PIN_DIA"), 2);
}

// Cells as a keeper stores them, read alike from both forms: numbers as stored whatever format
// shows them (dates and times too), formulas by their stored result, field names and values
// without their outer blanks; error values and values under no field name refused by their cell
// or column. The legacy form's rows are written record by record as sheet programs write them:
// text cells partly bold, long strings over CONTINUE records (switching to 16-bit characters in
// one), a sheet name outside the Basic Multilingual Plane; and damaged as files are damaged: a
// record cut short, the last sector missing, looping chains, a stream declared larger than the
// file. Each damaged file is refused whole, never read with cells missing or made up.
TEST_P(StdHandCatalog, HandMadeCellsReadAsStoredOrAreRefusedByCell) {
    const std::string latin1_9000(9000, '\xE9'); // "é" 9,000 times, 8-bit in the legacy form
    std::string latin1_utf8;
    for (int i = 0; i < 9000; ++i)
        latin1_utf8 += "\xC3\xA9";
    const std::string switching = std::string(8300, 'e') + "\xCE\xA9\xCF\x89"; // then "Ωω"
    const char* const damaged = "ejector_pin.xls is not a workbook, or a damaged or truncated one";
    struct Case {
        const char* name;
        Table parameters;
        const char* condition;
        std::vector<std::pair<const char*, const char*>> values; // field, value of the record found
        const char* refusal;                                     // "" when the sheet reads
        std::function<void(Records&)> records = {};              // the legacy form's records
        std::function<void(std::string&)> damage = {};           // the legacy file damaged
        std::string sheet = "EJECTOR_PIN";
        std::function<void(const sheet_table&)> more = {};
    } cases[] = {
        {"number formats",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"2.5|0", "1250|#,##0", "6.35|0.0", "3|0.00"}},
         "D==2.5",
         {{"CATALOG_LENGTH", "1250"}, {"HEAD_D", "6.35"}, {"HEAD_H", "3"}},
         ""},
        {"formulas with stored results",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "=50*3|150", "=A4*2|8", "=\"x\"|x"}},
         "D==4",
         {{"CATALOG_LENGTH", "150"}, {"HEAD_D", "8"}, {"HEAD_H", "x"}},
         ""},
        {"blanks around names and values",
         {{"D ", " CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "100", "6", "3"}, {"4 ", "100", "8", "4"}},
         "D==4",
         {{"HEAD_D", "8"}},
         ""},
        {"error value",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "#DIV/0!", "3"}},
         "",
         {},
         "cell C4 of the sheet \"EJECTOR_PIN\" holds the error value #DIV/0!"},
        {"null error",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "8", "#NULL!"}},
         "",
         {},
         "cell D4 of the sheet \"EJECTOR_PIN\" holds the error value #NULL!"},
        {"a header merged away",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "", "HEAD_H"}, {"4", "100", "8", "5", "3"}},
         "",
         {},
         "column D of the sheet \"EJECTOR_PIN\" holds values (row 4) but no field name in row 3"},
        {"dates and times",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"},
          {"4", "45306|yyyy-mm-dd", "12.5|yyyy-mm-dd", "0.25|hh:mm:ss"}},
         "D==4",
         {{"CATALOG_LENGTH", "45306"}, {"HEAD_D", "12.5"}, {"HEAD_H", "0.25"}},
         ""},
        {"text partly bold, a field name too",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H", "MATERIAL"}, {"4", "100", "8", "3", "SKD61"}},
         "D==4",
         {{"MATERIAL", "SKD61"}, {"HEAD_H", "3"}},
         "",
         [](Records& r) {
             make_rich(r, 3, 4, "SKD61");
             make_rich(r, 2, 4, "MATERIAL");
         }},
        {"9,000 Latin-1 characters",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H", "NOTE"}, {"4", "100", "8", "3", latin1_utf8}},
         "D==4",
         {{"HEAD_D", "8"}},
         "",
         {},
         {},
         "EJECTOR_PIN",
         [&](const sheet_table& t) { EXPECT_EQ(t.rows[3][4], latin1_utf8); }},
        {"a string switching to 16-bit characters in its CONTINUE record",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H", "NOTE"}, {"4", "100", "8", "3", switching}},
         "D==4",
         {{"HEAD_D", "8"}},
         "",
         {},
         {},
         "EJECTOR_PIN",
         [&](const sheet_table& t) { EXPECT_EQ(t.rows[3][4], switching); }},
        {"a sheet name outside the Basic Multilingual Plane",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "=A4*2|8", "#N/A"}},
         "",
         {},
         "cell D4 of the sheet \"PIN \xF0\x9D\x84\x9E\" holds the error value #N/A",
         {},
         {},
         "PIN \xF0\x9D\x84\x9E"},
        {"a formula without its text result",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "=A4*2|x", "3"}},
         "",
         {},
         "cell C4 of the sheet \"EJECTOR_PIN\" holds the formula =A4*2 without its result",
         [](Records& r) {
             BiffRecord& f = cell_record(r, 3, 2);
             // A4*2: a relative reference, the integer 2, the product.
             f.data = f.data.substr(0, 20) + std::string("\x09\x00\x24\x03\x00\x00\xC0\x1E\x02\x00\x05", 11);
             for (size_t i = 0; i + 1 < r.size(); ++i)
                 if (&r[i] == &f) r.erase(r.begin() + long(i) + 1); // its STRING record
         }},
        // A token this reader does not spell (an area of another sheet): the formula is told as
        // one, not as a bare "=".
        {"a formula of a token not spelled here, without its text result",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "=A4*2|x", "3"}},
         "",
         {},
         "cell C4 of the sheet \"EJECTOR_PIN\" holds a formula without its result; open the workbook in a "
         "spreadsheet program and save it there",
         [](Records& r) {
             BiffRecord& f = cell_record(r, 3, 2);
             f.data = f.data.substr(0, 20) +
                      std::string("\x0B\x00\x3B\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00", 13);
             for (size_t i = 0; i + 1 < r.size(); ++i)
                 if (&r[i] == &f) r.erase(r.begin() + long(i) + 1); // its STRING record
         }},
        // Damaged as files are damaged: refused whole.
        {"a cell record cut short",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "8", "3"}},
         "",
         {},
         damaged,
         [](Records& r) { cell_record(r, 5, 0).stated_length = 4; }}, // the EXPRESSIONS keyword
        // Cells outside the dimensions the sheet's writer gave (what a reader that reads the
        // sheet as far as they say would miss).
        {"a dimensions record smaller than the sheet",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "8", "3"}},
         "",
         {},
         damaged,
         [](Records& r) {
             for (BiffRecord& d : r)
                 if (d.type == 0x0200) d.data = std::string("\0\0\0\0\x02\0\0\0\0\0\x01\0\0\0", 14);
         }},
        {"the last sector missing",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "8", "3"}},
         "",
         {},
         damaged,
         {},
         [](std::string& f) { f.resize(f.size() - 512); }},
        {"a sector chain looping on itself",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "8", "3"}},
         "",
         {},
         damaged,
         {},
         [](std::string& f) {
             const uint32_t first = get32(f, workbook_entry(f) + 116);
             put32(f, fat_entry(f, first), first);
         }},
        {"a directory chain looping",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "8", "3"}},
         "",
         {},
         damaged,
         {},
         [](std::string& f) { put32(f, fat_entry(f, directory_sector(f)), directory_sector(f)); }},
        {"a stream declared 4 GB",
         {{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"4", "100", "8", "3"}},
         "",
         {},
         damaged,
         {},
         [](std::string& f) { put32(f, workbook_entry(f) + 120, 0xFFFFFF00); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool legacy = GetParam() == HandFormat::biff;
        if (!legacy && (c.damage || c.refusal == damaged ||
                        std::string(c.name).find("text result") != std::string::npos))
            continue; // shapes of the legacy form alone
        const std::vector<ortz::test::SheetSpec> book{{c.sheet, hand_pin_sheet(c.parameters)}};
        if (!legacy) {
            ortz::test::write_hand_workbook(sheet_file(), book);
        } else {
            Records records = ortz::test::legacy_workbook_records(book);
            if (c.records) c.records(records);
            std::string bytes = ortz::test::legacy_workbook_from_records(records);
            if (c.damage) c.damage(bytes);
            std::ofstream(sheet_file(), std::ios::binary | std::ios::trunc) << bytes;
        }
        sheet_table t{};
        const std::string why =
            ortz::read_part_data_sheet((sheet_file().string() + "::" + c.sheet).c_str(), &t);
        if (*c.refusal != '\0') {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        } else {
            EXPECT_EQ(why, "");
            EXPECT_EQ(sheet_search_record(&t, c.condition, nullptr, nullptr), 1);
            for (const auto& [field, want] : c.values) {
                char value[64] = "";
                EXPECT_EQ(sheet_get_field_value(&t, field, value, sizeof value), 0) << field;
                EXPECT_STREQ(value, want) << field;
            }
            if (c.more) c.more(t);
        }
        sheet_release_memo(&t);
    }
}

// A field name written with a trailing blank is the field its expressions name: the size chosen
// is placed with its own record's sizes.
TEST_P(StdHandCatalog, AFieldNameWithABlankPlacesItsOwnRecord) {
    write_sheet(hand_pin_sheet({{"D ", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"},
                                {"3", "100,150", "6", "3"},
                                {"4 ", "100,150", "8", "4"}}));
    choose_part();
    auto& user = qx::scripted_user();
    user.check([](const qx::DialogView& v) {
        EXPECT_EQ(v.entries("OPT_0"), (std::vector<std::string>{"3", "4"}));
    });
    user.choose_text("OPT_0", "4");
    user.choose_text("POSITION", "WCS");
    user.press_ok();
    ASSERT_EQ(kq_anycatalog(), 0);
    tag_t part = placed();
    EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 4);
    EXPECT_DOUBLE_EQ(expression(part, "HEAD_DIA"), 8);
    EXPECT_DOUBLE_EQ(expression(part, "HEAD_THK"), 4);
}

// A formula the workbook keeps no result of (a library that does not compute saved it) is told
// with its sheet, cell and formula; with its result stored, the result is the size.
TEST(StdHandCatalogFormulas, AFormulaWithoutItsResultIsToldByCell) {
    const Table rows =
        hand_pin_sheet({{"D", "CATALOG_LENGTH", "HEAD_D", "HEAD_H"}, {"3", "100", "=A4*2", "3"}});
    ortz::test::TempDir dir("hand-formulas");
    // Stored, left out, or written empty (<v></v>) as a common scripting library writes it.
    for (const char* form : {"stored", "bare", "empty"}) {
        SCOPED_TRACE(form);
        const bool stored = std::string(form) == "stored";
        const fs::path file = dir.path() / (std::string(form) + ".xls");
        if (std::string(form) == "empty")
            ortz::test::write_workbook_with_empty_formula_results(file, "EJECTOR_PIN", rows);
        else
            ortz::test::write_workbook_with_formulas(file, "EJECTOR_PIN", rows, stored);
        sheet_table t{};
        std::string why = ortz::read_part_data_sheet((file.string() + "::EJECTOR_PIN").c_str(), &t);
        if (stored) {
            EXPECT_EQ(why, "");
            ASSERT_EQ(sheet_search_record(&t, "D==3", nullptr, nullptr), 1);
            char value[64] = "";
            EXPECT_EQ(sheet_get_field_value(&t, "HEAD_D", value, sizeof value), 0);
            EXPECT_STREQ(value, "0"); // the result the writer stored
        } else {
            EXPECT_NE(
                why.find("cell C4 of the sheet \"EJECTOR_PIN\" holds the formula =A4*2 without its result"),
                std::string::npos)
                << why;
            EXPECT_EQ(t.rows, nullptr);
        }
        sheet_release_memo(&t);
    }
}

} // namespace
