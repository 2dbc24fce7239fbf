// Parts and part files through the C interface: names, loading, work/displayed part, PDM mode,
// and the part-file round trip (save -> reopen -> save gives the same file).
#include "core_fixture.h"
#include "core_model/core.h"
#include "model/hooks.h"
#include "model/objects.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/libneeds_bom_draft.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/path.h"
#include "qx/refsets.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/udobj.h"
#include "qx/undo.h"
#include "qx/whole_files.h"
#include "support/temp_dir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

class CoreParts : public CoreFixture {};

TEST_F(CoreParts, NameFormsAndFindByEveryForm) {
    tag_t part = make("Mold_Top.prt");
    char buffer[QX_FSPEC_BUFSIZE];
    struct Case {
        int (*ask)(tag_t, char*);
        std::string want;
    } cases[] = {
        {QX_PART_ask_part_name, spec("Mold_Top.prt")},
        {QX_PART_ask_file_name, "Mold_Top.prt"},
        {QX_PART_ask_simple_name, "Mold_Top"},
        {QX_PART_ask_display_name, "Mold_Top"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.ask(part, buffer), 0);
        EXPECT_EQ(buffer, c.want);
        tag_t found = NULL_TAG;
        ASSERT_EQ(PART_ask_part_of_filename(c.want.c_str(), &found), 0);
        EXPECT_EQ(found, part) << c.want;
    }
    // Case and separators do not matter; a name not loaded gives none, not a failure.
    std::string windows = spec("MOLD_TOP.PRT");
    for (char& ch : windows)
        if (ch == '/') ch = '\\';
    tag_t found = NULL_TAG;
    EXPECT_EQ(PART_ask_part_of_filename(windows.c_str(), &found), 0);
    EXPECT_EQ(found, part);
    EXPECT_EQ(PART_ask_part_of_filename("other.prt", &found), 0);
    EXPECT_EQ(found, NULL_TAG);
    EXPECT_EQ(QX_PART_is_loaded("mold_top"), QX_PART_FULLY_LOADED);
    EXPECT_EQ(QX_PART_is_loaded("other"), QX_PART_NOT_LOADED);
    EXPECT_EQ(QX_PART_ask_simple_name(12345, buffer), QX_ERR_not_a_part);
    // A second part of the same name is refused.
    tag_t again = NULL_TAG;
    EXPECT_EQ(QX_PART_new(spec("mold_top.prt").c_str(), 1, &again), QX_ERR_part_already_loaded);
}

// A name relative to the base folder finds the part of its file, however the path is spelled, and
// a plain name finds the part of that file name from any base folder.
TEST_F(CoreParts, RelativeNamesFindThePartOfTheirFile) {
    std::filesystem::create_directories(dir / "base");
    std::filesystem::create_directories(dir / "other");
    tag_t plate = make("base/plate.prt");
    tag_t pin = make("pin.prt");
    struct Case {
        const char* base;
        const char* name;
        tag_t want;
    } cases[] = {
        {"base", "plate.prt", plate},          {"base", "./PLATE.PRT", plate},
        {"base", "x/../plate.prt", plate},     {"base", "../pin.prt", pin},
        {"base", "../base/plate.prt", plate},  {"base", "pin", pin},
        {"other", "../base/plate.prt", plate}, {"other", "plate.prt", plate},
        {"other", "../other/pin.prt", pin},    {"other", "../nothing.prt", NULL_TAG},
    };
    for (const Case& c : cases) {
        qx::set_base_folder(dir / c.base);
        tag_t found = 1;
        ASSERT_EQ(PART_ask_part_of_filename(c.name, &found), 0);
        EXPECT_EQ(found, c.want) << c.base << " " << c.name;
    }
}

// Finding a part by name follows the parts loaded, renamed, closed and taken back by an undo.
TEST_F(CoreParts, FindByNameFollowsSaveAsCloseAndUndo) {
    auto found = [](const std::string& name) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(PART_ask_part_of_filename(name.c_str(), &part), 0);
        return part;
    };
    tag_t a = make("a.prt"), b = make("b.prt");
    EXPECT_EQ(found("b"), b);
    ASSERT_EQ(QX_PART_save_as(b, spec("c.prt").c_str()), 0);
    EXPECT_EQ(found("c"), b);
    EXPECT_EQ(found(spec("c.prt")), b);
    EXPECT_EQ(found("b"), NULL_TAG);

    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "parts", &mark), 0);
    tag_t d = make("d.prt");
    EXPECT_EQ(found("d"), d);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(found("d"), NULL_TAG);
    tag_t d_again = make("d.prt");
    EXPECT_NE(d_again, d);
    EXPECT_EQ(found("d"), d_again);

    ASSERT_EQ(QX_PART_close(a, 0), 0);
    EXPECT_EQ(found("a"), NULL_TAG);
    EXPECT_EQ(found("c"), b);
}

TEST_F(CoreParts, WorkDisplayAndRootPartWithRefusedSet) {
    tag_t a = make("a.prt");
    tag_t b = make("b.prt", QX_PART_UNITS_INCH);
    EXPECT_EQ(CONTEXT_ask_work_part(), b);
    EXPECT_EQ(QX_PART_ask_display_part(), b);
    EXPECT_EQ(CONTEXT_ask_root_part(), b);
    ASSERT_EQ(ASSY_set_work_part(a), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), a);
    EXPECT_EQ(QX_PART_ask_display_part(), b);
    QX_TEST_fail_call("ASSY_set_work_part", 3515001, 1, 0);
    EXPECT_EQ(ASSY_set_work_part(b), 3515001);
    EXPECT_EQ(CONTEXT_ask_work_part(), a);
    QX_TEST_fail_call("PART_set_displayed_part", 3515002, 1, 0);
    EXPECT_EQ(PART_set_displayed_part(a), 3515002);
    ASSERT_EQ(PART_set_displayed_part(a), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), a);
    ASSERT_EQ(QX_PART_set_root_part(b), 0);
    EXPECT_EQ(CONTEXT_ask_root_part(), b);
    int units = 0;
    ASSERT_EQ(QX_PART_ask_units(b, &units), 0);
    EXPECT_EQ(units, QX_PART_UNITS_INCH);
    EXPECT_EQ(QX_PART_ask_num_parts(), 2);
    EXPECT_EQ(QX_PART_ask_nth_part(1), b);
    ASSERT_EQ(QX_PART_close(a, 0), 0);
    EXPECT_EQ(QX_PART_ask_display_part(), NULL_TAG);
    EXPECT_EQ(CONTEXT_ask_work_part(), NULL_TAG);
    EXPECT_EQ(QX_OBJ_ask_status(a), QX_OBJ_DELETED);
}

TEST_F(CoreParts, SaveReopenGivesTheSamePartAndHandlesSurvive) {
    tag_t child = make("child.prt");
    ASSERT_EQ(QX_ATTR_assign_string(child, "ZB_STANDARD_PART", "1"), 0);
    ASSERT_EQ(QX_PART_save(child), 0);
    tag_t top = make("top.prt", QX_PART_UNITS_INCH);
    ASSERT_EQ(QX_ATTR_assign_string(top, "ZB_TOP", "top"), 0);
    ASSERT_EQ(QX_ATTR_assign_integer(top, "KQ_ALL_NO", 7), 0);
    double origin[3] = {10, 20, 30}, axes[6] = {0, 1, 0, -1, 0, 0};
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", "CHILD", origin, axes, -1,
                                            &inst, nullptr),
              0);
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, child);
    ASSERT_NE(occ, NULL_TAG);
    ASSERT_EQ(QX_ATTR_assign_string(occ, "ZB_SMART_POSITION", "occ-side"), 0);
    tag_t refset = NULL_TAG; // made after the occurrence: the file order must not depend on it
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &inst, 1, &refset), 0);
    ASSERT_EQ(QX_ATTR_assign_real(refset, "WEIGHT", 1.5), 0);
    char* inst_handle = nullptr;
    char* occ_handle = nullptr;
    ASSERT_EQ(QX_OBJ_ask_handle(inst, &inst_handle), 0);
    ASSERT_EQ(QX_OBJ_ask_handle(occ, &occ_handle), 0);
    ASSERT_EQ(QX_PART_set_status(top, 1), 0);
    ASSERT_EQ(QX_PART_set_description(top, "Mold assembly a2"), 0);
    ASSERT_EQ(QX_PART_save(top), 0);
    std::string first = ortz::test::read_file(dir / "top.prt");
    ASSERT_FALSE(first.empty());

    ASSERT_EQ(QX_PART_close_all(), 0);
    tag_t found = NULL_TAG;
    EXPECT_EQ(QX_OBJ_ask_tag_of_handle(inst_handle, &found), 0);
    EXPECT_EQ(found, NULL_TAG);

    // Children are listed and attributes read without loading.
    int n = 0;
    char** names = nullptr;
    ASSERT_EQ(QX_PART_ask_file_child_names(spec("top.prt").c_str(), &n, &names), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::string(names[0]), spec("child.prt"));
    QX_free_string_array(n, names);
    QX_ATTR_info_t* info = nullptr;
    ASSERT_EQ(QX_ATTR_read_part_file_attributes(spec("top.prt").c_str(), &n, &info), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(info[0].title, "ZB_TOP");
    EXPECT_STREQ(info[1].value, "7");
    QX_free(info);
    EXPECT_EQ(QX_PART_ask_num_parts(), 0);

    tag_t reopened = NULL_TAG;
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &reopened, &status), 0);
    EXPECT_EQ(status.failed, 0);
    QX_PART_free_load_status(&status);
    EXPECT_EQ(QX_PART_ask_num_parts(), 2);
    ASSERT_EQ(QX_OBJ_ask_tag_of_handle(inst_handle, &found), 0);
    EXPECT_EQ(QX_ASSEM_ask_parent_of_instance(found), reopened);
    tag_t occ2 = NULL_TAG;
    ASSERT_EQ(QX_OBJ_ask_tag_of_handle(occ_handle, &occ2), 0);
    ASSERT_NE(occ2, NULL_TAG);
    char value[QX_NAME_BUFSIZE];
    int got = 0;
    ASSERT_EQ(QX_ATTR_ask_string(occ2, "ZB_SMART_POSITION", value, &got), 0);
    EXPECT_EQ(got, 1);
    EXPECT_STREQ(value, "occ-side");
    double t[4][4];
    ASSERT_EQ(QX_ASSEM_ask_transform_of_occ(occ2, t), 0);
    EXPECT_DOUBLE_EQ(t[0][3], 10);
    EXPECT_DOUBLE_EQ(t[1][0], 1); // X axis of the component is the parent's Y
    int part_status = -1;
    ASSERT_EQ(QX_PART_ask_status(reopened, &part_status), 0);
    EXPECT_EQ(part_status, 1);
    char* description = nullptr;
    ASSERT_EQ(QX_PART_ask_description(reopened, &description), 0);
    EXPECT_STREQ(description, "Mold assembly a2");
    QX_free(description);
    QX_free(inst_handle);
    QX_free(occ_handle);

    ASSERT_EQ(QX_PART_save(reopened), 0);
    EXPECT_EQ(ortz::test::read_file(dir / "top.prt"), first);
}

TEST_F(CoreParts, OpenReportsMissingComponentsAndPartialLoads) {
    tag_t child = make("c.prt");
    ASSERT_EQ(QX_PART_save(child), 0);
    tag_t top = make("t.prt");
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("c.prt").c_str(), nullptr, "", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("c.prt").c_str(), nullptr, "", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close(top, 1), 0);
    EXPECT_EQ(QX_PART_ask_num_parts(), 0);

    QX_ASSEM_options_t options;
    ASSERT_EQ(QX_ASSEM_ask_assem_options(&options), 0);
    QX_ASSEM_options_t partial = options;
    partial.load_fully = 0;
    ASSERT_EQ(QX_ASSEM_set_assem_options(&partial), 0);
    tag_t opened = NULL_TAG;
    ASSERT_EQ(QX_PART_open_quiet(spec("t.prt").c_str(), &opened, nullptr), 0);
    EXPECT_EQ(QX_PART_ask_display_part(), NULL_TAG); // quiet: nothing made current
    EXPECT_EQ(QX_PART_is_loaded("c.prt"), QX_PART_PARTIALLY_LOADED);
    int occs = 0;
    tag_t* list = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(NULL_TAG, PART_ask_part_of_filename("c", &child) == 0 ? child : 0,
                                        &occs, &list),
              0);
    EXPECT_EQ(occs, 2);
    QX_free(list);
    ASSERT_EQ(QX_PART_load_fully(child), 0);
    EXPECT_EQ(QX_PART_is_loaded("c"), QX_PART_FULLY_LOADED);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_ASSEM_set_assem_options(&options), 0);

    std::filesystem::remove(dir / "c.prt");
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open(spec("t.prt").c_str(), &opened, &status), 0);
    ASSERT_EQ(status.failed, 1);
    ASSERT_EQ(status.n_parts, 2);
    EXPECT_EQ(status.statuses[0], QX_ERR_file_not_found);
    QX_PART_free_load_status(&status);
    // The user is told, in one message, which components wait for the file that is not there.
    EXPECT_TRUE(qx::transcript_has_text("t.prt: links still waiting: 2 components c.prt are not there"));
    tag_t root = QX_ASSEM_ask_root_part_occ(opened);
    tag_t* children = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_part_occ_children(root, &children), 2);
    EXPECT_EQ(QX_ASSEM_ask_prototype_of_occ(children[0]), NULL_TAG); // not loaded
    char name[QX_FSPEC_BUFSIZE];
    ASSERT_EQ(QX_ASSEM_ask_part_name_of_child(QX_ASSEM_ask_inst_of_part_occ(children[0]), name), 0);
    EXPECT_EQ(std::string(name), spec("c.prt"));
    QX_free(children);
}

TEST_F(CoreParts, HandWrittenFileWithEverySectionLoads) {
    // The fuzzer's seed: a part file as another program might write it.
    std::string text =
        ortz::test::read_file(ortz::test::source_dir() / "fuzz/corpus/fuzz_part_file/seed.prt");
    ASSERT_FALSE(text.empty());
    dir.write("seed.prt", text);
    tag_t part = NULL_TAG;
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open(spec("seed.prt").c_str(), &part, &status), 0);
    EXPECT_EQ(status.failed, 1); // its component file is not there
    QX_PART_free_load_status(&status);
    tag_t refset = NULL_TAG;
    ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(part, "TRUE", QX_reference_set_type, &refset), 0);
    int n = 0;
    tag_t* members = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_ref_set_members(refset, &n, &members), 0);
    EXPECT_EQ(n, 2);
    QX_free(members);
    tag_t found = NULL_TAG;
    ASSERT_EQ(QX_OBJ_ask_tag_of_handle("0123456789abcdef:1", &found), 0);
    EXPECT_EQ(QX_ASSEM_ask_parent_of_instance(found), part);
    int value = 0, got = 0;
    ASSERT_EQ(QX_ATTR_ask_integer(part, "N", &value, &got), 0);
    EXPECT_EQ(value, 3);
}

// An area that writes only a count and makes its objects again itself when the file is read.
constexpr int kAreaType = 999;
qx::Registrar area_section([] {
    qx::register_part_file_section({"test_area", 500,
                                    [](qx::Tag part, nlohmann::json& out) {
                                        int n = 0;
                                        for (qx::Tag t : qx::objects_of_part(part))
                                            n += qx::find_object(t)->type == kAreaType ? 1 : 0;
                                        if (n > 0) out = n;
                                    },
                                    [](qx::Tag part, const nlohmann::json& in) {
                                        for (int i = 0; in.is_number() && i < in.get<int>(); ++i)
                                            qx::new_object(kAreaType, 0, part);
                                        return 0;
                                    }});
});

TEST_F(CoreParts, ObjectsAnAreaMakesAgainKeepHandlesAndAttributes) {
    tag_t part = make("area.prt");
    tag_t first = qx::new_object(kAreaType, 0, part).tag;
    tag_t second = qx::new_object(kAreaType, 0, part).tag;
    ASSERT_EQ(QX_ATTR_assign_string(second, "SVX_POCKET_CLEARANCE", "0.5"), 0);
    tag_t rs = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &second, 1, &rs), 0);
    char* handle = nullptr;
    ASSERT_EQ(QX_OBJ_ask_handle(second, &handle), 0);
    (void)first;
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_PART_open(spec("area.prt").c_str(), &part, nullptr), 0);
    int count = 0;
    tag_t cursor = NULL_TAG;
    while (QX_OBJ_cycle_objs_in_part(part, kAreaType, &cursor) == 0 && cursor != NULL_TAG)
        ++count;
    EXPECT_EQ(count, 2); // no second copy of the area's objects
    tag_t found = NULL_TAG;
    ASSERT_EQ(QX_OBJ_ask_tag_of_handle(handle, &found), 0);
    ASSERT_NE(found, NULL_TAG);
    char value[QX_NAME_BUFSIZE];
    int got = 0;
    ASSERT_EQ(QX_ATTR_ask_string(found, "SVX_POCKET_CLEARANCE", value, &got), 0);
    EXPECT_STREQ(value, "0.5");
    ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(part, "FALSE", QX_reference_set_type, &rs), 0);
    int member = 0;
    ASSERT_EQ(QX_ASSEM_is_ref_set_member(rs, found, &member), 0);
    EXPECT_EQ(member, 1);
    QX_free(handle);
}

TEST_F(CoreParts, BadFilesGiveCodes) {
    struct Case {
        const char* name;
        const char* text;
        int code;
    } cases[] = {
        {"empty.prt", "", QX_ERR_bad_part_file},
        {"text.prt", "not json", QX_ERR_bad_part_file},
        {"array.prt", "[1,2]", QX_ERR_bad_part_file},
        {"units.prt", R"({"qx_part_file":1,"uid":"u","units":3,"objects":[]})", QX_ERR_bad_part_file},
        {"dup.prt",
         R"({"qx_part_file":1,"uid":"u","units":1,"objects":[{"id":1,"type":2,"subtype":0},{"id":1,"type":2,"subtype":0}]})",
         QX_ERR_bad_part_file},
        {"inst.prt",
         R"({"qx_part_file":1,"uid":"u","units":1,"objects":[{"id":1,"type":2,"subtype":0}],"assembly":{"instances":[{"id":1,"file":"x","transform":[]}]}})",
         QX_ERR_bad_part_file},
        {"attr.prt",
         R"({"qx_part_file":1,"uid":"u","units":1,"objects":[],"attributes":[{"object":"part","attributes":[{"title":"A","type":99}]}]})",
         QX_ERR_bad_part_file},
        // Numbers that no field of theirs can hold: out of range, or not a file id.
        {"huge_id.prt",
         R"({"qx_part_file":1,"uid":"u","units":1,"objects":[{"id":4.44444e+116,"type":2,"subtype":0}]})",
         QX_ERR_part_file_number},
        {"huge_int.prt",
         R"({"qx_part_file":1,"uid":"u","units":1,"objects":[{"id":1,"type":3e9,"subtype":0}]})",
         QX_ERR_part_file_number},
        {"huge_attr.prt",
         R"({"qx_part_file":1,"uid":"u","units":1,"objects":[],"attributes":[{"object":"part","attributes":[{"title":"A","type":-1e300}]}]})",
         QX_ERR_part_file_number},
        {"negative_id.prt",
         R"({"qx_part_file":1,"uid":"u","units":1,"objects":[{"id":-1.5,"type":2,"subtype":0}]})",
         QX_ERR_bad_part_file},
    };
    std::string deep = R"({"qx_part_file":1,"uid":"u","units":1,"objects":[],"x":)" +
                       std::string(100000, '[') + std::string(100000, ']') + "}";
    dir.write("deep.prt", deep);
    tag_t none = 77;
    EXPECT_EQ(QX_PART_open(spec("deep.prt").c_str(), &none, nullptr), QX_ERR_bad_part_file);
    for (const Case& c : cases) {
        dir.write(c.name, c.text);
        tag_t part = 77;
        EXPECT_EQ(QX_PART_open(spec(c.name).c_str(), &part, nullptr), c.code) << c.name;
        EXPECT_EQ(part, NULL_TAG);
    }
    char message[QX_NAME_BUFSIZE] = "";
    EXPECT_EQ(QX_get_fail_message(QX_ERR_part_file_number, message), 0);
    EXPECT_STREQ(message, "A number in the part file is out of range");
    int n = 0;
    char** children = nullptr;
    EXPECT_EQ(QX_PART_ask_file_child_names(spec("huge_id.prt").c_str(), &n, &children),
              QX_ERR_part_file_number);
    tag_t part = NULL_TAG;
    EXPECT_EQ(QX_PART_open(spec("missing.prt").c_str(), &part, nullptr), QX_ERR_file_not_found);
    EXPECT_EQ(QX_PART_ask_num_parts(), 0);
}

// Every number of a part file is held to what the 32-bit fields it is read into hold, whether it
// is written whole or as a decimal, and every text is read whole: a file beyond either is refused
// rather than narrowed, cut or read into a value the save would then refuse. A translation written
// as a whole number within range opens and saves back as it was.
TEST_F(CoreParts, NumbersAndTextsOfAFileAreReadWholeOrRefused) {
    tag_t top = make("top.prt");
    tag_t child = make("child.prt");
    ASSERT_EQ(QX_PART_save(child), 0);
    const double origin[3] = {7, 8, 9};
    tag_t instance = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", "C", origin, nullptr, -1,
                                            &instance, nullptr),
              0);
    ASSERT_EQ(QX_ATTR_assign_string(top, "NOTE", "text"), 0);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    const nlohmann::json saved = nlohmann::json::parse(ortz::test::read_file(dir / "top.prt"));
    const nlohmann::json& first = saved["assembly"]["instances"][0];
    size_t x_at = 16;
    for (size_t i = 0; i < 16; ++i)
        if (first["transform"][i] == 7.0) x_at = i;
    ASSERT_LT(x_at, 16u);
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        int code;
    } cases[] = {
        {"layer 2147483649", [](nlohmann::json& f) { f["assembly"]["instances"][0]["layer"] = 2147483649ll; },
         QX_ERR_part_file_number},
        {"layer -2147483649",
         [](nlohmann::json& f) { f["assembly"]["instances"][0]["layer"] = -2147483649ll; },
         QX_ERR_part_file_number},
        {"layer 4294967301",
         [](nlohmann::json& f) { f["assembly"]["instances"][0]["layer"] = 4294967301ull; },
         QX_ERR_part_file_number},
        {"part_status 2147483648", [](nlohmann::json& f) { f["part_status"] = 2147483648ull; },
         QX_ERR_part_file_number},
        {"translation 3000000000",
         [x_at](nlohmann::json& f) { f["assembly"]["instances"][0]["transform"][x_at] = 3000000000ll; },
         QX_ERR_part_file_number},
        {"object id 4294967295", [](nlohmann::json& f) { f["objects"][0]["id"] = 4294967295ull; },
         QX_ERR_part_file_number},
        {"a text holding a zero character",
         [](nlohmann::json& f) { f["attributes"][0]["attributes"][0]["value"] = std::string("te\0xt", 5); },
         QX_ERR_bad_part_file},
        {"a title holding a zero character",
         [](nlohmann::json& f) { f["attributes"][0]["attributes"][0]["title"] = std::string("NO\0TE", 5); },
         QX_ERR_bad_part_file},
        {"an attribute longer than the host's calls take",
         [](nlohmann::json& f) { f["attributes"][0]["attributes"][0]["value"] = std::string(5000, 'a'); },
         QX_ERR_bad_part_file},
        {"translation 3000 written whole",
         [x_at](nlohmann::json& f) { f["assembly"]["instances"][0]["transform"][x_at] = 3000; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json changed = saved;
        c.change(changed);
        dir.write("top.prt", changed.dump());
        tag_t part = 77;
        QX_PART_load_status_t status;
        EXPECT_EQ(QX_PART_open(spec("top.prt").c_str(), &part, &status), c.code);
        QX_PART_free_load_status(&status);
        if (c.code == 0) {
            ASSERT_NE(part, NULL_TAG);
            double place[3] = {0, 0, 0}, axes[9];
            int n = 0;
            tag_t* instances = nullptr;
            ASSERT_EQ(QX_ASSEM_ask_instances(part, &n, &instances), 0);
            ASSERT_EQ(n, 1);
            EXPECT_EQ(QX_ASSEM_ask_instance_position(instances[0], place, axes), 0);
            QX_free(instances);
            EXPECT_EQ(place[0], 3000.0);
            ASSERT_EQ(QX_ATTR_assign_string(part, "NOTE", "saved again"), 0);
            EXPECT_EQ(QX_PART_save(part), 0);
        } else {
            EXPECT_EQ(part, NULL_TAG);
        }
        QX_PART_close_all();
    }
    // A text far longer than any value of a part is refused before the file is parsed.
    nlohmann::json huge = saved;
    huge["attributes"][0]["attributes"][0]["value"] = std::string((size_t(32) << 20) + 1, 'a');
    dir.write("top.prt", huge.dump());
    tag_t part = 77;
    EXPECT_EQ(QX_PART_open(spec("top.prt").c_str(), &part, nullptr), QX_ERR_bad_part_file);
}

TEST_F(CoreParts, ManagedModeEncodesReversibly) {
    char encoded[QX_FSPEC_BUFSIZE], number[QX_NAME_BUFSIZE], revision[QX_NAME_BUFSIZE];
    int decoded = 1;
    EXPECT_EQ(QX_PDM_encode_part_filename("1234", "A", encoded), QX_ERR_not_managed);
    EXPECT_EQ(QX_PDM_decode_part_filename("@DB/1234/A", number, revision, &decoded), 0);
    EXPECT_EQ(decoded, 0); // off: never decoded
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    ASSERT_EQ(QX_PDM_set_folder(dir.str().c_str()), 0);
    const char* pairs[][2] = {{"1234", "A"}, {"MB/100%", "02"}, {"x", ""}};
    for (auto& p : pairs) {
        ASSERT_EQ(QX_PDM_encode_part_filename(p[0], p[1], encoded), 0);
        ASSERT_EQ(QX_PDM_decode_part_filename(encoded, number, revision, &decoded), 0);
        EXPECT_EQ(decoded, 1) << encoded;
        EXPECT_STREQ(number, p[0]);
        EXPECT_STREQ(revision, p[1]);
    }
    EXPECT_EQ(QX_PDM_decode_part_filename("C:\\a\\b.prt", number, revision, &decoded), 0);
    EXPECT_EQ(decoded, 0);

    ASSERT_EQ(QX_PDM_encode_part_filename("1234", "B", encoded), 0);
    tag_t part = NULL_TAG;
    ASSERT_EQ(QX_PART_new(encoded, 1, &part), 0);
    char name[QX_FSPEC_BUFSIZE];
    ASSERT_EQ(QX_PART_ask_display_name(part, name), 0);
    EXPECT_STREQ(name, "1234/B");
    ASSERT_EQ(QX_PART_ask_simple_name(part, name), 0);
    EXPECT_STREQ(name, "1234");
    int exists = 0;
    ASSERT_EQ(QX_PDM_ask_part_exists("1234", "master", &exists), 0);
    EXPECT_EQ(exists, 1);
    ASSERT_EQ(QX_PDM_ask_part_exists("9999", "master", &exists), 0);
    EXPECT_EQ(exists, 0);
    ASSERT_EQ(QX_PDM_ask_last_revision("1234", revision), 0);
    EXPECT_STREQ(revision, "B");
    ASSERT_EQ(QX_PART_save(part), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "1234_B.prt"));
    ASSERT_EQ(QX_PDM_ask_new_part_number(number, revision), 0);
    EXPECT_STREQ(number, "QX000001");
    ASSERT_EQ(QX_PDM_ask_part_exists(number, "master", &exists), 0);
    EXPECT_EQ(exists, 1);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_PART_open(encoded, &part, nullptr), 0);
    tag_t found = NULL_TAG;
    ASSERT_EQ(PART_ask_part_of_filename(encoded, &found), 0);
    EXPECT_EQ(found, part);
}

// Names given to features (a parting sheet looked up by its name) come back with the part file;
// features never named get their type's name again.
TEST_F(CoreParts, FeatureNamesSurviveTheFile) {
    tag_t part = make("trim.prt");
    const double corner[3] = {0, 0, 0};
    const char* const lengths[3] = {"10", "10", "10"};
    tag_t block = NULL_TAG, body = NULL_TAG, plain = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &block), 0);
    ASSERT_EQ(QX_MODL_ask_feat_body(block, &body), 0);
    ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &plain), 0);
    int n = 0;
    tag_t* faces = nullptr;
    ASSERT_EQ(QX_MODL_ask_body_faces(body, &n, &faces), 0);
    tag_t sheet = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_offset_surface(faces[0], "0", &sheet), 0);
    QX_free(faces);
    ASSERT_EQ(QX_OBJ_set_name(sheet, "CAVITY_TRIM_SHEET"), 0);
    ASSERT_EQ(QX_OBJ_set_name(block, "BASE"), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close(part, 1), 0);
    ASSERT_EQ(QX_PART_open(spec("trim.prt").c_str(), &part, nullptr), 0);
    for (const char* name : {"CAVITY_TRIM_SHEET", "BASE"}) {
        tag_t found = NULL_TAG;
        ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(part, name, QX_MODL_FEATURE_TYPE, &found), 0);
        EXPECT_NE(found, NULL_TAG) << name;
    }
    tag_t found = NULL_TAG;
    ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(part, "BLOCK(2)", QX_MODL_FEATURE_TYPE, &found), 0);
    EXPECT_NE(found, NULL_TAG);
}

} // namespace

// Loading the parents of a part's links: the parts its expressions refer to are loaded from their
// files beside it, and the references evaluate; work and displayed part stay.
TEST_F(CoreParts, LoadingParentsLoadsTheReferencedParts) {
    tag_t plate = make("plate.prt");
    tag_t len = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(plate, "len=120", &len), 0);
    ASSERT_EQ(QX_PART_save(plate), 0);
    tag_t top = make("top.prt");
    tag_t twice = NULL_TAG;
    ASSERT_EQ(QX_EXP_create_in_part(top, "twice=\"plate\"::len*2", &twice), 0);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &top, nullptr), 0);
    EXPECT_EQ(QX_PART_is_loaded("plate"), QX_PART_NOT_LOADED);

    int n = 0;
    tag_t* parents = nullptr;
    int* statuses = nullptr;
    ASSERT_EQ(QX_ZELK_load_parents(top, 2, &n, &parents, &statuses), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(statuses[0], 0);
    EXPECT_NE(parents[0], NULL_TAG);
    EXPECT_EQ(QX_PART_is_loaded("plate"), QX_PART_FULLY_LOADED);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_PART_ask_display_part(), top);
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(top, "twice", &exp), 0);
    double value = 0;
    ASSERT_EQ(QX_EXP_ask_value(exp, &value), 0);
    EXPECT_DOUBLE_EQ(value, 240);
    QX_free(parents);
    QX_free(statuses);
    int loads = 0;
    ASSERT_EQ(QX_ZELK_ask_parent_loads(top, &loads), 0);
    EXPECT_EQ(loads, 1);

    // A parent whose file is missing (never saved, then closed) answers its host code and no tag.
    tag_t lost = make("lost.prt");
    ASSERT_EQ(QX_EXP_create_in_part(lost, "len=5", &exp), 0);
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    ASSERT_EQ(QX_EXP_create_in_part(top, "gone=\"lost\"::len", &exp), 0);
    ASSERT_EQ(QX_PART_close(lost, 0), 0);
    ASSERT_EQ(QX_ZELK_load_parents(top, 1, &n, &parents, &statuses), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(parents[1], NULL_TAG);
    EXPECT_NE(statuses[1], 0);
    QX_free(parents);
    QX_free(statuses);
}

// An attribute whose value changes is a change of its part. The attributes of occurrences that a
// part's session does not make (a sub-assembly's components while the sub-assembly is not loaded),
// and the links of its user-defined objects to them, are saved back as they were read.
TEST_F(CoreParts, AttributeChangesAndUnmadeOccurrenceAttributesAndLinksAreSaved) {
    tag_t leaf = make("leaf.prt");
    ASSERT_EQ(QX_PART_save(leaf), 0);
    tag_t sub = make("sub.prt");
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(sub, spec("leaf.prt").c_str(), "", "LEAF", origin, axes, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(QX_PART_save(sub), 0);
    tag_t top = make("top.prt");
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("sub.prt").c_str(), "", "SUB", origin, axes, -1, &inst,
                                            nullptr),
              0);
    tag_t nested = QX_ASSEM_ask_first_occ_of_part(top, leaf);
    ASSERT_NE(nested, NULL_TAG);
    ASSERT_EQ(QX_ATTR_assign_string(nested, "KQ_SIDE", "A"), 0);
    unsigned int class_id = 0;
    ASSERT_EQ(UDOBJ_create_class("LINK_TEST_UDO", "LINK_TEST_UDO", &class_id), 0);
    ASSY_set_work_part(top);
    tag_t udo = NULL_TAG;
    ASSERT_EQ(UDOBJ_create_udo(class_id, &udo), 0);
    const QX_UDOBJ_link_t link{3, nested, 0};
    ASSERT_EQ(UDOBJ_add_links(udo, 1, &link), 0);
    ASSERT_EQ(QX_ATTR_assign_string(top, "ZB_TOP", "top"), 0);
    ASSERT_EQ(QX_PART_save(top), 0);
    int modified = -1;
    ASSERT_EQ(QX_ATTR_assign_string(top, "ZB_TOP", "top"), 0); // the same value: no change
    ASSERT_EQ(QX_PART_is_modified(top, &modified), 0);
    EXPECT_EQ(modified, 0);
    ASSERT_EQ(QX_ATTR_assign_string(top, "ZB_TOP", "moved"), 0);
    ASSERT_EQ(QX_PART_is_modified(top, &modified), 0);
    EXPECT_EQ(modified, 1);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_ATTR_delete_all(top, QX_ATTR_any), 0);
    ASSERT_EQ(QX_PART_is_modified(top, &modified), 0);
    EXPECT_EQ(modified, 1);
    ASSERT_EQ(QX_PART_close_all(), 0);

    // Opened without its components, then saved: the nested component's attribute stays in the file.
    QX_ASSEM_options_t options{}, alone{};
    ASSERT_EQ(QX_ASSEM_ask_assem_options(&options), 0);
    alone = options;
    alone.load_components = 0;
    ASSERT_EQ(QX_ASSEM_set_assem_options(&alone), 0);
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &top, nullptr), 0);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_ASSEM_set_assem_options(&options), 0);
    ASSERT_EQ(QX_PART_open(spec("top.prt").c_str(), &top, nullptr), 0);
    tag_t leaf_again = NULL_TAG;
    ASSERT_EQ(PART_ask_part_of_filename(spec("leaf.prt").c_str(), &leaf_again), 0);
    nested = QX_ASSEM_ask_first_occ_of_part(top, leaf_again);
    ASSERT_NE(nested, NULL_TAG);
    char value[QX_NAME_BUFSIZE] = "";
    int got = 0;
    ASSERT_EQ(QX_ATTR_ask_string(nested, "KQ_SIDE", value, &got), 0);
    EXPECT_EQ(got, 1);
    EXPECT_STREQ(value, "A");
    udo = NULL_TAG;
    ASSERT_EQ(UDOBJ_cycle_udos_by_class(top, class_id, &udo), 0);
    ASSERT_NE(udo, NULL_TAG);
    QX_UDOBJ_all_data_t data{};
    ASSERT_EQ(UDOBJ_ask_udo_data(udo, &data), 0);
    ASSERT_EQ(data.num_links, 1);
    EXPECT_EQ(data.links[0].assoc_tag, nested);
    UDOBJ_free_udo_data(&data);
    char top_value[QX_NAME_BUFSIZE] = "";
    ASSERT_EQ(QX_ATTR_ask_string(top, "ZB_TOP", top_value, &got), 0);
    EXPECT_STREQ(top_value, "moved");
}

// Two sessions on one part file: the file another session saved since this one read it (or last
// saved it) is not written over: the save is refused, the file keeps the other session's text and
// the error log names the part. The session's own saves, a save after an undo past one of them, a
// file written again with the same text and a file deleted meanwhile are no such change; a file
// made where a new part of the session is to be saved is.
// What the writer writes the reader reads: a real value the reader would refuse (a decimal at or
// past 2^31, not a number at all) refuses the save and keeps the file on disk; one just within is
// saved and read back as it was.
TEST_F(CoreParts, ASaveWritesNoNumberTheReaderRefuses) {
    tag_t part = make("range.prt");
    ASSERT_EQ(QX_ATTR_assign_real(part, "ZB_SIZE", 1.0), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    const std::string saved = ortz::test::read_file(dir / "range.prt");
    for (double refused : {8e9, -2147483648.0, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(refused);
        ASSERT_EQ(QX_ATTR_assign_real(part, "ZB_SIZE", refused), 0);
        EXPECT_EQ(QX_PART_save(part), QX_ERR_part_file_number);
        EXPECT_EQ(ortz::test::read_file(dir / "range.prt"), saved);
    }
    ASSERT_EQ(QX_ATTR_assign_real(part, "ZB_SIZE", 2147483647.5), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_PART_open(spec("range.prt").c_str(), &part, nullptr), 0);
    double value = 0;
    int found = 0;
    ASSERT_EQ(QX_ATTR_ask_real(part, "ZB_SIZE", &value, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(value, 2147483647.5);
}

// A run holds the files of its loaded parts, so that another run's Remove can tell them loaded.
TEST_F(CoreParts, ALoadedPartsFileIsHeldForOtherRunsToSee) {
    tag_t part = make("held.prt");
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    const std::filesystem::path file = dir / "held.prt";
    // Whether the file's lock, as another run's Remove asks for it, is refused.
    auto held = [&] {
        const int fd = ::open(file.c_str(), O_RDONLY);
        const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return refused;
    };
    EXPECT_FALSE(held());
    EXPECT_FALSE(qx::part_file_loaded_elsewhere(file));
    {
        // Another run that has the part loaded holds the file as a loaded part's file is held.
        const int other = ::open(file.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
        EXPECT_TRUE(qx::part_file_loaded_elsewhere(file));
        ::close(other);
        EXPECT_FALSE(qx::part_file_loaded_elsewhere(file));
    }
    ASSERT_EQ(QX_PART_open(spec("held.prt").c_str(), &part, nullptr), 0);
    EXPECT_TRUE(held());
    EXPECT_FALSE(qx::part_file_loaded_elsewhere(file)); // this run's own hold is not another's
    EXPECT_TRUE(held());
    // A save puts a new file in the old one's place: the new one is held.
    ASSERT_EQ(QX_PART_set_description(part, "changed"), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    EXPECT_TRUE(held());
    ASSERT_EQ(QX_PART_close_all(), 0);
    EXPECT_FALSE(held());
}

TEST_F(CoreParts, ASaveDoesNotWriteOverAFileChangedOnDiskSinceItWasRead) {
    tag_t part = make("shared.prt");
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    ASSERT_EQ(QX_PART_open(spec("shared.prt").c_str(), &part, nullptr), 0);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "before", &mark), 0);
    ASSERT_EQ(QX_PART_set_description(part, "first"), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(QX_PART_set_description(part, "again"), 0);
    ASSERT_EQ(QX_PART_save(part), 0);
    const std::string ours = ortz::test::read_file(dir / "shared.prt");
    dir.write("shared.prt", ours);
    ASSERT_EQ(QX_PART_save(part), 0);
    const char* const written_again = "shared.prt was deleted since this session read it";
    EXPECT_FALSE(qx::transcript_has_text(written_again));
    // A file deleted meanwhile (another session removed the part) is written again, and told.
    std::filesystem::remove(dir / "shared.prt");
    ASSERT_EQ(QX_PART_save(part), 0);
    EXPECT_TRUE(qx::transcript_has_text(written_again));

    // Another session saves its own change.
    nlohmann::json theirs = nlohmann::json::parse(ours);
    theirs["description"] = "the other session's";
    dir.write("shared.prt", theirs.dump(1) + "\n");
    qx::clear_error_log();
    ASSERT_EQ(QX_PART_set_description(part, "mine"), 0);
    EXPECT_EQ(QX_PART_save(part), QX_ERR_part_file_changed);
    EXPECT_NE(ortz::test::read_file(dir / "shared.prt").find("the other session's"), std::string::npos);
    ASSERT_EQ(qx::error_log().size(), 1u);
    EXPECT_NE(qx::error_log()[0].text.find("shared.prt"), std::string::npos);
    int modified = 0;
    ASSERT_EQ(QX_PART_is_modified(part, &modified), 0);
    EXPECT_EQ(modified, 1);

    // New parts: one made where a file lies is saved over it; one whose file another session
    // made since is not.
    dir.write("over.prt", ours);
    tag_t over = make("over.prt");
    EXPECT_EQ(QX_PART_save(over), 0);
    tag_t fresh = make("fresh.prt");
    dir.write("fresh.prt", ours);
    EXPECT_EQ(QX_PART_save(fresh), QX_ERR_part_file_changed);
    EXPECT_EQ(ortz::test::read_file(dir / "fresh.prt"), ours);
}
