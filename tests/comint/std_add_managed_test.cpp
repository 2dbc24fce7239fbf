// Adding standard parts under the product-data manager: the library model becomes an item of the
// manager (cloned from the library file, or renamed from an item the manager holds), further
// picks add instances of that item, and a failing host call anywhere in the install ends the
// loop without leaving a half-made item behind.
#include "std_add_road_fixture.h"

#include "ortzcomint/std_add.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog_fill.h"
#include "ortzcomint/std_entry.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/project.h"
#include "qx/csys.h"
#include "qx/files.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/undo.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

class StdAddManaged : public StdAddRoadFixture {
protected:
    void SetUp() override {
        StdAddRoadFixture::SetUp();
        ASSERT_EQ(QX_PDM_set_active(1), 0);
        ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    }
    static std::string part_name(tag_t part) {
        char name[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_part_name(part, name);
        return name;
    }
    static std::string component_name(tag_t instance) {
        double origin[3], matrix[9], transform[4][4];
        char file[QX_FSPEC_BUFSIZE] = "", name[QX_NAME_BUFSIZE] = "", refset[QX_NAME_BUFSIZE] = "";
        QX_ASSEM_ask_component_data(instance, file, refset, name, origin, matrix, transform);
        return name;
    }
    static std::string metric_pin() {
        return ortz::test::binary_path("/data/cavora/standard/metric/ejector/ejector_pin.prt");
    }
    // Runs the add loop itself inside the open dialog, with a record of its own.
    void add_in_dialog(kq_std_client_data* client, const std::string& file, std::vector<tag_t>* added,
                       int* rc = nullptr) {
        qx::scripted_user().check([=](const qx::DialogView& v) {
            sheet_table sheet{};
            kq_ask_sheet_data(&sheet);
            qx_list_p_t list = nullptr;
            ASSERT_EQ(QX_LIST_create(&list), 0);
            int result = zb_add_std_part(v.id(), client, &sheet, file.c_str(), list);
            if (rc != nullptr) *rc = result;
            int n = 0;
            QX_LIST_ask_count(list, &n);
            for (int i = 0; i < n; ++i) {
                tag_t occ = NULL_TAG;
                QX_LIST_ask_item(list, i, &occ);
                added->push_back(occ);
            }
            QX_LIST_delete(&list);
        });
    }
};

TEST_F(StdAddManaged, ACloneOfTheLibraryFileBecomesAnItemAndPicksAddInstancesOfIt) {
    choose_ejector_pin("5");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "POINT");
    user.press_apply();
    user.answer_point({10, 20, 0});
    user.answer_point({30, 40, 0});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);

    auto added = components();
    ASSERT_EQ(added.size(), 2u) << qx::transcript_text();
    tag_t part = QX_ASSEM_ask_child_of_instance(added[0]);
    EXPECT_EQ(QX_ASSEM_ask_child_of_instance(added[1]), part);
    EXPECT_EQ(part_name(part), "@DB/ejector_pin/A");
    EXPECT_EQ(component_name(added[0]), "ejector_pin");
    EXPECT_EQ(component_name(added[1]), "ejector_pin");
    EXPECT_EQ(KQ_TQMGR_ask_part_exists("ejector_pin", "master"), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "pdm" / "ejector_pin_A.prt"));
    EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 5);
    int value = 0, found = 0;
    QX_ATTR_ask_integer(part, "ZB_STANDARD_PART_ROOT", &value, &found);
    EXPECT_TRUE(found && value == 1);
    // The library model itself is left as it is and nothing lands in the project folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "ejector_pin.prt"));

    // A later session that uses the same manager folder knows the item and opens it.
    QX_TEST_reset_host();
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    EXPECT_EQ(KQ_TQMGR_ask_part_exists("ejector_pin", "master"), 1);
    tag_t reopened = NULL_TAG;
    EXPECT_EQ(QX_PART_open("@DB/ejector_pin/A", &reopened, nullptr), 0);
}

TEST_F(StdAddManaged, ASecondCloneIsANewItemAndTheFirstKeepsItsSize) {
    for (const char* size : {"5", "6"}) {
        choose_ejector_pin(size);
        auto& user = qx::scripted_user();
        user.choose_text("POSITION", "POINT");
        user.press_apply();
        user.answer_point({std::atof(size) * 10, 0, 0});
        user.press_cancel();
        ASSERT_EQ(kq_anycatalog(), 0);
    }
    auto added = components();
    ASSERT_EQ(added.size(), 2u) << qx::transcript_text();
    tag_t first = QX_ASSEM_ask_child_of_instance(added[0]), second = QX_ASSEM_ask_child_of_instance(added[1]);
    EXPECT_EQ(part_name(first), "@DB/ejector_pin/A");
    EXPECT_EQ(part_name(second), "@DB/ejector_pin_1/A");
    EXPECT_DOUBLE_EQ(expression(first, "PIN_DIA"), 5);
    EXPECT_DOUBLE_EQ(expression(second, "PIN_DIA"), 6);
}

TEST_F(StdAddManaged, AnItemIsInstalledByRenameAndFurtherInstancesTakeCutNames) {
    // The library part held by the manager under a long part number (install type "RVM_CLONE").
    const std::string number = "EJECTOR_PIN_LIBRARY_ITEM_0001";
    char encoded[QX_FSPEC_BUFSIZE] = "";
    ASSERT_EQ(QX_PDM_import_part(metric_pin().c_str(), number.c_str(), "A", encoded), 0);
    kq_std_client_data client{};
    client.install_type = 3;
    std::vector<tag_t> added;
    choose_ejector_pin("6");
    auto& user = qx::scripted_user();
    user.choose_text("POSITION", "POINT");
    user.set_value("DISP_RENAME_DLG", 1);
    add_in_dialog(&client, number, &added);
    user.answer_point({1, 2, 0});
    user.answer_text("proj_" + number); // the rename dialog: the proposed name taken
    user.answer_point({3, 4, 0});
    user.press_cancel();
    ASSERT_EQ(kq_anycatalog(), 0);

    ASSERT_EQ(added.size(), 2u) << qx::transcript_text();
    tag_t part = QX_ASSEM_ask_prototype_of_occ(added[0]);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(added[1]), part);
    EXPECT_EQ(part_name(part), "@DB/proj_" + number + "/A");
    EXPECT_EQ(client.edited_occurrence, added[1]);
    // The first copy takes the full number; another instance a name cut to 30 characters.
    EXPECT_EQ(component_name(QX_ASSEM_ask_inst_of_part_occ(added[0])), "proj_" + number);
    EXPECT_EQ(component_name(QX_ASSEM_ask_inst_of_part_occ(added[1])), ("proj_" + number).substr(0, 30));
    EXPECT_DOUBLE_EQ(expression(part, "PIN_DIA"), 6);
    EXPECT_EQ(KQ_TQMGR_ask_part_exists(("proj_" + number).c_str(), "master"), 1);
}

TEST_F(StdAddManaged, ARenameOfALoadedNumberAsksAndNoEndsTheLoop) {
    const std::string number = "PIN_ITEM";
    char encoded[QX_FSPEC_BUFSIZE] = "";
    ASSERT_EQ(QX_PDM_import_part(metric_pin().c_str(), number.c_str(), "A", encoded), 0);
    tag_t loaded = NULL_TAG;
    ASSERT_EQ(QX_PART_open_quiet(encoded, &loaded, nullptr), 0); // the file names a loaded part
    for (int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        kq_std_client_data client{};
        client.install_type = 3;
        std::vector<tag_t> added;
        choose_ejector_pin("6");
        auto& user = qx::scripted_user();
        user.choose_text("POSITION", "WCS");
        add_in_dialog(&client, number, &added);
        user.answer_question(answer);
        user.press_cancel();
        ASSERT_EQ(kq_anycatalog(), 0);
        EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question, "Part number already exists"));
        if (answer == 2) {
            EXPECT_TRUE(added.empty());
        } else {
            // "Yes " clones the item: a new item of the manager's numbering.
            ASSERT_EQ(added.size(), 1u);
            std::string name = part_name(QX_ASSEM_ask_prototype_of_occ(added[0]));
            EXPECT_EQ(name.rfind("@DB/QX", 0), 0u) << name;
        }
    }
}

TEST_F(StdAddManaged, EachHostCallOfTheInstallFailingInTurn) {
    kq_std_client_data client{};
    client.install_type = 1;
    std::string folder;
    add_with_each_host_call_failing(
        &client, metric_pin(),
        [&](int n) {
            // A manager of its own for every run: what a run leaves behind is its own (a failed
            // run's items stay with the manager, which undo does not reach).
            QX_TEST_pdm_forget_items();
            folder = spec("pdm" + std::to_string(n));
            ASSERT_EQ(QX_PDM_set_folder(folder.c_str()), 0);
        },
        [&](int) {
            // Every part file in the manager's folder is an item the manager holds.
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
                std::string leaf = entry.path().filename().string();
                if (leaf == "pdm_items.json") continue;
                std::string item = leaf.substr(0, leaf.rfind('_'));
                EXPECT_EQ(KQ_TQMGR_ask_part_exists(item.c_str(), "master"), 1) << leaf;
            }
        });
}

} // namespace
