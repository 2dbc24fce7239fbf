// The run-time text functions of the hole report: loaded by name, nested loads sharing one binding,
// slots emptied at the last unload, and a missing library or function failing with a code.
#include "hole_fixture.h"

#include "drawing/hole_report_internal.h"
#include "qx/drafting.h"

#include <cstring>

using namespace hole_test;

namespace {

class HoleTextFunctions : public HoleTest {};

} // namespace

TEST_F(HoleTextFunctions, LoadedByNameAndReleasedByTheLastUser) {
    void* outer = nullptr;
    void* inner = nullptr;
    ASSERT_EQ(HOLE_REPORT_load_text_functions("quellor", &outer), 0);
    ASSERT_NE(outer, nullptr);
    const KQ_HR_text_functions_t* fn = HOLE_REPORT_ask_text_functions();
    ASSERT_NE(fn->hole_id_text, nullptr);
    ASSERT_NE(fn->create_header_row, nullptr);
    KQ_HT_hole_prefs_t prefs{};
    prefs.hole_id_style = 2;
    char text[133] = "";
    ASSERT_EQ(fn->hole_id_text(0, 2, 3, &prefs, text), 0);
    EXPECT_STREQ(text, "2/3");
    ASSERT_EQ(fn->double_text(-12.5, 3, text), 0);
    EXPECT_STREQ(text, "-12.500");

    ASSERT_EQ(HOLE_REPORT_load_text_functions("quellor", &inner), 0);
    EXPECT_EQ(inner, outer);
    EXPECT_EQ(HOLE_REPORT_unload_text_functions(inner), 0);
    EXPECT_NE(HOLE_REPORT_ask_text_functions()->cell_text, nullptr); // the outer load still holds
    EXPECT_EQ(HOLE_REPORT_unload_text_functions(outer), 0);
    EXPECT_EQ(HOLE_REPORT_ask_text_functions()->cell_text, nullptr);
    EXPECT_EQ(HOLE_REPORT_ask_text_functions()->hole_id_text, nullptr);
}

TEST_F(HoleTextFunctions, MissingLibraryOrFunctionFails) {
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(HOLE_REPORT_load_text_functions("no_such_library", &handle), QX_DRAFT_ERR_NO_LIBRARY);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(HOLE_REPORT_ask_text_functions()->hole_id_text, nullptr);
    // The host library itself loads but has none of the five functions.
    EXPECT_NE(HOLE_REPORT_load_text_functions("qxhost", &handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(HOLE_REPORT_ask_text_functions()->double_text, nullptr);
    // Calls that need a slot fail instead of calling through an empty one.
    KQ_HT_hole_prefs_t prefs{};
    EXPECT_EQ(HOLE_REPORT_set_hole_id_cell(0, 1, 1, &prefs), QX_DRAFT_ERR_NO_LIBRARY);
}
