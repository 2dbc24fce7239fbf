// The standard-part dialog's geometric link and the die dialog's page of other images, each seen
// where it leaves its mark: the link in the dimension field and as a lock on the part, the images
// as the files of the folder chosen.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_entry.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/dialog_items.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Tests two actions of the standard-part dialogs, each judged by the mark it leaves.
// STD_geolink_act_cb, run in a small dialog of LIST_DIM, DIM_CHANGE and LOCK_EXP, turns two picked
// edges into a new expression of the remembered part, writes a reference to it into DIM_CHANGE and
// locks the selected row. The die dialog's other-image page lists the files of the folder chosen
// in BMP_DIR. Typing the name of a placed part brings back that part's choices. Picks, choices and
// checks are queued on the scripted user before kq_anycatalog runs the dialog, and TearDown
// requires its report to be empty and clears the remembered occurrence.
class StdDialogLinks : public EngineFixture {
protected:
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        kq_set_std_occ_save(NULL_TAG);
        EngineFixture::TearDown();
    }
};

// link_plate holds a 100 by 80 by 20 block. It is both the work part and the remembered part, so
// the new expression is expected in it.
TEST_F(StdDialogLinks, AGeometricLinkFillsTheFieldAndLocksTheRow) {
    QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
    tag_t plate = make("link_plate.prt");
    double corner[3] = {0, 0, 0};
    const char* sizes[3] = {"100", "80", "20"};
    tag_t block = NULL_TAG, body = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &block), 0);
    QX_MODL_ask_feat_body(block, &body);
    int n = 0;
    tag_t* list = nullptr;
    QX_MODL_ask_body_edges(body, &n, &list);
    // The edges are copied out before QX_free releases the array the query returned.
    std::vector<tag_t> edges(list, list + n);
    QX_free(list);
    ASSERT_EQ(ASSY_set_work_part(plate), 0);
    kq_set_std_occ_save(plate);
    // Two edges across the block: their distance becomes an expression of the plate.
    tag_t far_edge = NULL_TAG;
    // best starts at -1 so that edges[0], at distance 0 from itself, is taken first and any edge
    // further away replaces it. far_edge ends as the edge at the greatest minimum distance from
    // edges[0].
    double best = -1, p1[3], p2[3];
    for (tag_t e : edges) {
        double d = 0;
        QX_MODL_ask_minimum_dist(edges[0], e, nullptr, nullptr, &d, p1, p2);
        if (d > best) best = d, far_edge = e;
    }
    // The two selection prompts are answered in order: pick edges[0], OK, then pick far_edge, OK.
    auto& user = qx::scripted_user();
    user.pick({edges[0]});
    user.press_ok();
    user.pick({far_edge});
    user.press_ok();
    const char* items = R"({"id": "LIST_DIM", "kind": "single_list"}, {"id": "DIM_CHANGE", "kind": "text"},
        {"id": "LOCK_EXP", "kind": "action_button", "label": "Lock"})";
    std::string field, label;
    Strings rows;
    ASSERT_EQ(run_in_dialog(dir, items,
                            [&](int d) {
                                // Row 0 is DEPTH=5, and selecting it makes DEPTH the target of the
                                // link. WIDTH is a second row that must stay unlocked.
                                zb_put_dim_list(d, Strings{"DEPTH", "WIDTH"}, Strings{"5", "7"});
                                ORTZSHARE_UI_select_item_index(d, "LIST_DIM", 0);
                                EXPECT_EQ(STD_geolink_act_cb(d, nullptr, nullptr), 0);
                                field = ortz::dialog_item_text(d, "DIM_CHANGE");
                                // The label and the rows are read while the dialog is still open,
                                // because the view is gone after run_in_dialog returns.
                                label = qx::open_dialog()->label("LOCK_EXP");
                                rows = qx::open_dialog()->entries("LIST_DIM");
                            }),
              0);
    // The field holds the quoted part and the new expression's name; the row is locked.
    ASSERT_EQ(field.rfind("\"link_plate\"::", 0), 0u) << field;
    std::string name = field.substr(std::string("\"link_plate\"::").size());
    tag_t exp = NULL_TAG;
    EXPECT_EQ(QX_EXP_ask_tag_of_name(plate, name.c_str(), &exp), 0) << name;
    EXPECT_NE(exp, NULL_TAG) << name;
    EXPECT_TRUE(zb_is_exp_locked(plate, "DEPTH"));
    EXPECT_FALSE(zb_is_exp_locked(plate, "WIDTH"));
    EXPECT_EQ(label, "Unlock");
    ASSERT_FALSE(rows.empty());
    // The locked row is shown with a leading "*".
    EXPECT_EQ(rows[0].rfind("*DEPTH", 0), 0u) << rows[0];
}

// set_app(2) together with STAMVEX_DIR selects the die dialog. KQ_OTHER_BITMAP names two folders
// separated by a comma, and they become the BMP_DIR entries.
TEST_F(StdDialogLinks, OtherImagesAreTheFilesOfTheFolderChosen) {
    // The shipped die tree; the site names two folders of images.
    set_app(2);
    const std::string tree = ortz::test::binary_path("/data/stamvex");
    qx::set_environment_variable("STAMVEX_DIR", tree);
    QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/stamvex/application").c_str());
    qx::set_customer_default("TOOLING_StandardPartEntry", "1");
    qx::set_customer_default("KQ_OTHER_BITMAP", "templates,drafting/hole_report");
    tag_t top = make("links_top.prt");
    QX_ATTR_assign_string(top, "SVX_PROJECT", "1");
    // Lists the non-directory entries of a folder, sorted, as the expected BMP_LIST contents.
    auto files_of = [&](const std::string& folder) {
        Strings files;
        for (const auto& e : std::filesystem::directory_iterator(tree + "/" + folder))
            if (!e.is_directory()) files.push_back(e.path().filename().string());
        std::sort(files.begin(), files.end());
        return files;
    };
    const Strings templates = files_of("templates"), reports = files_of("drafting/hole_report");
    // At least two templates are needed because the script chooses entry 1 and then expects a
    // different image.
    ASSERT_GE(templates.size(), 2u);
    ASSERT_FALSE(reports.empty());
    Strings listed_first, listed_second;
    std::string first_image, chosen_image, other_folder_image;
    auto& user = qx::scripted_user();
    user.check([&](const qx::DialogView& v) {
        listed_first = v.entries("BMP_LIST");
        first_image = v.bitmap("BMP_INFO");
    });
    user.choose("BMP_LIST", 1);
    user.check([&](const qx::DialogView& v) { chosen_image = v.bitmap("BMP_INFO"); });
    user.choose_text("BMP_DIR", "drafting/hole_report");
    user.check([&](const qx::DialogView& v) {
        listed_second = v.entries("BMP_LIST");
        other_folder_image = v.bitmap("BMP_INFO");
    });
    user.press_cancel();
    // The queued choices and checks play out while kq_anycatalog runs the dialog. The captured
    // lists are sorted afterwards, so the dialog's listing order does not matter.
    ASSERT_EQ(kq_anycatalog(), 0);
    std::sort(listed_first.begin(), listed_first.end());
    std::sort(listed_second.begin(), listed_second.end());
    EXPECT_EQ(listed_first, templates);
    EXPECT_EQ(listed_second, reports);
    // Each image shown is the file itself, in its folder.
    auto is_file_of = [&](const std::string& shown, const std::string& folder) {
        // Backslashes become slashes so a Windows-style path parses. equivalent compares the
        // folders themselves, however each path is spelled.
        std::string path = shown;
        std::replace(path.begin(), path.end(), '\\', '/');
        std::filesystem::path p(path);
        return std::filesystem::is_regular_file(p) &&
               std::filesystem::equivalent(p.parent_path(), std::filesystem::path(tree + "/" + folder));
    };
    EXPECT_TRUE(is_file_of(first_image, "templates")) << first_image;
    EXPECT_TRUE(is_file_of(chosen_image, "templates")) << chosen_image;
    EXPECT_NE(first_image, chosen_image);
    EXPECT_TRUE(is_file_of(other_folder_image, "drafting/hole_report")) << other_folder_image;
}

// First run: a D4 ejector pin is placed at the origin, and its proposed name is read after Apply.
TEST_F(StdDialogLinks, ATypedNameOfAPlacedPartTakesItsChoices) {
    // A site whose dialog shows the name field: typing the name of the pin placed first (D4) brings
    // back that pin's choices and offers it as an existing part, so Apply adds another copy of it.
    qx::set_environment_variable("CAVORA_DIR", ortz::test::binary_path("/data/cavora"));
    QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
    qx::set_customer_default("TOOLING_StandardPartEntry", "1");
    tag_t top = make("name_top.prt");
    QX_ATTR_assign_string(top, "ZB_TOP", "1");
    QX_ATTR_assign_string(top, "ZB_PROJECT", "1");
    std::string placed;
    auto& user = qx::scripted_user();
    user.choose_text("CAT", "ORTZ_EJECTOR");
    user.choose_text("CLASS", "Straight Pins");
    user.choose_text("PARTLIST", "Ejector Pin");
    user.choose_text("OPT_0", "4");
    user.choose_text("POSITION", "ABSOLUTE");
    user.press_apply();
    user.answer_point({0, 0, 0});
    // Read after Apply, so this is the name of the part just placed.
    user.check([&](const qx::DialogView& v) { placed = v.text("STD_NAME"); });
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    ASSERT_FALSE(placed.empty());
    tag_t pin = ortz::loaded_part_of_name(placed);
    ASSERT_NE(pin, NULL_TAG) << placed;

    std::string option;
    bool offered = false;
    user.choose_text("CAT", "ORTZ_EJECTOR");
    user.choose_text("CLASS", "Straight Pins");
    user.choose_text("PARTLIST", "Ejector Pin");
    user.choose_text("OPT_0", "3");
    // The check runs inside the open dialog and makes the field visible so the typed text can
    // reach it.
    user.check([&](const qx::DialogView& v) { KQ_UI_set_item_visible(v.id(), "STD_NAME", 1); });
    // The activate reason makes the typed name take effect as if Enter were pressed.
    user.set_text("STD_NAME", placed, QX_STYLER_ACTIVATE_REASON);
    user.check([&](const qx::DialogView& v) {
        option = v.text("OPT_0");
        offered = v.visible("STD_OPT");
    });
    // Choosing "Add Instance" places the existing part again rather than a new D3 part, even
    // though OPT_0 was set to 3 before the name was typed.
    user.choose_text("STD_OPT", "Add Instance");
    user.choose_text("POSITION", "ABSOLUTE");
    user.press_apply();
    user.answer_point({20, 0, 0});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);
    EXPECT_EQ(option, "4");
    EXPECT_TRUE(offered);
    // Two copies of the one D4 pin.
    int n = 0;
    tag_t* occs = nullptr;
    // The occurrence array is freed right after the call; only the count is kept.
    QX_ASSEM_ask_occs_of_part(top, pin, &n, &occs);
    QX_free(occs);
    EXPECT_EQ(n, 2);
    tag_t dia = NULL_TAG;
    double v = 0;
    // PIN_DIA of 4 shows that the two occurrences are copies of the D4 part.
    QX_EXP_ask_tag_of_name(pin, "PIN_DIA", &dia);
    ASSERT_EQ(QX_EXP_ask_value(dia, &v), 0);
    EXPECT_DOUBLE_EQ(v, 4);
}

} // namespace
