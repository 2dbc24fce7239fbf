// The part-family member chooser: members from the template's first family, the dialog's answers,
// the save folder from the customer default and the component files copied next to the member.
#include "engine_fixture.h"
#include "support/temp_dir.h"

#include "ortzcomint/std_family.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/expressions.h"
#include "qx/families.h"
#include "qx/files.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Fixture: drive D: is mapped to dir/d and the save-folder default is D:\family\mm. Members and
// their component files therefore land in dir/d/family/mm, which saved() names.
class StdFamily : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
        fs::create_directories(dir / "d");
        QX_TEST_map_drive("D:", (dir / "d").string().c_str());
        qx::set_customer_default("KQ_PART_FAMILY_LIB_SAVE_DIR_WIN", "D:\\family\\mm");
    }
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        qx::scripted_user().clear();
        EngineFixture::TearDown();
    }
    // A template "pin.prt" with a component "tip.prt" and a family of the given members, saved.
    std::string make_template(const std::vector<std::string>& members) {
        tag_t tip = make("tip.prt");
        EXPECT_EQ(QX_PART_save(tip), 0);
        tag_t pin = make("pin.prt");
        tag_t e = NULL_TAG;
        EXPECT_EQ(QX_EXP_create_in_part(pin, "LEN=10", &e), 0);
        double origin[3] = {0, 0, 0};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(pin, spec("tip.prt").c_str(), "", "", origin, axes, -1, &inst,
                                                nullptr),
                  0);
        // With no members the template gets no family at all.
        if (!members.empty()) {
            const char* columns[] = {"NAME", "LEN"};
            tag_t family = NULL_TAG;
            EXPECT_EQ(QX_FAM_create_family(pin, "pins", 2, columns, 0, &family), 0);
            // len is raised before each row, so the first member gets LEN 20, the second 30 and
            // the third 40.
            int len = 10;
            for (const std::string& m : members) {
                std::string value = std::to_string(len += 10);
                const char* row[] = {m.c_str(), value.c_str()};
                EXPECT_EQ(QX_FAM_add_member(family, row), 0);
            }
        }
        EXPECT_EQ(QX_PART_save(pin), 0);
        return spec("pin.prt");
    }
    fs::path saved(const std::string& name) const { return dir / "d" / "family" / "mm" / name; }
};

TEST_F(StdFamily, TheMemberChosenInTheDialogIsMadeWithItsComponentFiles) {
    std::string tmpl = make_template({"pin_a", "pin_b", "pin_c"});
    qx::scripted_user()
        .check([](const qx::DialogView& v) {
            EXPECT_EQ(v.entries("FAMILY_MEMBER_LIST"), (std::vector<std::string>{"pin_a", "pin_b", "pin_c"}));
            // The list opens with the first member selected.
            EXPECT_EQ(v.text("FAMILY_MEMBER_LIST"), "pin_a");
        })
        .choose("FAMILY_MEMBER_LIST", 1)
        .press_ok();
    char* member = nullptr;
    int response = 0;
    EXPECT_EQ(ZB_STD_choose_family_member(tmpl.c_str(), &member, &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member, "D:\\family\\mm\\pin_b.prt");
    QX_free(member);
    EXPECT_TRUE(fs::exists(saved("pin_b.prt")));
    // The template's component file is copied next to the member.
    EXPECT_TRUE(fs::exists(saved("tip.prt")));
    tag_t part = NULL_TAG;
    PART_ask_part_of_filename("D:\\family\\mm\\pin_b.prt", &part);
    ASSERT_NE(part, NULL_TAG);
    tag_t e = NULL_TAG;
    double len = 0;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "LEN", &e), 0);
    QX_EXP_ask_value(e, &len);
    EXPECT_DOUBLE_EQ(len, 30);
}

TEST_F(StdFamily, OneMemberIsTakenWithoutADialogAndADoubleClickClosesTheDialog) {
    std::string tmpl = make_template({"only"});
    char* member = nullptr;
    int response = 0;
    // No dialog is scripted: with a single member it is taken directly.
    EXPECT_EQ(ZB_STD_choose_family_member(tmpl.c_str(), &member, &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member, "D:\\family\\mm\\only.prt");
    QX_free(member);

    // The host reset drops the drive mapping, customer default and dialog folder, so they are set
    // again. The old files are removed so make_template can save fresh ones.
    QX_TEST_reset_host();
    qx::set_customer_default("KQ_PART_FAMILY_LIB_SAVE_DIR_WIN", "D:\\family\\mm");
    QX_TEST_map_drive("D:", (dir / "d").string().c_str());
    QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
    fs::remove(spec("pin.prt"));
    fs::remove(spec("tip.prt"));
    tmpl = make_template({"m1", "m2"});
    // The double click alone closes the dialog with entry 1, m2; no OK press is scripted.
    qx::scripted_user().double_click("FAMILY_MEMBER_LIST", 1);
    member = nullptr;
    EXPECT_EQ(ZB_STD_choose_family_member(tmpl.c_str(), &member, &response), 0);
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member, "D:\\family\\mm\\m2.prt");
    QX_free(member);
}

TEST_F(StdFamily, CancelOrANonTemplateEstablishesNothing) {
    std::string tmpl = make_template({"pin_a", "pin_b"});
    qx::scripted_user().press_cancel();
    char* member = nullptr;
    int response = 0;
    EXPECT_EQ(ZB_STD_choose_family_member(tmpl.c_str(), &member, &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_CANCEL);
    EXPECT_EQ(member, nullptr);
    // Cancel makes no save folder.
    EXPECT_FALSE(fs::exists(dir / "d" / "family"));

    tag_t plain = make("plain.prt");
    QX_PART_save(plain);
    char** names = nullptr;
    // family starts non-null so the check shows the call writes NULL_TAG for a part without a
    // family.
    tag_t family = 1;
    EXPECT_EQ(ZB_STD_ask_family_members(spec("plain.prt").c_str(), &family, &names), 0);
    EXPECT_EQ(family, NULL_TAG);
    EXPECT_EQ(names, nullptr);
    qx::scripted_user()
        .check([](const qx::DialogView& v) { EXPECT_TRUE(v.entries("FAMILY_MEMBER_LIST").empty()); })
        .press_ok();
    EXPECT_EQ(ZB_STD_choose_family_member(spec("plain.prt").c_str(), &member, &response), 0);
    EXPECT_EQ(response, QX_STYLER_RESPONSE_OK);
    EXPECT_EQ(member, nullptr);
}

TEST_F(StdFamily, AComponentFileAlreadyInTheSaveFolderIsKept) {
    std::string tmpl = make_template({"pin_a", "pin_b"});
    fs::create_directories(saved(""));
    { std::ofstream(saved("tip.prt")) << "kept"; }
    qx::scripted_user().press_ok();
    char* member = nullptr;
    int response = 0;
    EXPECT_EQ(ZB_STD_choose_family_member(tmpl.c_str(), &member, &response), 0);
    ASSERT_NE(member, nullptr);
    QX_free(member);
    std::ifstream in(saved("tip.prt"));
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "kept");
}

TEST_F(StdFamily, SaveFolderFromTheCustomerDefaultText) {
    char path[QX_FILE_SPEC_BUFSIZE] = "x";
    // Empty or null folder text is refused with -1.
    EXPECT_EQ(zb_std_prepare_family_save_dir(1, "", path), -1);
    EXPECT_EQ(zb_std_prepare_family_save_dir(1, nullptr, path), -1);
    EXPECT_EQ(zb_std_prepare_family_save_dir(1, "D:\\a\\b\\c", path), 0);
    EXPECT_STREQ(path, "D:\\a\\b\\c");
    EXPECT_TRUE(fs::is_directory(dir / "d" / "a" / "b" / "c"));
    // A second call on the existing folder still succeeds.
    EXPECT_EQ(zb_std_prepare_family_save_dir(1, "D:\\a\\b\\c", path), 0);
    fs::create_directories(dir / "cavora");
    // A name without a drive is made under the test directory's cavora folder, which is created
    // first.
    EXPECT_EQ(zb_std_prepare_family_save_dir(1, "family_parts", path), 0);
    EXPECT_TRUE(fs::is_directory(dir / "cavora" / "family_parts"));
    // A folder longer than the host's buffer is refused and told; no folder is made at a cut path.
    const std::string deep = "D:\\" + std::string(150, 'a') + "\\" + std::string(150, 'b');
    EXPECT_EQ(zb_std_prepare_family_save_dir(1, deep.c_str(), path), -1);
    EXPECT_STREQ(path, "");
    EXPECT_FALSE(fs::exists(dir / "d" / std::string(150, 'a')));
    EXPECT_TRUE(qx::transcript_has_text("The save folder of part family members is too long"));
}

// The host finds the member list's callbacks by the names the dialog's table gives them, and the
// component drawing dialog's apply callback likewise.
TEST(StdFamilyNames, CallbacksAreExportedUnderTheirOwnNames) {
    // These names must be exported from the library.
    for (const char* name : {"STD_FAM_select_family_member_cb", "STD_FAM_double_click_family_member_cb",
                             "KQ_DR_UI_COMP_apply_cb"})
        EXPECT_TRUE(ortz::test::library_exports(ortz::test::comint_library(), name)) << name;
}

} // namespace
