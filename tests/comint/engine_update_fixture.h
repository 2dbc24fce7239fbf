// A standard part for the update steps of the engine: "std_part" (mm) in an assembly "top" with
// a related part "washer" carrying the node attribute WASHER, helpers to read expressions, the
// user object of index 2 and the transcript, and data sheets written into the application tree.
#pragma once

#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "ortzshare/libneeds_engine.h"
#include "ortzshare/sheet.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/journal_expr.h"
#include "qx/memory.h"
#include "qx/transcript.h"
#include "qx/udobj.h"
#include "qx/undo.h"

#include <algorithm>
#include <cmath>
#include <fstream>

class UpdateFixture : public EngineFixture {
protected:
    // The base SetUp runs first because every step below builds on what it prepares; EXPECT rather
    // than ASSERT is used throughout, so a failed step is reported and setup still goes on.
    void SetUp() override {
        EngineFixture::SetUp();
        // create_directories does not fail when the folder already exists.
        std::filesystem::create_directories(dir / "lib");
        std::filesystem::create_directories(dir / "cavora");
        // The washer and std_part files are made before top, so both exist when top adds them as
        // components below.
        washer = make("washer.prt");
        part = make("std_part.prt");
        top = make("top.prt");
        // A zero origin and the X and Y rows of the identity give each component the assembly's
        // own placement.
        double origin[3] = {0, 0, 0};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        // The instance tag is only an output: the second call overwrites it and neither tag is
        // kept.
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("std_part.prt").c_str(), "", "", origin, axes, -1,
                                                &inst, nullptr),
                  0);
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("washer.prt").c_str(), "", "", origin, axes, -1,
                                                &inst, nullptr),
                  0);
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        QX_ATTR_assign_string(washer, "WASHER", "1");
        // Each assignment becomes one expression of std_part; a failure is reported with the
        // assignment's text.
        for (const char* e : {"D=10", "L=20", "L2=1", "TAP_DRILL_DIA=0", "SCREW_DIA=6", "THREAD_PITCH=1"})
            exp(part, e);
        exp(washer, "W=3");
        // std_part is made the work part last, so every test starts with it at work.
        ASSY_set_work_part(part);
    }
    // Creates one expression from "NAME=value" text in the given part.
    static void exp(tag_t p, const std::string& assignment) {
        tag_t e = NULL_TAG;
        EXPECT_EQ(QX_EXP_create_in_part(p, assignment.c_str(), &e), 0) << assignment;
    }
    static std::string rhs(tag_t p, const char* name) {
        tag_t e = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(p, name, &e) != 0 || e == NULL_TAG) return "<none>";
        char* text = nullptr;
        QX_EXP_ask_right_side(e, &text);
        std::string s = text ? text : "";
        QX_free(text);
        return s;
    }
    // Only a successful lookup that yields a real tag counts as present.
    static bool has_exp(tag_t p, const char* name) {
        tag_t e = NULL_TAG;
        return QX_EXP_ask_tag_of_name(p, name, &e) == 0 && e != NULL_TAG;
    }
    // Returns the strings of the user object that ZB_UDO_ask_udo_tag gives for index 2, or an
    // empty vector when there is none or its data cannot be read; the data is freed only after a
    // successful read, and each string is copied first.
    static std::vector<std::string> udo2(tag_t p) {
        std::vector<std::string> v;
        tag_t udo = ZB_UDO_ask_udo_tag(p, 2);
        if (udo == NULL_TAG) return v;
        QX_UDOBJ_all_data_t data{};
        if (UDOBJ_ask_udo_data(udo, &data) != 0) return v;
        for (int i = 0; i < data.num_strings; ++i)
            v.emplace_back(data.strings[i]);
        UDOBJ_free_udo_data(&data);
        return v;
    }
    static std::string attr(tag_t p, const char* title) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        if (QX_ATTR_ask_string(p, title, value, &found) != 0 || !found) return "<none>";
        return value;
    }
    static bool shown(const std::string& text) { return qx::transcript_has_text(text); }
    // Reads a sheet written with write_workbook into the table (released by the test's guard).
    struct Sheet {
        sheet_table table{};
        // The table is released when the Sheet goes out of scope, so a test keeps the Sheet alive
        // as long as it reads the table.
        ~Sheet() { sheet_release_memo(&table); }
    };
    void read(Sheet& s, const std::string& spec_text) {
        // A failed ASSERT inside this helper returns only from read; the test itself goes on
        // unless it checks for fatal failures.
        ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec_text.c_str(), &s.table), 0) << spec_text;
    }

    // Writes the workbook of a shipped workbook source folder ("<book>.xls.d", one "<sheet>.tsv"
    // per sheet, "order.txt" first) to `to`.
    static void write_shipped(const std::string& source, const std::filesystem::path& to) {
        std::filesystem::path folder = ortz::test::source_dir() / "data" / source;
        // Sheet names come from order.txt with blank lines skipped; a missing order.txt leaves the
        // list empty.
        std::vector<std::string> order;
        std::ifstream order_file(folder / "order.txt");
        for (std::string line; std::getline(order_file, line);)
            if (!line.empty()) order.push_back(line);
        // Each .tsv not named in order.txt is appended in directory iteration order, which is
        // unspecified: with order.txt naming B and a folder holding A.tsv and B.tsv, the result is
        // B then A.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string stem = entry.path().stem().string();
            if (entry.path().extension() == ".tsv" &&
                std::find(order.begin(), order.end(), stem) == order.end())
                order.push_back(stem);
        }
        std::vector<ortz::test::SheetSpec> sheets;
        for (const std::string& name : order) {
            ortz::test::Table rows;
            std::ifstream in(folder / (name + ".tsv"));
            for (std::string line; std::getline(in, line);) {
                std::vector<std::string> cells;
                std::size_t at = 0;
                // Splits on every tab, keeping empty cells: "a\t\tb" gives "a", "", "b", and an
                // empty line gives one empty cell.
                for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
                    cells.push_back(line.substr(at, tab - at));
                cells.push_back(line.substr(at));
                rows.push_back(cells);
            }
            sheets.push_back({name, rows});
        }
        // The destination folder is created before the workbook is written into it.
        std::filesystem::create_directories(to.parent_path());
        ortz::test::write_workbook(to, sheets);
    }

    // These stay NULL_TAG until SetUp has run.
    tag_t part = NULL_TAG, washer = NULL_TAG, top = NULL_TAG;
};
