// The older build reads only the lettering, symbol and units-format preferences of a template.
#include "../comint/draft_template_fixture.h"

using namespace draft_test;

namespace {

class LegacyDraftTemplates : public DraftTemplateTest {};

TEST_F(LegacyDraftTemplates, OnlyThreePreferenceSetsAreCopied) {
    TemplateSpec spec{"legacy_a2_.prt"};
    spec.lettering_mark = 77; // lettering and dimensions of the template
    write_template(spec);
    build_project();
    KQ_DR_draw_t draw;
    kq_dr_draw_init(&draw);
    ASSERT_EQ(
        KQ_DR_get_full_path_name("legacy_a2_.prt", "assembly_drawing", draw.template_info.template_path), 0);
    tag_t tmpl = NULL_TAG;
    int n = 0;
    QX_DRAW_info_t* sheets = nullptr;
    ASSERT_EQ(kq_dr_read_template_sheets(false, &draw, &tmpl, &n, &sheets), 0);
    QX_free(sheets);
    EXPECT_EQ(preference(top, QX_DRF_PREF_LETTERING), 77);
    EXPECT_NE(preference(top, QX_DRF_PREF_DIMENSIONS), 77);
    EXPECT_EQ(preference(top, QX_DRF_PREF_UNITS_FORMAT), 1);
    kq_dr_draw_free(&draw);
}

} // namespace
