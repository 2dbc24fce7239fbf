// A copy of the shipped mold data tree with one catalog of its own for the registration wizard:
// DEMO (/standard/metric/demo) with the classifications PINS (PIN_A, SHARED) and BUSHES (SHARED,
// BUSH_B), data sheets with a BITMAP row, and a displayed model part with expressions.
#pragma once

#include "engine_fixture.h"

#include "ortzcomint/registration.h"
#include "ortzcomint/std_client_data.h"
#include "ortzshare/ktdb.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

#include <filesystem>
#include <string>
#include <vector>

class RegistrationFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ortz::test::copy_tree(ortz::test::binary_path("/data/cavora"), dir / "cavora");
        qx::scripted_user().clear();
        qx::clear_transcript();
        const std::filesystem::path demo = dir / "cavora" / "standard" / "metric" / "demo";
        std::filesystem::create_directories(demo / "data");
        std::filesystem::create_directories(demo / "model");
        const std::string d = "/standard/metric/demo/data", m = "/standard/metric/demo/model";
        ortz::test::write_workbook(demo / "demo.xls", "DEMO",
                                   {{"PART", "DATA_PATH", "DATA_FILE", "MODEL_PATH", "MODEL_FILE"},
                                    {"------ PINS ------", d, "pin_a.xs4", m, "pin_a.prt"},
                                    {"PIN_A", d, "pin_a.xs4", m, "pin_a.prt"},
                                    {"SHARED", d, "pin_a.xs4", m, "pin_a.prt"},
                                    {"------ BUSHES ------", d, "bush_b.xs4", m, "bush_b.prt"},
                                    {"SHARED", d, "bush_b.xs4", m, "bush_b.prt"},
                                    {"BUSH_B", d, "bush_b.xs4", m, "bush_b.prt"}});
        for (const char* name : {"pin_a", "bush_b"})
            ortz::test::write_workbook(
                demo / "data" / (std::string(name) + ".xls"), "Main_Sheet",
                {{"PARAMETERS"}, {"D"}, {"5"}, {"END"}, {"BITMAP", std::string(name) + ".bmp"}});
        dir.write("cavora/standard/metric/demo/cavora_catalog.txt",
                  "!\n! Standard part register file\n!\n\nDEMO     /standard/metric/demo/demo.xs4::DEMO");
        zb_add_str_list(&client.catalog_names, "DEMO");
        zb_add_str_list(&client.catalog_specs, "/standard/metric/demo/demo.xs4::DEMO");
        client.current_catalog = -1;

        // The modelled part: a block sized by its expressions, saved in the project folder.
        std::filesystem::create_directories(dir / "project");
        model = make("project/rivet.prt");
        tag_t exp = 0;
        for (const char* text : {"D=5", "L=20", "K=if (D==5) (1) else (2)", "C=D*2 // twice"})
            QX_EXP_create_in_part(model, text, &exp);
        QX_PART_save(model);
    }
    void TearDown() override {
        zb_free_str_list(&client.catalog_names);
        zb_free_str_list(&client.catalog_specs);
        zb_free_str_list(&client.bitmaps);
        EngineFixture::TearDown();
    }

    std::filesystem::path library(const std::string& rest) const {
        return dir / "cavora" / "standard" / rest;
    }

    // A sheet read back by the sibling's reader: rows of cell texts ("" for an empty cell).
    static std::vector<std::vector<std::string>> read_sheet(const std::string& spec) {
        sheet_table table{};
        std::vector<std::vector<std::string>> rows;
        if (ORTZSHARE_read_spreadsheet(1, spec.c_str(), &table) == 0)
            for (int r = 0; r < table.row_count; ++r) {
                std::vector<std::string> row;
                for (int c = 0; c < table.col_count; ++c)
                    row.emplace_back(table.rows[r][c] ? table.rows[r][c] : "");
                while (!row.empty() && row.back().empty())
                    row.pop_back();
                rows.push_back(row);
            }
        sheet_release_memo(&table);
        return rows;
    }

    // The sheet names of a workbook, in workbook order.
    static std::vector<std::string> sheets(const std::filesystem::path& book) {
        std::vector<std::string> names;
        if (KTDB_Connect(book.string().c_str()) != 0) return names;
        char** list = nullptr;
        KTDB_Query_Table_Names(&list);
        for (int i = 0; list != nullptr && list[i] != nullptr; ++i)
            names.emplace_back(list[i]);
        zb_free_str_list(&list);
        KTDB_Disconnect_RW_Mode(0);
        return names;
    }

    static bool shown(const std::string& text) { return qx::transcript_has_text(text); }

    // Runs the wizard on the client data; the scripted events have been queued.
    int run() { return kq_standard_reg(&client); }

    // Page 1 of a new entry: the names typed, then Next.
    static void type_names(const std::string& catalog, const std::string& klass, const std::string& part) {
        qx::scripted_user()
            .set_text("STR_CAT", catalog, QX_STYLER_ACTIVATE_REASON)
            .set_text("STR_CLS", klass, QX_STYLER_ACTIVATE_REASON)
            .set_text("STR_PRT", part, QX_STYLER_ACTIVATE_REASON);
    }
    static void next() { qx::scripted_user().activate("BLO_NAV", 1); }
    static void finish() { qx::scripted_user().activate("BLO_NAV", 2); }

    kq_std_client_data client{};
    tag_t model = 0;
};
