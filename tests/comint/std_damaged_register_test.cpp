// The shipped die register saved in the legacy binary form, then damaged as a disk damages it: a
// sector of its table of shared texts zeroed, a bit of one cell record's type flipped. The
// standard-part dialog refuses the register by name and places nothing; the undamaged copy
// places the part chosen.
#include "std_add_road_fixture.h"

#include "support/temp_dir.h"
#include "support/workbook_fixture.h"

#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/transcript.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The register's sheets as the data tree is built from them: one tab-separated file a sheet, in the
// order its order file gives.
std::vector<ortz::test::SheetSpec> shipped_register_sheets() {
    const fs::path source = ortz::test::source_path("/data/stamvex/standard/standard_reg.xls.d");
    auto lines_of = [](const fs::path& file) {
        std::vector<std::string> lines;
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    };
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(source))
        if (e.path().extension() == ".tsv") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> order;
    for (const std::string& n : lines_of(source / "order.txt"))
        if (std::find(names.begin(), names.end(), n) != names.end()) order.push_back(n);
    for (const std::string& n : names)
        if (std::find(order.begin(), order.end(), n) == order.end()) order.push_back(n);
    std::vector<ortz::test::SheetSpec> sheets;
    for (const std::string& n : order) {
        ortz::test::Table rows;
        for (const std::string& line : lines_of(source / (n + ".tsv"))) {
            std::vector<std::string> cells;
            std::stringstream split(line);
            for (std::string cell; std::getline(split, cell, '\t');)
                cells.push_back(cell);
            rows.push_back(cells);
        }
        sheets.push_back({n, rows});
    }
    return sheets;
}

class StdDamagedRegister : public StdAddRoadFixture {
protected:
    void SetUp() override {
        StdAddRoadFixture::SetUp();
        ortz::test::copy_tree(ortz::test::binary_path("/data/stamvex"), dir / "stamvex");
        qx::set_environment_variable("STAMVEX_DIR", (dir / "stamvex").string().c_str());
        QX_TOOLING_set_wizard_type(2);
        QX_APP_set_application_code(2);
    }
    fs::path register_file() const { return dir / "stamvex/standard/standard_reg.xls"; }
    // The shoulder screw chosen and OK pressed.
    void place_shoulder_screw() {
        auto& user = qx::scripted_user();
        user.choose_text("CAT", "ORTZ_SCREW");
        user.choose_text("CLASS", "Shoulder Screws");
        user.choose_text("PARTLIST", "Shoulder Screw");
        user.choose_text("OPT_0", "STANDARD");
        user.choose_text("POSITION", "WCS");
        user.press_ok();
        ASSERT_EQ(kq_anycatalog(), 0);
    }
};

using ortz::test::BiffRecord;

uint16_t le16(const std::string& b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

// The index among `records` of the cell record at (row, col) of the sheet-th sheet (0 the first).
size_t register_cell(const std::vector<BiffRecord>& records, int sheet, uint16_t row, uint16_t col) {
    int bofs = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const BiffRecord& r = records[i];
        if (r.type == 0x0809) ++bofs;
        if (bofs == sheet + 2 && (r.type == 0x00FD || r.type == 0x0203 || r.type == 0x0204) &&
            r.data.size() >= 4 && le16(r.data, 0) == row && le16(r.data, 2) == col)
            return i;
    }
    ADD_FAILURE() << "no cell at " << row << "," << col << " of sheet " << sheet;
    return 0;
}

TEST_F(StdDamagedRegister, TheDamagedRegisterIsRefusedByNameAndPlacesNothing) {
    const std::vector<ortz::test::SheetSpec> sheets = shipped_register_sheets();
    const auto sheet_index = [&](const std::string& name) {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].name == name) return int(i);
        ADD_FAILURE() << "no sheet " << name;
        return 0;
    };
    const std::vector<BiffRecord> records = ortz::test::legacy_workbook_records(sheets);
    const std::string whole = ortz::test::legacy_workbook_from_records(records);

    // Read whole, the legacy copy places the part chosen.
    std::ofstream(register_file(), std::ios::binary | std::ios::trunc) << whole;
    place_shoulder_screw();
    ASSERT_EQ(components().size(), 1u) << qx::transcript_text();
    ASSERT_EQ(QX_ASSEM_remove_instance(components().front()), 0);

    struct Damage {
        std::string name;
        std::string bytes;
    };
    std::vector<Damage> damages;
    {
        // A sector inside the table of shared texts zeroed.
        size_t sst = 0;
        for (const BiffRecord& r : records)
            if (r.type == 0x00FC) {
                std::string head("\xFC\x00", 2);
                head += char(r.data.size() & 0xFF);
                head += char(r.data.size() >> 8);
                sst = whole.find(head + r.data.substr(0, 16));
                ASSERT_NE(sst, std::string::npos);
                ASSERT_GT(r.data.size(), 1100u) << "a table too small to hold a sector";
            }
        std::string bytes = whole;
        const size_t sector = (sst + 4 + 511) / 512 * 512;
        std::fill(bytes.begin() + long(sector), bytes.begin() + long(sector + 512), '\0');
        damages.push_back({"a sector of the shared texts zeroed", bytes});
    }
    // One bit of a cell record's type flipped, in the sheet of the catalog chosen: its first cell
    // (the parts' column header) and its last.
    const ortz::test::Table& screws = sheets[size_t(sheet_index("SCREW_MM"))].rows;
    const uint16_t last_row = uint16_t(screws.size() - 1);
    uint16_t last_col = 0;
    for (size_t c = 0; c < screws.back().size(); ++c)
        if (!screws.back()[c].empty()) last_col = uint16_t(c);
    for (const auto& [sheet, row, col] :
         {std::tuple<const char*, uint16_t, uint16_t>{"SCREW_MM", 0, 0}, {"SCREW_MM", last_row, last_col}})
        for (int bit = 0; bit < 16; ++bit) {
            std::vector<BiffRecord> changed = records;
            changed[register_cell(changed, sheet_index(sheet), row, col)].type ^= uint16_t(1u << bit);
            damages.push_back({std::string(sheet) + " cell " + std::to_string(row) + "," +
                                   std::to_string(col) + " type bit " + std::to_string(bit) + " flipped",
                               ortz::test::legacy_workbook_from_records(changed)});
        }
    // The list of catalogs damaged: told when the dialog opens, naming the file; the catalog of
    // its own sheet, whole, still places its part.
    {
        std::vector<BiffRecord> changed = records;
        changed[register_cell(changed, sheet_index("METRIC"), 2, 0)].type ^= 0x1000;
        std::ofstream(register_file(), std::ios::binary | std::ios::trunc)
            << ortz::test::legacy_workbook_from_records(changed);
        qx::clear_transcript();
        place_shoulder_screw();
        EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox,
                                       "The register's list of catalogs cannot be read: "))
            << qx::transcript_text();
        EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::MessageBox,
                                       "the sheet \"METRIC\" is damaged: a record of unknown type 0x10FD"))
            << qx::transcript_text();
        ASSERT_EQ(components().size(), 1u) << qx::transcript_text();
        ASSERT_EQ(QX_ASSEM_remove_instance(components().front()), 0);
    }
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::ofstream(register_file(), std::ios::binary | std::ios::trunc) << d.bytes;
        qx::clear_transcript();
        place_shoulder_screw();
        qx::scripted_user().clear();
        EXPECT_TRUE(components().empty()) << qx::transcript_text();
        // Told on the catalog's choice and again by OK, by name and with what was found.
        int told = 0;
        for (const qx::TranscriptEntry& e : qx::transcript())
            told +=
                e.text.find("The register of the catalog ORTZ_SCREW cannot be read: ") != std::string::npos &&
                e.text.find("standard_reg.xls is not a workbook, or a damaged or truncated one") !=
                    std::string::npos;
        EXPECT_EQ(told, 2) << qx::transcript_text();
        EXPECT_FALSE(qx::transcript_has_text("Cannot find the part file")) << qx::transcript_text();
        for (tag_t c : components())
            QX_ASSEM_remove_instance(c);
    }
}

} // namespace
