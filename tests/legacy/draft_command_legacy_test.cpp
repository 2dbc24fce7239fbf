// The older build's assembly drawing command: the lettering and symbol preferences come back after
// the dialog, and no reference cache of parametric texts is used.
#include "../comint/draft_template_fixture.h"

#include "qx/libneeds_bom_draft.h"

using namespace draft_test;

namespace {

class LegacyDraftCommand : public DraftTemplateTest {};

TEST_F(LegacyDraftCommand, PreferencesComeBackAndNoReferenceCache) {
    TemplateSpec spec{"legacy_a0_.prt"};
    spec.lettering_mark = 77;
    write_template(spec);
    build_project();
    add_block(plate, 100, 100, 10);
    const int before = preference(top, QX_DRF_PREF_LETTERING);
    ASSERT_NE(before, 77);
    qx::scripted_user().set_text("NAME", "S1").press_cancel();
    KQ_DRAFT_entry();
    int n = 0;
    tag_t* drawings = nullptr;
    ASSERT_EQ(QX_DRAW_ask_drawings(top, &n, &drawings), 0);
    QX_free(drawings);
    EXPECT_EQ(n, 1);                                           // the drawing was made from the template ...
    EXPECT_EQ(preference(top, QX_DRF_PREF_LETTERING), before); // ... and its lettering taken back
    EXPECT_EQ(OKV::Annot::ParametricText::ReferenceCache::BeginCount(top), 0);
}

TEST_F(LegacyDraftCommand, SymbolPreferencesComeBackAfterTheDialog) {
    write_template(TemplateSpec{"legacy_a0_.prt"});
    // The template's symbol preferences differ from the part's.
    char path[QX_FSPEC_BUFSIZE] = "";
    ASSERT_EQ(KQ_DR_get_full_path_name("legacy_a0_.prt", "assembly_drawing", path), 0);
    tag_t tmpl = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(path, &tmpl, &status), 0);
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    ASSERT_EQ(QX_DRF_ask_preferences(tmpl, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    ints[0] = 66;
    ASSERT_EQ(QX_DRF_set_preferences(tmpl, QX_DRF_PREF_SYMBOLS, ints, doubles), 0);
    ASSERT_EQ(QX_PART_save(tmpl), 0);
    ASSERT_EQ(QX_PART_close(tmpl, 0), 0);
    build_project();
    add_block(plate, 100, 100, 10);
    const int before = preference(top, QX_DRF_PREF_SYMBOLS);
    ASSERT_NE(before, 66);
    qx::scripted_user().set_text("NAME", "S1").press_cancel();
    KQ_DRAFT_entry();
    EXPECT_EQ(preference(top, QX_DRF_PREF_SYMBOLS), before);
}

} // namespace
