// Reading workbooks into sheet tables: both file forms, cell texts as shown, and the failures.
#include "ortzshare/ktdb.h"
#include "ortzshare/sheet.h"
#include "qx/testing.h"
#include "support/temp_dir.h"
#include "support/workbook_fixture.h"
#include "util/share_store.h"
#include "workbook/workbook.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace {

using ortz::test::SheetSpec;
using ortz::test::Table;
using ortz::test::TempDir;

// Returns "<null>" both for a position past the table's row or column count and for a cell the
// reader left null, so an empty cell and a missing one compare alike in EXPECT_EQ.
std::string cell(const sheet_table& t, int r, int c) {
    if (r >= t.row_count || c >= t.col_count || !t.rows[r][c]) return "<null>";
    return t.rows[r][c];
}

// The first sheet is 4 rows by 3 columns. The reads below expect its "1e3" back as "1000", its
// empty cell as null, and its "x" at row 3, column 2.
const std::vector<SheetSpec> kBook = {
    {"First", {{"NAME", "D", "L"}, {"PIN_A", "10", "20.5"}, {"PIN_B", "", "1e3"}, {"Größe", "-0.25", "x"}}},
    {"Second", {{"K", "V"}, {"a", "1"}}},
};

// Copies the zip `from` to `to` with the part `name` replaced by `text` (deflated, or stored as
// it is with `method` 0).
void replace_zip_part(const std::filesystem::path& from, const std::filesystem::path& to,
                      const std::string& name, const std::string& text, int method = Z_DEFLATED) {
    // Every entry of `from` is copied, in order, into a new archive. Only the entry whose name
    // equals `name` gets new contents, so the result differs from the source in that one part.
    unzFile in = unzOpen(from.c_str());
    ASSERT_NE(in, nullptr);
    zipFile out = zipOpen(to.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(out, nullptr);
    for (int rc = unzGoToFirstFile(in); rc == UNZ_OK; rc = unzGoToNextFile(in)) {
        char entry[512];
        unz_file_info info{};
        ASSERT_EQ(unzGetCurrentFileInfo(in, &info, entry, sizeof entry, nullptr, 0, nullptr, 0), UNZ_OK);
        // The buffer is sized from the entry's recorded uncompressed size, and the read on the
        // next lines must fill exactly that many bytes.
        std::string body(info.uncompressed_size, '\0');
        ASSERT_EQ(unzOpenCurrentFile(in), UNZ_OK);
        ASSERT_EQ(unzReadCurrentFile(in, body.data(), unsigned(body.size())), int(body.size()));
        unzCloseCurrentFile(in);
        // Compares the whole entry name read into `entry`, so a part is replaced only on an exact
        // path match such as "xl/worksheets/sheet1.xml".
        if (name == entry) body = text;
        // With `method` 0 the part is stored uncompressed, so its XML text lies as plain bytes in
        // the archive and can be edited in place. The default deflates it.
        ASSERT_EQ(zipOpenNewFileInZip(out, entry, nullptr, nullptr, 0, nullptr, 0, nullptr, method, 1),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(out, body.data(), unsigned(body.size())), ZIP_OK);
        zipCloseFileInZip(out);
    }
    unzClose(in);
    zipClose(out, nullptr);
}

// The parameter picks the writer. False writes the Open XML form, and true writes the legacy
// binary form.
class ReadBothForms : public ::testing::TestWithParam<bool> {};

// A sheet named with blanks and letters beyond ASCII, as a keeper names it, is found by that name.
TEST_P(ReadBothForms, SheetNamesWithBlanksAndAccentsAreFound) {
    TempDir dir("share-read-names");
    // Both forms are written under a .xls name, so the reader has to tell them apart by contents
    // rather than by extension.
    auto file = dir / (GetParam() ? "legacy.xls" : "book.xls");
    const std::vector<SheetSpec> book = {{"Maße Stift", {{"D", "L"}, {"3", "100"}}}, {"Other", {{"X"}}}};
    if (GetParam())
        ortz::test::write_legacy_workbook(file, book);
    else
        ortz::test::write_workbook(file, book);
    sheet_table t{};
    // The text after "::" names the sheet and must match exactly, including the non-ASCII letter.
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (file.string() + "::Maße Stift").c_str(), &t), 0);
    EXPECT_EQ(cell(t, 1, 1), "100");
    sheet_release_memo(&t);
    // "Masse" spells the same name with "ss" in place of the sharp s. It must not match, so sheet
    // names are not folded that way.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, (file.string() + "::Masse Stift").c_str(), &t),
              SHEET_ERR_NO_SHEET);
}

TEST_P(ReadBothForms, CellsComeBackAsShown) {
    TempDir dir("share-read");
    auto file = dir / (GetParam() ? "legacy.xls" : "book.xls");
    if (GetParam())
        ortz::test::write_legacy_workbook(file, kBook);
    else
        ortz::test::write_workbook(file, kBook);

    sheet_table t{};
    // Without "::", the first sheet ("First") is read.
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, file.c_str(), &t), 0);
    EXPECT_EQ(t.row_count, 4);
    EXPECT_EQ(t.col_count, 3);
    // After a read, current_record is -1, and it is -1 again after release.
    EXPECT_EQ(t.current_record, -1);
    // The table keeps the path exactly as it was passed.
    EXPECT_STREQ(t.path, file.c_str());
    EXPECT_EQ(cell(t, 1, 1), "10");
    EXPECT_EQ(cell(t, 1, 2), "20.5");
    EXPECT_EQ(cell(t, 2, 1), "<null>");
    // The stored "1e3" comes back as the number's plain form.
    EXPECT_EQ(cell(t, 2, 2), "1000");
    EXPECT_EQ(cell(t, 3, 0), "Größe");
    EXPECT_EQ(cell(t, 3, 1), "-0.25");
    sheet_release_memo(&t);
    // Release nulls rows, so the same table can be passed to the next read.
    EXPECT_EQ(t.rows, nullptr);
    EXPECT_EQ(t.current_record, -1);

    std::string spec = file.string() + "::Second";
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec.c_str(), &t), 0);
    EXPECT_EQ(cell(t, 1, 0), "a");
    EXPECT_EQ(cell(t, 1, 1), "1");
    sheet_release_memo(&t);

    spec = file.string() + "::NoSuch";
    // A missing sheet leaves the table empty, and releasing it afterwards must still be harmless.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, spec.c_str(), &t), SHEET_ERR_NO_SHEET);
    EXPECT_EQ(t.rows, nullptr);
    sheet_release_memo(&t);
}

// A sheet part changed after its checksum was written is refused, not read; runs of blanks
// between and inside its elements are read past.
TEST(ShareWorkbookRead, ASheetIsReadWholeAndOnlyWithItsChecksum) {
    TempDir dir("share-read-checksum");
    ortz::test::write_workbook(dir / "book.xls", kBook);
    std::string sheet = ortz::test::workbook_part(dir / "book.xls", "xl/worksheets/sheet1.xml");
    // The value must appear literally as "<v>10</v>" so that the byte search below finds it in the
    // stored copy.
    ASSERT_NE(sheet.find("<v>10</v>"), std::string::npos);
    // Method 0 stores the part uncompressed, so its text can be found and changed directly in the
    // file's bytes.
    replace_zip_part(dir / "book.xls", dir / "stored.xls", "xl/worksheets/sheet1.xml", sheet, 0);
    std::string bytes;
    {
        std::ifstream in(dir / "stored.xls", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The first match lies inside the stored sheet part. The edit keeps its length, so only the
    // recorded checksum disagrees with the contents.
    const size_t at = bytes.find("<v>10</v>");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 4] = '9'; // 19, under the checksum of 10
    std::ofstream(dir / "changed.xls", std::ios::binary) << bytes;
    sheet_table t{};
    // The unedited stored copy reads. This shows the refusal below comes from the edit, not from
    // the storage method.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "stored.xls").c_str(), &t), 0);
    EXPECT_EQ(cell(t, 1, 1), "10");
    sheet_release_memo(&t);
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "changed.xls").c_str(), &t), SHEET_ERR_DAMAGED);

    // 3 << 20 is 3,145,728 blanks. Two such runs add about 6 MiB to the deflated part.
    const std::string blanks(3 << 20, ' ');
    std::string padded = sheet;
    // 11 is the length of "<sheetData>", so the first run goes just inside that element. The
    // second run goes before cell B2, inside its row.
    padded.insert(padded.find("<sheetData>") + 11, blanks);
    padded.insert(padded.find("<c r=\"B2\""), blanks);
    replace_zip_part(dir / "book.xls", dir / "padded.xls", "xl/worksheets/sheet1.xml", padded);
    // Despite the padding, the same values must come back.
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "padded.xls").c_str(), &t), 0);
    EXPECT_EQ(cell(t, 1, 1), "10");
    EXPECT_EQ(cell(t, 3, 2), "x");
    sheet_release_memo(&t);
}

// Two sheets of one name (case ignored): which one a name means cannot be told, so neither is read,
// and the refusal names the sheet in both forms; a read-write connection says so, naming the workbook.
TEST(ShareWorkbookRead, TwoSheetsOfOneNameAreRefusedByName) {
    QX_TEST_reset_host();
    TempDir dir("share-read-twice");
    ortz::test::write_legacy_workbook(dir / "twice.xls",
                                      {{"Pins", {{"D"}, {"3"}}}, {"PINS", {{"D"}, {"4"}}}});
    sheet_table t{};
    // The two sheets "Pins" and "PINS" differ only in case. The legacy reader refuses the name,
    // and sheet_repeated_name reports the name as it was asked.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, (dir.path().string() + "/twice.xls::Pins").c_str(), &t),
              SHEET_ERR_REPEATED_SHEET);
    EXPECT_STREQ(sheet_repeated_name(), "Pins");
    ortz::test::write_workbook(dir / "book.xls", {{"Pins", {{"D"}, {"3"}}}, {"Other", {{"D"}, {"4"}}}});
    std::string list = ortz::test::workbook_part(dir / "book.xls", "xl/workbook.xml");
    // "name=\"Other\"" is 12 characters long. The replacement turns the second sheet into "pins",
    // which differs from the first only in case.
    list.replace(list.find("name=\"Other\""), 12, "name=\"pins\"");
    replace_zip_part(dir / "book.xls", dir / "twice.xlsx", "xl/workbook.xml", list);
    // No sheet is given here, yet the Open XML workbook is still refused as holding the repeated
    // name.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, (dir.path().string() + "/twice.xlsx").c_str(), &t),
              SHEET_ERR_REPEATED_SHEET);
    EXPECT_STREQ(sheet_repeated_name(), "Pins");
    // Another workbook's damage is no repeated name.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, (dir.path().string() + "/book.xls::Pins").c_str(), &t), 0);
    sheet_release_memo(&t);

    // Opening the legacy workbook read-write fails. The message this appends to
    // share_store().shown must name both the file and the sheet.
    EXPECT_EQ(KTDB_Connect_RW_Mode((dir / "twice.xls").c_str(), 1), KTDB_ERR_CONNECT);
    ASSERT_FALSE(ortzshare::share_store().shown.empty());
    const std::string told = ortzshare::share_store().shown.back();
    EXPECT_NE(told.find("twice.xls holds two sheets named \"Pins\""), std::string::npos) << told;
}

// Names the two instances "OpenXml" (false) and "Legacy" (true) after their parameter.
INSTANTIATE_TEST_SUITE_P(Forms, ReadBothForms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Legacy" : "OpenXml"; });

TEST(ShareWorkbookRead, Xs4NameOpensTheXlsFile) {
    TempDir dir("share-xs4");
    ortz::test::write_workbook(dir / "reg.xls", "METRIC", {{"A"}, {"b"}});
    sheet_table t{};
    std::string spec = (dir / "reg.xs4").string() + "::METRIC";
    // Only this test passes 2 as the first argument. With it, the .xs4 name must reach the reg.xls
    // written beside it.
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(2, spec.c_str(), &t), 0);
    EXPECT_EQ(cell(t, 1, 0), "b");
    sheet_release_memo(&t);
}

TEST(ShareWorkbookRead, FailuresGiveCodesNeverACrash) {
    TempDir dir("share-bad");
    ortz::test::write_workbook(dir / "good.xls", {{"Data", {{"A", "B"}, {"1", "2"}}}, {"Empty", {}}});
    std::ifstream in(dir / "good.xls", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first half of a valid Open XML file.
    dir.write("truncated.xls", bytes.substr(0, bytes.size() / 2));
    dir.write("text.xls", "NAME\tD\nPIN\t10\n");
    std::string legacy = ortz::test::legacy_workbook_bytes({{"S", {{"A"}}}});
    // A legacy workbook cut off after 700 bytes.
    dir.write("legacy_cut.xls", legacy.substr(0, 700));
    dir.write("zero.xls", "");

    struct Case {
        std::string spec;
        int code;
    } cases[] = {
        {(dir / "missing.xls").string(), SHEET_ERR_NO_FILE},
        {dir.str(), SHEET_ERR_NO_FILE},
        {(dir / "good.xls").string() + "::Empty", SHEET_ERR_EMPTY},
        {(dir / "truncated.xls").string(), SHEET_ERR_DAMAGED},
        {(dir / "text.xls").string(), SHEET_ERR_DAMAGED},
        {(dir / "legacy_cut.xls").string(), SHEET_ERR_DAMAGED},
        {(dir / "zero.xls").string(), SHEET_ERR_DAMAGED},
        {"", SHEET_ERR_ARGUMENT},
        // FreeXL misreads this one; it runs apart from the caller, which only sees a damaged file.
        {(ortz::test::source_dir() / "tests/share/data/legacy_crafted_charset.xls").string(),
         SHEET_ERR_DAMAGED},
    };
    // Every failure must leave rows null and row_count 0, and releasing such a table must be
    // harmless.
    for (const Case& c : cases) {
        sheet_table t{};
        EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, c.spec.c_str(), &t), c.code) << c.spec;
        EXPECT_EQ(t.rows, nullptr);
        EXPECT_EQ(t.row_count, 0);
        sheet_release_memo(&t);
    }
    // A null table is refused with an argument error.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, "x.xls", nullptr), SHEET_ERR_ARGUMENT);
}

// Shared strings that unpack far beyond any catalog's (a small zip of blanks) are a
// damaged workbook, not a tree of gigabytes; the same workbook with its real strings reads.
TEST(ShareWorkbookRead, SharedStringsAreBoundedByWhatACatalogNeeds) {
    TempDir dir("share-bomb");
    ortz::test::write_workbook(dir / "good.xls", {{"Data", {{"NAME", "D"}, {"PIN", "2"}}}});
    // The third string, at index 2, is the one the sheet's PIN cell refers to, so the order NAME,
    // D, PIN must be kept.
    const std::string si = "<si><t>PIN</t></si>";
    std::string strings =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>NAME</t></si><si><t>D</t></si>";
    // size_t(65) << 20 is 68,157,440 blanks appended after the last string.
    std::string big = strings + si + std::string(size_t(65) << 20, ' ');
    replace_zip_part(dir / "good.xls", dir / "fine.xls", "xl/sharedStrings.xml", strings + si + "</sst>");
    replace_zip_part(dir / "good.xls", dir / "bomb.xls", "xl/sharedStrings.xml", big + "</sst>");
    // Frees the 65 MiB buffer before the reads.
    big.clear();
    big.shrink_to_fit();
    // Deflated, the 65 MiB of blanks take under 1 MiB on disk. A small file alone is therefore no
    // bound on what unpacks.
    EXPECT_LT(std::filesystem::file_size(dir / "bomb.xls"), size_t(1) << 20);
    sheet_table t{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "fine.xls").c_str(), &t), 0);
    EXPECT_EQ(cell(t, 1, 0), "PIN");
    sheet_release_memo(&t);
    // The oversized part refuses the read and leaves no rows.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "bomb.xls").c_str(), &t), SHEET_ERR_DAMAGED);
    EXPECT_EQ(t.rows, nullptr);
    sheet_release_memo(&t);
}

// Catalog sheets two real sheet programs saved in the legacy binary form read cell for cell as
// stored, alike: numbers as stored whatever format shows them (a date, a time, a percentage), a
// formula's result, a boolean, text partly bold, long strings over CONTINUE records, a sheet name
// beyond the Basic Multilingual Plane. And every record of them with its length cut or grown is refused, or
// reads the same cells: never other ones.
TEST(ShareWorkbookRead, LegacyWorkbooksOfSheetProgramsReadAsStoredAndRefuseEveryCutRecord) {
    const std::filesystem::path data = ortz::test::source_dir() / "tests/share/data";
    const std::string sheet = "PIN \xF0\x9D\x84\x9E.csv";
    struct Read {
        int status;
        std::vector<std::string> cells; // "row,col=text"
    };
    // Collects each non-null cell as "row,col=text", skipping rows left null. The lists can then
    // be compared whole and searched.
    auto read = [](const std::string& spec) {
        sheet_table t{};
        Read r{ORTZSHARE_read_spreadsheet(1, spec.c_str(), &t), {}};
        for (int row = 0; row < t.row_count; ++row)
            for (int col = 0; col < t.col_count && t.rows[row]; ++col)
                if (t.rows[row][col])
                    r.cells.push_back(std::to_string(row) + "," + std::to_string(col) + "=" +
                                      t.rows[row][col]);
        sheet_release_memo(&t);
        return r;
    };
    auto has = [](const Read& r, const std::string& cell) {
        return std::find(r.cells.begin(), r.cells.end(), cell) != r.cells.end();
    };
    // 8,300 ASCII letters followed by four non-ASCII bytes.
    std::string latin1, switching(8300, 'e');
    // 9,000 copies of a two-byte sequence give 18,000 bytes of text.
    for (int i = 0; i < 9000; ++i)
        latin1 += "\xC3\xA9";
    switching += "\xCE\xA9\xCF\x89";
    const std::vector<std::string> small_cells = {
        "3,5=45306",          "4,5=0.270833333333333", "5,5=0.125", "4,3=4",
        "4,1=150~200~250+10", "4,4=H\xC3\xA5rdmetall", "5,0=6.35",  "5,4=1.2344"};
    const std::vector<std::string> long_cells = {"3,5=" + latin1, "4,5=" + switching, "3,6=45306",
                                                 "4,6=0.270833333333333", "4,3=4"};
    // Text partly bold (a field name and a value), a formula's result, a boolean, a date.
    const std::vector<std::string> rich_cells = {"2,4=MATERIAL", "3,4=SKD61", "3,2=8", "3,5=TRUE",
                                                 "3,6=45306"};
    // The `expected` pointer also serves as the key in first_of_kind. Files sharing one list must
    // yield identical cell lists.
    struct File {
        const char* name;
        std::string sheet; // "" for the first
        const std::vector<std::string>* expected;
    } files[] = {
        {"sheet_program_pin.xls", "", &small_cells},
        {"sheet_program2_pin.xls", "", &small_cells},
        {"sheet_program_pin_long.xls", sheet, &long_cells},
        {"sheet_program2_pin_long.xls", "", &long_cells},
        {"sheet_program_rich.xls", "PIN \xF0\x9D\x84\x9E", &rich_cells},
        {"sheet_program2_rich.xls", "PIN \xF0\x9D\x84\x9E", &rich_cells},
    };
    // The long file holds exactly one sheet, whose name includes the ".csv" ending.
    std::vector<std::string> names;
    EXPECT_EQ(ortzshare::read_sheet_names((data / "sheet_program_pin_long.xls").string(), names),
              ortzshare::ReadStatus::ok);
    EXPECT_EQ(names, std::vector<std::string>{sheet});

    TempDir dir("share-cut-records");
    std::map<const void*, std::vector<std::string>> first_of_kind;
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        // An empty sheet gives no suffix, so the first sheet is read.
        const std::string suffix = file.sheet.empty() ? "" : "::" + file.sheet;
        const Read whole = read((data / file.name).string() + suffix);
        ASSERT_EQ(whole.status, 0);
        for (const std::string& cell : *file.expected)
            EXPECT_TRUE(has(whole, cell)) << cell.substr(0, 40);
        // Both programs' files of one sheet read alike.
        std::vector<std::string>& first = first_of_kind[file.expected];
        // The first file of a kind sets the reference list. Each later one must match it exactly,
        // in order.
        if (first.empty())
            first = whole.cells;
        else
            EXPECT_EQ(whole.cells, first);

        std::ifstream in(data / file.name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The workbook stream's records, where they lie in the file (both programs write its
        // sectors in order): from the globals' BOF record to the sheet's EOF record.
        size_t at = bytes.find(std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
        ASSERT_NE(at, std::string::npos);
        std::vector<size_t> records;
        // Each record is a 4-byte header: a little-endian type, then a little-endian length. Depth
        // rises on type 0x0809 and falls on 0x000A. The walk stops the second time depth returns
        // to zero. For example, a length of 16 moves the walk 20 bytes on.
        for (int depth = 0, ends = 0; ends < 2 && at + 4 <= bytes.size();) {
            const unsigned type = uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8;
            const unsigned length = uint8_t(bytes[at + 2]) | uint8_t(bytes[at + 3]) << 8;
            records.push_back(at);
            if (type == 0x0809) ++depth;
            if (type == 0x000A && --depth == 0) ++ends;
            at += 4 + length;
        }
        // Over 50 records shows that the walk did not stop early on a bad length.
        ASSERT_GT(records.size(), 50u);
        int refused = 0;
        for (size_t record : records)
            for (int change : {-2, 1}) {
                const int length = (uint8_t(bytes[record + 2]) | uint8_t(bytes[record + 3]) << 8) + change;
                // Records of length 0 or 1 cannot be cut by 2, so that change is skipped.
                if (length < 0) continue;
                std::string changed = bytes;
                // The new length is written back little-endian into the header's third and fourth
                // bytes.
                changed[record + 2] = char(length & 0xFF);
                changed[record + 3] = char(length >> 8);
                dir.write("cut.xls", changed);
                const Read r = read((dir / "cut.xls").string() + suffix);
                // A changed file that still reads must give exactly the original cells.
                if (r.status == 0)
                    EXPECT_EQ(r.cells, whole.cells)
                        << "record at " << record << " length changed by " << change;
                else
                    ++refused;
            }
        // At least one change per file must be refused.
        EXPECT_GT(refused, 0);
    }
}

// A shared string of a million runs nested in runs reads as its text (no stack grows with it); a
// sheet of 10,000 cells naming one 16,000-character string (160 MB of cell text from a 30 KB file)
// is refused before the host's copy of the sheet takes that memory.
TEST(ShareWorkbookRead, NestedRunsAndRepeatedLongStringsAreBounded) {
    TempDir dir("share-nested");
    ortz::test::write_workbook(dir / "good.xls", {{"Data", {{"NAME", "D"}, {"PIN", "2"}}}});
    const std::string head =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>NAME</t></si><si><t>D</t></si>";
    std::string nested = head + "<si>";
    // A million "<r>" tags make 3,000,000 bytes of nesting around the single text.
    for (int i = 0; i < 1000000; ++i)
        nested += "<r>";
    nested += "<t>PIN</t>";
    for (int i = 0; i < 1000000; ++i)
        nested += "</r>";
    // The nested string is the third one, index 2, where the sheet's PIN cell points.
    replace_zip_part(dir / "good.xls", dir / "nested.xls", "xl/sharedStrings.xml", nested + "</si></sst>");
    sheet_table t{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "nested.xls").c_str(), &t), 0);
    EXPECT_EQ(cell(t, 1, 0), "PIN");
    sheet_release_memo(&t);

    replace_zip_part(dir / "good.xls", dir / "long.xls", "xl/sharedStrings.xml",
                     head + "<si><t>" + std::string(16000, 'x') + "</t></si></sst>");
    std::string sheet = ortz::test::workbook_part(dir / "good.xls", "xl/worksheets/sheet1.xml");
    std::string cells;
    // 10,000 rows each refer to string index 2, the 16,000-character one: 10,000 × 16,000 is
    // 160,000,000 bytes of cell text.
    for (int r = 1; r <= 10000; ++r)
        cells += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                 "\" t=\"s\"><v>2</v></c></row>";
    // Everything between "<sheetData>" (11 characters) and "</sheetData>" is replaced, so the
    // original rows are dropped.
    const size_t from = sheet.find("<sheetData>") + 11, to = sheet.find("</sheetData>");
    ASSERT_LT(from, to);
    sheet.replace(from, to - from, cells);
    replace_zip_part(dir / "long.xls", dir / "repeated.xls", "xl/worksheets/sheet1.xml", sheet);
    // The read fails with a memory error and leaves no rows.
    EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, (dir / "repeated.xls").c_str(), &t), SHEET_ERR_MEMORY);
    EXPECT_EQ(t.rows, nullptr);
    sheet_release_memo(&t);
}

} // namespace

namespace {

// Reads the whole file as bytes, so the workbook before and after a refused write can be compared
// exactly.
std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Rows the writer keeps that move (a row added or deleted above them) take their formulas'
// references and their merged cells along, cell by cell; what cannot follow them refuses the
// write, naming it, and the workbook is left as it was.
TEST(ShareWorkbookWrite, MovedRowsTakeTheirReferencesAndMergesAlong) {
    using ortzshare::Row;
    TempDir dir("share-write-moved");
    const std::filesystem::path made = dir / "made.xls", book = dir / "book.xls";
    // Cells written as "=formula|value" carry the text after "|" as the cached result. For
    // example, "=B3+$B$2|5" is 3 + 2 = 5, and the last cell joins 3, "B3" and 5 into "3B35".
    auto write = [&](const std::string& merge, const ortz::test::Table& notes) {
        ortz::test::write_hand_workbook(made, {{"DEMO",
                                                {{"Name", "W", "Total"},
                                                 {"PIN_A", "2", "=B2*2|4"},
                                                 {"BUSH_A", "3", "=B3+$B$2|5"},
                                                 {"SUM", "=SUM(B2:B3)|5", "=DEMO!B3&\"B3\"&'DEMO'!C3|3B35"},
                                                 {"note"}}},
                                               {"Notes", notes}});
        std::string sheet = ortz::test::workbook_part(made, "xl/worksheets/sheet1.xml");
        // 12 is the length of "</sheetData>". The merge goes right after the cell data.
        sheet.insert(sheet.find("</sheetData>") + 12,
                     "<mergeCells count=\"1\"><mergeCell ref=\"" + merge + "\"/></mergeCells>");
        replace_zip_part(made, book, "xl/worksheets/sheet1.xml", sheet);
    };
    // `at` indexes DEMO's rows from 0, the header row included. A row is inserted before that
    // index, or, with nullopt, the row at it is erased.
    auto with_row = [&](ortzshare::Workbook& wb, size_t at, std::optional<Row> row) {
        EXPECT_EQ(ortzshare::load_workbook(book.string(), wb), ortzshare::ReadStatus::ok);
        auto& rows = wb.find("DEMO")->rows;
        if (row)
            rows.insert(rows.begin() + long(at), *row);
        else
            rows.erase(rows.begin() + long(at));
    };

    write("A5:C5", {{"keep"}});
    ortzshare::Workbook wb;
    // Index 2 inserts before BUSH_A, so sheet rows 3 to 5 move down by one.
    with_row(wb, 2, Row{std::string("PIN_B"), std::string("7")});
    std::string why;
    ASSERT_TRUE(ortzshare::save_workbook(book.string(), wb, &why)) << why;
    const std::string now = ortz::test::workbook_part(book, "xl/worksheets/sheet1.xml");
    // After the move, B3 becomes B4 and C3 becomes C4. $B$2 stays, because row 2 did not move. The
    // range end grows to B4. The quoted "B3" text is untouched, and the merge moves from A5:C5 to
    // A6:C6.
    for (const char* want : {"<c r=\"C2\"><f>B2*2</f>", "<c r=\"C4\"><f>B4+$B$2</f>", "<f>SUM(B2:B4)</f>",
                             "<f>DEMO!B4&amp;\"B3\"&amp;'DEMO'!C4</f>", "<mergeCell ref=\"A6:C6\""})
        EXPECT_NE(now.find(want), std::string::npos) << want << "\n" << now;
    sheet_table t{};
    ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, (book.string() + "::DEMO").c_str(), &t), 0);
    EXPECT_EQ(cell(t, 2, 0), "PIN_B");
    // The cached results travel with their rows: BUSH_A's total is now at row 3.
    EXPECT_EQ(cell(t, 3, 2), "5");
    EXPECT_EQ(cell(t, 4, 2), "3B35");
    EXPECT_EQ(cell(t, 5, 0), "note");
    sheet_release_memo(&t);

    struct Refused {
        const char* what;
        std::string merge;
        ortz::test::Table notes;
        // The same row index that with_row takes.
        size_t at;
        std::optional<Row> row;
        const char* told;
    } refused[] = {
        {"a formula's row deleted",
         "A5:C5",
         {{"keep"}},
         1,
         std::nullopt,
         "the formula of cell C3 cannot follow: it refers to row 2 of sheet DEMO, which is deleted"},
        {"a row added inside merged cells",
         "A2:A3",
         {{"keep"}},
         2,
         Row{std::string("PIN_B")},
         "the merged cells A2:A3 cannot follow"},
        {"another sheet's formula",
         "A5:C5",
         {{"=DEMO!B3|3"}},
         2,
         Row{std::string("PIN_B")},
         "the formula of cell A1 of sheet Notes refers to its rows, which moved"},
    };
    // Each case rewrites book.xls fresh and snapshots its bytes. The refused save must give the
    // general message and the case's own, and leave the file byte for byte as it was.
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        write(r.merge, r.notes);
        const std::string before = file_bytes(book);
        ortzshare::Workbook changed;
        with_row(changed, r.at, r.row);
        EXPECT_FALSE(ortzshare::save_workbook(book.string(), changed, &why));
        EXPECT_NE(why.find("the sheet DEMO is not written back"), std::string::npos) << why;
        EXPECT_NE(why.find(r.told), std::string::npos) << why;
        EXPECT_EQ(file_bytes(book), before);
    }
}
