// More of the add road: the shipped inch library (new part, another instance, edit), the install
// of a library model through its drawing part, and a failing host call anywhere in the ordinary
// install.
#include "std_add_road_fixture.h"

#include "qx/parts.h"
#include "qx/transcript.h"

#include <filesystem>

namespace {

// A file specification with '/' separators.
std::string slashed(std::string spec) {
    for (char& c : spec)
        if (c == '\\') c = '/';
    return spec;
}

class StdAddInch : public StdAddRoadFixture {
protected:
    StdAddInch() { top_units = QX_PART_UNITS_INCH; }
};

TEST_F(StdAddInch, NewPartAnotherInstanceAndEditOnTheInchLibrary) {
    auto& user = qx::scripted_user();
    user.choose_text("CAT", "ORTZ_SCREW_IN");
    user.choose_text("CLASS", "Socket Head Cap Screws");
    user.choose_text("PARTLIST", "Socket Head Cap Screw");
    user.choose_text("OPT_0", "1/4-20");
    user.choose_text("POSITION", "POINT");
    user.press_apply();
    user.answer_point({1, 2, 0});
    user.answer_point({3, 2, 0});
    user.choose("STD_OPT", 1); // edit the part just placed
    user.choose_text("OPT_0", "5/16-18");
    user.press_apply();
    user.choose("STD_OPT", 0); // and one more instance of it, at the WCS
    user.choose_text("POSITION", "WCS");
    user.press_apply();
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);

    auto added = components();
    ASSERT_EQ(added.size(), 3u) << qx::transcript_text();
    tag_t part = QX_ASSEM_ask_child_of_instance(added[0]);
    for (tag_t instance : added)
        EXPECT_EQ(QX_ASSEM_ask_child_of_instance(instance), part);
    int units = 0;
    QX_PART_ask_units(part, &units);
    EXPECT_EQ(units, QX_PART_UNITS_INCH);
    EXPECT_DOUBLE_EQ(expression(part, "SCREW_DIA"), 0.3125);
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    EXPECT_NE(std::string(file).find("proj_top_shcs"), std::string::npos) << file;
    double origin[3], matrix[9], transform[4][4];
    char name[QX_FSPEC_BUFSIZE], component[QX_NAME_BUFSIZE], refset[QX_NAME_BUFSIZE];
    ASSERT_EQ(QX_ASSEM_ask_component_data(added[1], name, refset, component, origin, matrix, transform), 0);
    EXPECT_DOUBLE_EQ(origin[0], 3);
    EXPECT_DOUBLE_EQ(origin[1], 2);
}

class StdAddDrawingPart : public StdAddRoadFixture {
protected:
    // lib/plug.prt names its drawing part (`drawing_value`); lib/plug_dwg.prt holds plug.prt.
    void library(const char* drawing_value) {
        std::filesystem::create_directories(dir / "lib");
        tag_t plug = make("lib/plug.prt");
        QX_ATTR_assign_string(plug, "DRAWING_PART", drawing_value);
        ASSERT_EQ(QX_PART_save(plug), 0);
        tag_t drawing = make("lib/plug_dwg.prt");
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(drawing, spec("lib/plug.prt").c_str(), "", "", origin, axes,
                                                -1, &instance, nullptr),
                  0);
        ASSERT_EQ(QX_PART_save(drawing), 0);
        tag_t outside = make("outside_dwg.prt");
        ASSERT_EQ(QX_PART_save(outside), 0);
        for (tag_t p : {outside, drawing, plug})
            ASSERT_EQ(QX_PART_close(p, 0), 0);
        ASSERT_EQ(PART_set_displayed_part(top), 0);
    }
    // Adds the library model at the WCS inside the open dialog; the part added.
    tag_t add_plug() {
        tag_t added = NULL_TAG;
        choose_ejector_pin("6");
        auto& user = qx::scripted_user();
        user.choose_text("POSITION", "WCS");
        user.check([&](const qx::DialogView& v) {
            kq_std_client_data client{};
            client.install_type = 1;
            sheet_table sheet{};
            kq_ask_sheet_data(&sheet);
            qx_list_p_t list = nullptr;
            ASSERT_EQ(QX_LIST_create(&list), 0);
            EXPECT_EQ(zb_add_std_part(v.id(), &client, &sheet, spec("lib/plug.prt").c_str(), list), 0);
            int n = 0;
            QX_LIST_ask_count(list, &n);
            tag_t occ = NULL_TAG;
            if (n == 1) QX_LIST_ask_item(list, 0, &occ);
            added = QX_ASSEM_ask_prototype_of_occ(occ);
            QX_LIST_delete(&list);
        });
        user.press_cancel();
        EXPECT_EQ(kq_anycatalog(), 0);
        return added;
    }
};

TEST_F(StdAddDrawingPart, TheModelIsInstalledThroughItsDrawingPart) {
    library("plug_dwg.prt");
    tag_t part = add_plug();
    ASSERT_NE(part, NULL_TAG) << qx::transcript_text();
    char file[QX_FSPEC_BUFSIZE] = "", value[QX_NAME_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    // The component is the drawing's first component, copied beside the installed drawing.
    EXPECT_EQ(slashed(file), slashed(spec("plug.prt")));
    EXPECT_TRUE(std::filesystem::exists(dir / "proj_top_plug_dwg.prt"));
    int found = 0;
    QX_ATTR_ask_string(part, "DRAWING_PART", value, &found);
    EXPECT_TRUE(found);
    EXPECT_STREQ(value, "proj_top_plug_dwg.prt");
}

TEST_F(StdAddDrawingPart, ADrawingNamedOutsideTheModelsFolderIsNotUsed) {
    library("../outside_dwg.prt");
    tag_t part = add_plug();
    ASSERT_NE(part, NULL_TAG) << qx::transcript_text();
    char file[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, file);
    EXPECT_EQ(slashed(file), slashed(spec("proj_top_plug.prt")));
    EXPECT_FALSE(std::filesystem::exists(dir / "proj_outside_dwg.prt"));
}

class StdAddFailures : public StdAddRoadFixture {};

TEST_F(StdAddFailures, EachHostCallOfTheOrdinaryInstallFailingInTurn) {
    kq_std_client_data client{};
    client.install_type = 1;
    const std::string library =
        ortz::test::binary_path("/data/cavora/standard/metric/ejector/ejector_pin.prt");
    add_with_each_host_call_failing(
        &client, library,
        [&](int) {
            // Every run installs anew: the copy an earlier run made goes first.
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec))
                if (entry.path().filename().string().find("_ejector_pin") != std::string::npos)
                    std::filesystem::remove(entry.path(), ec);
        },
        [&](int) {
            // The project folder holds the project and at most the one installed copy, named after
            // the project part (numbered when a run before left a part of that name loaded).
            std::error_code ec;
            int copies = 0;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec)) {
                if (entry.path().extension() != ".prt") continue;
                std::string leaf = entry.path().filename().string();
                if (leaf == "proj_top.prt") continue;
                ++copies;
                EXPECT_TRUE(leaf.starts_with("proj_top_ejector_pin")) << leaf;
            }
            EXPECT_LE(copies, 1);
        });
}

} // namespace
