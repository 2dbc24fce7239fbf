// The older build's catalog description and sheet-driven update: "None" kept, the work-part
// message shown untranslated, no inter-part data loaded.
#include "../comint/engine_update_fixture.h"

#include "ortzcomint/std_change_dimension.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/strlist.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/testing.h"

#include <algorithm>

namespace {

// The fixture is reused as it is; only the expectations describe the older build.
class LegacyUpdate : public UpdateFixture {};

TEST_F(LegacyUpdate, CatalogDescriptionKeepsNone) {
    ortz::test::write_workbook(dir / "lib/std_part.xls", "STD",
                               {{"ATTRIBUTES"}, {"CATALOG", "M<D>-None"}, {"END"}});
    Sheet sheet;
    read(sheet, (dir / "lib/std_part.xls").string() + "::STD");
    std::string text;
    // The result reads "NAME = value": <D> becomes 8 and the "-None" suffix stays.
    EXPECT_EQ(zb_get_catalog_attribute(&sheet.table, {"D"}, {"8"}, text), 0);
    EXPECT_EQ(text, "CATALOG = M8-None");
}

TEST_F(LegacyUpdate, WorkPartMessageUntranslated) {
    ortz::test::write_workbook(dir / "lib/std_part.xls", "STD",
                               {{"PARAMETERS"}, {"D"}, {"8"}, {"END"}, {"EXPRESSIONS"}, {"D", "<D>"}});
    Sheet sheet;
    read(sheet, (dir / "lib/std_part.xls").string() + "::STD");
    char** names = nullptr;
    char** values = nullptr;
    zb_add_str_list(&names, "D");
    zb_add_str_list(&values, "8");
    // top is made the work part first, and the injected failure then hits the change's own switch
    // to std_part, which gives -2 and the message.
    ASSY_set_work_part(top);
    QX_TEST_fail_call("ASSY_set_work_part", 1, 1, 0);
    EXPECT_EQ(zb_std_change_dimension(0, "std_part", &sheet.table, names, values), -2);
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    EXPECT_TRUE(shown("Cannot set <std_part.prt> as a work part."));
    // The message is shown, yet no translated text contains it, so it was never passed through
    // translation.
    auto texts = qx::translated_texts();
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const std::string& t) { return t.find("Cannot set") != std::string::npos; }));
}

TEST_F(LegacyUpdate, AManagedPartIsFoundByItsNameOnly) {
    // A part of the managed store named by number and revision: the older build, asking by that
    // name alone, does not find it and changes nothing.
    ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    char encoded[QX_FSPEC_BUFSIZE] = "";
    ASSERT_EQ(QX_PDM_encode_part_filename("pin4711", "A", encoded), 0);
    tag_t pin = NULL_TAG;
    ASSERT_EQ(QX_PART_new(encoded, QX_PART_UNITS_MM, &pin), 0);
    exp(pin, "D=6");
    ortz::test::write_workbook(dir / "lib/pin.xls", "PIN", {{"PARAMETERS"}, {"D"}, {"8"}, {"END"}});
    Sheet sheet;
    read(sheet, (dir / "lib/pin.xls").string() + "::PIN");
    char** names = nullptr;
    char** values = nullptr;
    zb_add_str_list(&names, "D");
    zb_add_str_list(&values, "8");
    // The part file is named by number and revision, and the name "pin4711/A" does not find it:
    // the call returns -1 and D stays 6.
    EXPECT_EQ(zb_std_change_dimension(0, "pin4711/A", &sheet.table, names, values), -1);
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    EXPECT_EQ(rhs(pin, "D"), "6");
    // Managed mode is turned off again so it does not reach later tests.
    QX_PDM_set_active(0);
}

} // namespace
