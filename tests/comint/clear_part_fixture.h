// A mold project folder for the clean-up of unused part files, built through the host's own part
// calls and saved as real part files:
//   top ("ZB_TOP", DRAWING_PART "top_dwg") -> plate (loaded), sub (not loaded)
//   sub (DRAWING_PART "sub_dwg")           -> screw (read from sub's file)
// plus unused files: loose (loaded in the session), old1, old2 (part attribute "KEEP_ME"), old3
// (part attribute "keep_me"), a text file and a folder.
#pragma once

#include "ortzcomint/clear_part.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace clear_part_test {

inline std::vector<std::string> strings(char** list) {
    std::vector<std::string> out;
    for (char** p = list; p != nullptr && *p != nullptr; ++p)
        out.emplace_back(*p);
    return out;
}

inline bool shown(qx::TranscriptKind kind, const std::string& text) {
    for (const qx::TranscriptEntry& e : qx::transcript())
        if (e.kind == kind && e.text.find(text) != std::string::npos) return true;
    return false;
}

class ClearPartTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        qx::scripted_user().clear();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        QX_APP_set_application_code(1);
    }
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
        EXPECT_EQ(QX_TEST_ask_unbalanced_closes(), 0);
        EXPECT_EQ(QX_TEST_ask_open_scans(), 0);
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }

    std::string spec(const std::string& name) const { return (dir / name).string(); }
    bool exists(const std::string& file) const { return std::filesystem::exists(dir / file); }
    tag_t make(const std::string& name, const char* title = nullptr, const char* value = "1") {
        tag_t part = NULL_TAG;
        EXPECT_EQ(QX_PART_new(spec(name + ".prt").c_str(), QX_PART_UNITS_MM, &part), 0);
        if (title != nullptr) QX_ATTR_assign_string(part, title, value);
        return part;
    }
    void add(tag_t parent, const std::string& child) {
        tag_t instance = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(child + ".prt").c_str(), nullptr, child.c_str(),
                                                nullptr, nullptr, -1, &instance, nullptr),
                  0);
    }

    // Builds, saves and reopens the project: only top, plate and loose are loaded.
    void build_project() {
        for (const char* name : {"screw", "sub_dwg", "plate", "top_dwg", "old1", "loose"})
            QX_PART_save(make(name));
        QX_PART_save(make("old2", "KEEP_ME"));
        QX_PART_save(make("old3", "keep_me"));
        tag_t sub = make("sub", "DRAWING_PART", "sub_dwg");
        add(sub, "screw");
        QX_PART_save(sub);
        tag_t top = make("top", "ZB_TOP");
        QX_ATTR_assign_string(top, "DRAWING_PART", "top_dwg");
        add(top, "plate");
        add(top, "sub");
        QX_PART_save(top);
        std::ofstream(dir / "notes.txt") << "not a part";
        std::filesystem::create_directories(dir / "drawings.prt");
        ASSERT_EQ(QX_PART_close_all(), 0);

        QX_ASSEM_options_t options{};
        QX_ASSEM_ask_assem_options(&options);
        options.load_components = 0;
        QX_ASSEM_set_assem_options(&options);
        tag_t part = NULL_TAG;
        ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &part, nullptr), 0);
        top_part = part;
        ASSERT_EQ(QX_PART_open_quiet(spec("plate.prt").c_str(), &part, nullptr), 0);
        ASSERT_EQ(QX_PART_open_quiet(spec("loose.prt").c_str(), &part, nullptr), 0);
        ASSERT_EQ(QX_PART_is_loaded(spec("sub.prt").c_str()), QX_PART_NOT_LOADED);
    }

    ortz::test::TempDir dir{"clear_part"};
    tag_t top_part = NULL_TAG;
};

} // namespace clear_part_test
