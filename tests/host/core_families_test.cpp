// Part families: the family table of a template, establishing members in the save folder, the
// family error report and the host-generated component name.
#include "core_fixture.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/families.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Fixture for family tests; each test builds its own template with make_template and relies on the
// make, spec and dir helpers of CoreFixture.
class CoreFamilies : public CoreFixture {
protected:
    // A saved template "pin.prt" with D=10, L=10 and a family NAME / L / MATERIAL of two members.
    tag_t make_template(tag_t* family) {
        // Uses EXPECT rather than ASSERT because GoogleTest's ASSERT macros can only be used in
        // functions returning void, and this one returns the part tag.
        tag_t part = make("pin.prt");
        tag_t exp = NULL_TAG;
        EXPECT_EQ(QX_EXP_create_in_part(part, "D=10", &exp), 0);
        EXPECT_EQ(QX_EXP_create_in_part(part, "L=10", &exp), 0);
        const char* columns[] = {"NAME", "L", "MATERIAL"};
        // The 0 argument is read back as name_attribute at the family data check, so the NAME
        // column (index 0) is the one holding member names.
        EXPECT_EQ(QX_FAM_create_family(part, "pins", 3, columns, 0, family), 0);
        const char* m1[] = {"PIN_20", "20", "STEEL"};
        // The second row's L is an expression, not a number; establishing this member evaluates it
        // with the template's D=10, giving 30.
        const char* m2[] = {"PIN_30", "D*3", "BRASS"};
        EXPECT_EQ(QX_FAM_add_member(*family, m1), 0);
        EXPECT_EQ(QX_FAM_add_member(*family, m2), 0);
        EXPECT_EQ(QX_PART_save(part), 0);
        return part;
    }
};

TEST_F(CoreFamilies, TableOfATemplateAndItsMembers) {
    tag_t family = NULL_TAG;
    tag_t part = make_template(&family);
    int is_template = 0;
    ASSERT_EQ(QX_PART_is_family_template(part, &is_template), 0);
    EXPECT_EQ(is_template, 1);
    int n = 0;
    tag_t* list = nullptr;
    ASSERT_EQ(QX_PART_ask_families(part, &n, &list), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list[0], family);
    QX_free(list);

    // The family data holds allocated strings and must be released with QX_FAM_free_family_data
    // once the name column has been read through data.name_attribute.
    QX_FAM_family_data_t data;
    ASSERT_EQ(QX_FAM_ask_family_data(family, &data), 0);
    EXPECT_STREQ(data.name, "pins");
    ASSERT_EQ(data.n_attributes, 3);
    EXPECT_STREQ(data.attribute_names[2], "MATERIAL");
    EXPECT_EQ(data.name_attribute, 0);
    EXPECT_EQ(data.n_members, 2);
    char** names = nullptr;
    ASSERT_EQ(QX_FAM_ask_attribute_values(family, data.name_attribute, &n, &names), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(names[0], "PIN_20");
    EXPECT_STREQ(names[1], "PIN_30");
    QX_free_string_array(n, names);
    QX_FAM_free_family_data(&data);

    int index = -1;
    // Member rows are indexed from 0 in the order added, so PIN_30 is row 1; the lookup is
    // case-sensitive, as the next call shows.
    EXPECT_EQ(QX_PART_ask_member_index(family, "PIN_30", &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(QX_PART_ask_member_index(family, "pin_30", &index), QX_FAM_ERR_no_member);
    const char* duplicate[] = {"PIN_20", "1", "X"};
    // A row repeating an existing member name is refused even though its other columns differ.
    EXPECT_EQ(QX_FAM_add_member(family, duplicate), QX_ERR_refused);

    // A plain part is no template; the family survives saving and reopening its template.
    tag_t plain = make("plate.prt");
    ASSERT_EQ(QX_PART_is_family_template(plain, &is_template), 0);
    EXPECT_EQ(is_template, 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    QX_PART_load_status_t status;
    // After close_all the family is read back from the saved file, so its tag is taken fresh from
    // list[0] instead of the earlier family variable.
    ASSERT_EQ(QX_PART_open(spec("pin.prt").c_str(), &part, &status), 0);
    QX_PART_free_load_status(&status);
    ASSERT_EQ(QX_PART_ask_families(part, &n, &list), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(QX_PART_ask_member_index(list[0], "PIN_30", &index), 0);
    EXPECT_EQ(index, 1);
    QX_free(list);
}

TEST_F(CoreFamilies, EstablishedMemberTakesItsRowAndIsNeverOverwritten) {
    tag_t family = NULL_TAG;
    tag_t part = make_template(&family);
    std::filesystem::create_directories(dir / "lib");
    // The member file is written into this folder, named after the row's NAME value, as the
    // existence check on lib/PIN_30.prt shows.
    ASSERT_EQ(QX_PART_set_family_save_dir(family, spec("lib").c_str()), 0);
    char* file = nullptr;
    ASSERT_EQ(QX_PART_establish_member(family, 1, &file), 0);
    std::string member_spec = file;
    QX_free(file);
    EXPECT_TRUE(std::filesystem::exists(dir / "lib" / "PIN_30.prt"));

    tag_t member = NULL_TAG;
    ASSERT_EQ(PART_ask_part_of_filename(member_spec.c_str(), &member), 0);
    ASSERT_NE(member, NULL_TAG);
    EXPECT_NE(member, part);
    tag_t exp = NULL_TAG;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(member, "L", &exp), 0);
    double value = 0;
    ASSERT_EQ(QX_EXP_ask_value(exp, &value), 0);
    EXPECT_DOUBLE_EQ(value, 30.0); // "D*3" with the template's D=10
    char text[QX_NAME_BUFSIZE];
    int found = 0;
    ASSERT_EQ(QX_ATTR_ask_string(member, "MATERIAL", text, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(text, "BRASS");
    int is_template = 1;
    ASSERT_EQ(QX_PART_is_family_template(member, &is_template), 0);
    EXPECT_EQ(is_template, 0);
    // The template is untouched; its objects and the member's keep distinct handles.
    tag_t member_exp = exp;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "L", &exp), 0);
    ASSERT_EQ(QX_EXP_ask_value(exp, &value), 0);
    EXPECT_DOUBLE_EQ(value, 10.0);
    // Each handle must map back to its own object, so the template and member objects must not
    // share a handle.
    for (tag_t object : {exp, member_exp}) {
        char* handle = nullptr;
        ASSERT_EQ(QX_OBJ_ask_handle(object, &handle), 0);
        tag_t back = NULL_TAG;
        ASSERT_EQ(QX_OBJ_ask_tag_of_handle(handle, &back), 0);
        EXPECT_EQ(back, object) << handle;
        QX_free(handle);
    }

    // Established again (loaded or only on disk): the same file, not made anew.
    ASSERT_EQ(QX_ATTR_assign_string(member, "EDITED", "yes"), 0);
    // The edit is saved and the member closed before establishing again; finding EDITED after
    // reopening shows the existing file was reused, not regenerated.
    ASSERT_EQ(QX_PART_save(member), 0);
    ASSERT_EQ(QX_PART_close(member, 0), 0);
    ASSERT_EQ(QX_PART_establish_member(family, 1, &file), 0);
    EXPECT_EQ(std::string(file), member_spec);
    QX_free(file);
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open_quiet(member_spec.c_str(), &member, &status), 0);
    QX_PART_free_load_status(&status);
    ASSERT_EQ(QX_ATTR_ask_string(member, "EDITED", text, &found), 0);
    EXPECT_EQ(found, 1);
}

TEST_F(CoreFamilies, FailuresGoToTheFamilyErrorReport) {
    tag_t family = NULL_TAG;
    make_template(&family);
    char* file = nullptr;
    // Index 5 is past the two rows; the call fails without setting the output spec.
    EXPECT_EQ(QX_PART_establish_member(family, 5, &file), QX_FAM_ERR_no_member);
    EXPECT_EQ(file, nullptr);
    ASSERT_EQ(QX_PART_set_family_save_dir(family, spec("missing_folder").c_str()), 0);
    // A save folder that does not exist makes establishing fail before any file is written.
    EXPECT_EQ(QX_PART_establish_member(family, 0, &file), QX_ERR_file_not_found);
    // The log is cleared so the size checks below count only the entry added by
    // QX_FAM_report_errors, which returns the pending failure code once, then 0.
    qx::clear_error_log();
    int code = 0;
    ASSERT_EQ(QX_FAM_report_errors(&code), 0);
    EXPECT_EQ(code, QX_ERR_file_not_found);
    auto log = qx::error_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, QX_ERR_file_not_found);
    ASSERT_EQ(QX_FAM_report_errors(&code), 0); // reported once
    EXPECT_EQ(code, 0);
    EXPECT_EQ(qx::error_log().size(), 1u);

    // A value that cannot be applied leaves no member file behind.
    ASSERT_EQ(QX_PART_set_family_save_dir(family, ""), 0);
    // add_member accepts the unparsable "1+"; the failure only appears when row 2, this third row,
    // is established.
    const char* bad[] = {"PIN_BAD", "1+", "X"};
    ASSERT_EQ(QX_FAM_add_member(family, bad), 0);
    EXPECT_EQ(QX_PART_establish_member(family, 2, &file), QX_FAM_ERR_bad_value);
    EXPECT_FALSE(std::filesystem::exists(dir / "PIN_BAD.prt"));
    // The failed member is neither left on disk nor left loaded in the session.
    EXPECT_EQ(QX_PART_is_loaded(spec("PIN_BAD.prt").c_str()), QX_PART_NOT_LOADED);
}

TEST_F(CoreFamilies, GeneratedComponentName) {
    char name[QX_NAME_BUFSIZE];
    // The default name drops the backslash-separated folder and the .prt extension.
    ASSERT_EQ(QX_ASSEM_ask_default_component_name("C:\\proj\\Ejector_Pin.prt", name), 0);
    EXPECT_STREQ(name, "Ejector_Pin");
    // With PDM active, an encoded filename built from a number and a revision yields only the
    // number as component name.
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    char encoded[QX_FSPEC_BUFSIZE];
    ASSERT_EQ(QX_PDM_encode_part_filename("100-22", "B", encoded), 0);
    ASSERT_EQ(QX_ASSEM_ask_default_component_name(encoded, name), 0);
    EXPECT_STREQ(name, "100-22");
    // An empty file spec is rejected.
    EXPECT_EQ(QX_ASSEM_ask_default_component_name("", name), QX_ERR_bad_argument);
}

} // namespace
