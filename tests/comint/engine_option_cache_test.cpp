// Option and scale caches: put-with-clearing, append-or-replace, searches and clearing.
#include "engine_fixture.h"

#include "core/std_option_cache_internal.h"
#include "ortzcomint/std_option_cache.h"
#include "qx/transcript.h"

#include <cstdio>
#include <string>

namespace {

// "P3" and the like (formatted, not concatenated).
class OptionCache : public EngineFixture {
protected:
    // The caches are cleared both before and after each test, so no test sees slots another test
    // left behind.
    void SetUp() override {
        EngineFixture::SetUp();
        ortz::reset_option_caches();
    }
    void TearDown() override {
        ortz::reset_option_caches();
        EngineFixture::TearDown();
    }
    static std::string opt_label(int slot) {
        // The "?" fill shows up in the result if the slot cannot be read.
        char t[ZB_CACHE_TEXT_SIZE] = "?";
        kq_get_OPT_main_lab(slot, t);
        return t;
    }
};

// This is a null-terminated choice list; lookups answer the position in it, so M5 is 0, M6 is 1
// and M8 is 2.
char* kChoices[] = {const_cast<char*>("M5"), const_cast<char*>("M6"), const_cast<char*>("M8"), nullptr};

TEST_F(OptionCache, MainScalePutAtALowerSlotEndsTheList) {
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(zb_put_main_scale_label_list(-1, numbered("S", i).c_str(), "1~9", i, 1, 1, 9), i);
    EXPECT_EQ(kq_ask_SCALE_main_count(), 5);
    // Putting at slot 2 while five are filled returns 2 and drops the count to 3; slots 3 and 4
    // are emptied, as the loop below checks.
    EXPECT_EQ(zb_put_main_scale_label_list(2, "LEN", "5~20~50+2.5", 20, 2.5, 5, 50), 2);
    EXPECT_EQ(kq_ask_SCALE_main_count(), 3);
    const ortz::ScaleSlot* s = ortz::main_scale_slot(2);
    EXPECT_STREQ(s->label, "LEN");
    EXPECT_STREQ(s->range, "5~20~50+2.5");
    EXPECT_EQ(s->step, 2.5);
    EXPECT_EQ(s->minimum, 5);
    EXPECT_EQ(s->maximum, 50);
    for (int i = 3; i < ZB_SCALE_MAX; ++i) {
        const ortz::ScaleSlot* e = ortz::main_scale_slot(i);
        EXPECT_STREQ(e->label, "");
        EXPECT_STREQ(e->range, "");
        // All four numeric fields are zero, so their sum is zero.
        EXPECT_EQ(e->value + e->step + e->minimum + e->maximum, 0.0) << i;
    }
    // A put beyond the table stores nothing and keeps the count at the table size.
    EXPECT_EQ(zb_put_main_scale_label_list(ZB_SCALE_MAX, "X", "1~2", 1, 1, 1, 2), ZB_SCALE_MAX);
    EXPECT_EQ(kq_ask_SCALE_main_count(), ZB_SCALE_MAX);
}

TEST_F(OptionCache, MainOptionAndItemMapPutSequences) {
    struct Step {
        int slot;
        const char* name;
        int expect_slot, expect_count;
    } steps[] = {
        {-1, "A", 0, 1}, {-1, "B", 1, 2},
        {-1, "C", 2, 3}, // first free slot each time
        {1, "B2", 1, 2}, // a lower slot clears the later ones
        {-1, "D", 2, 3}, {ZB_OPTION_MAX, "X", ZB_OPTION_MAX, ZB_OPTION_MAX}, // past the table: nothing stored
    };
    for (const Step& s : steps) {
        // Each step checks both the returned slot and the resulting count against the table above.
        EXPECT_EQ(zb_put_main_opt_label_list(s.slot, s.name, "v"), s.expect_slot) << s.name;
        EXPECT_EQ(kq_ask_OPT_main_count(), s.expect_count) << s.name;
    }
    EXPECT_EQ(opt_label(0), "A");
    EXPECT_EQ(opt_label(1), "B2");
    EXPECT_EQ(opt_label(2), "D");
    EXPECT_EQ(opt_label(3), "");

    // Item maps: the same clearing; a full map answers its size and stores nothing.
    EXPECT_EQ(zb_put_label_list(0, -1, "TYPE"), 0);
    // Each map index keeps its own list: map 0 has TYPE at 0 and D at 1, while map 1 starts again
    // at 0 with LEN.
    EXPECT_EQ(zb_put_label_list(0, -1, "D"), 1);
    EXPECT_EQ(zb_put_label_list(1, -1, "LEN"), 0);
    EXPECT_EQ(zb_ask_label_id(0, "D"), 1);
    EXPECT_EQ(zb_ask_label_id(1, "LEN"), 0);
    EXPECT_EQ(zb_ask_label_id(1, "D"), -1);
    // Putting TYPE at slot 0 of map 0 clears the later slot, so D is gone.
    EXPECT_EQ(zb_put_label_list(0, 0, "TYPE"), 0);
    EXPECT_EQ(zb_ask_label_id(0, "D"), -1);
    for (int i = 0; i < ZB_SCALE_MAX; ++i)
        zb_put_label_list(1, i, numbered("S", i).c_str());
    // Map 1 holds ZB_SCALE_MAX entries, so one more put answers that size.
    EXPECT_EQ(zb_put_label_list(1, -1, "MORE"), ZB_SCALE_MAX);
    EXPECT_EQ(zb_ask_label_id(1, "MORE"), -1);
    // zb_init_opt_lab empties the item maps.
    EXPECT_EQ(zb_init_opt_lab(), 0);
    EXPECT_EQ(zb_ask_label_id(0, "TYPE"), -1);
}

TEST_F(OptionCache, MainParameterTable) {
    int index = 7;
    EXPECT_EQ(zb_get_main_para_opt("D", kChoices, &index), -1);
    // A name that is not found sets the index to 0 and returns -1, whatever the index held before.
    EXPECT_EQ(index, 0);
    ASSERT_EQ(zb_put_main_para("D", "M6"), 0);
    EXPECT_EQ(zb_get_main_para_opt("D", kChoices, &index), 0);
    EXPECT_EQ(index, 1);
    // Putting again under the same name replaces the value. M12 is not in kChoices, so the lookup
    // fails and the index is reset to 0.
    ASSERT_EQ(zb_put_main_para("D", "M12"), 0); // replaced in place: not among the choices
    EXPECT_EQ(zb_get_main_para_opt("D", kChoices, &index), -1);
    EXPECT_EQ(index, 0);

    double v = 5;
    EXPECT_EQ(zb_get_main_para_scale("LEN", &v), -1);
    EXPECT_EQ(v, 0.0);
    zb_put_main_para("LEN", "25.500000");
    zb_put_main_para("TXT", "abc");
    // "25.500000" reads as 25.5, while the text "abc" still returns 0 but yields 0.0.
    EXPECT_EQ(zb_get_main_para_scale("LEN", &v), 0);
    EXPECT_EQ(v, 25.5);
    EXPECT_EQ(zb_get_main_para_scale("TXT", &v), 0);
    EXPECT_EQ(v, 0.0);

    // Fill the table: an existing name is still replaced, a 51st is refused with a message.
    for (int i = 3; i < ZB_MAIN_PARA_MAX; ++i)
        ASSERT_EQ(zb_put_main_para(numbered("P", i).c_str(), "1"), 0);
    // D, LEN and TXT already fill three slots, which is why the loop above starts at 3. In a full
    // table the existing D is still replaced, and M8 is position 2.
    EXPECT_EQ(zb_put_main_para("D", "M8"), 0);
    EXPECT_EQ(zb_get_main_para_opt("D", kChoices, &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(zb_put_main_para("NEW", "1"), -1);
    EXPECT_NE(qx::transcript_text().find("Too many parameters"), std::string::npos);
    EXPECT_EQ(zb_get_main_para_scale("NEW", &v), -1);

    char name[ZB_CACHE_TEXT_SIZE];
    // Slots follow put order: D is 0, so LEN is 1.
    EXPECT_EQ(kq_get_main_para_name(1, name), 0);
    EXPECT_STREQ(name, "LEN");
    // A value put by slot is seen by the name lookup, which turns "3" into 3.0.
    EXPECT_EQ(kq_put_main_para_value(1, "3"), 0);
    EXPECT_EQ(zb_get_main_para_scale("LEN", &v), 0);
    EXPECT_EQ(v, 3.0);
    EXPECT_EQ(kq_get_main_para_name(ZB_MAIN_PARA_MAX, name), -1);
    EXPECT_EQ(zb_init_main_para(), 0);
    EXPECT_EQ(zb_get_main_para_scale("LEN", &v), -1);
}

TEST_F(OptionCache, ExtraCachesAppendOrReplaceAndStayInside) {
    int slot = 9;
    // Unlike the main parameter table, a missing extra option sets the slot to -1.
    EXPECT_EQ(zb_get_option_cache("HEAD", kChoices, &slot), -1);
    EXPECT_EQ(slot, -1);
    zb_put_option_cache("HEAD", "M6");
    zb_put_option_cache("TIP", "M9");
    zb_put_option_cache("HEAD", "M8");
    EXPECT_EQ(kq_ask_OPT_extra_count(), 2);
    // HEAD was replaced by M8, so its slot stays 0 and the count stays 2. The return value is M8's
    // position in kChoices, which is 2.
    EXPECT_EQ(zb_get_option_cache("HEAD", kChoices, &slot), 2);
    EXPECT_EQ(slot, 0);
    // M9 is not among the choices, so the answer is -1, but the cache slot 1 is still reported.
    EXPECT_EQ(zb_get_option_cache("TIP", kChoices, &slot), -1); // cached value not offered
    EXPECT_EQ(slot, 1);
    for (int i = 2; i < ZB_OPTION_MAX; ++i)
        ASSERT_EQ(zb_put_option_cache(numbered("O", i).c_str(), "x"), 0);
    // With ZB_OPTION_MAX entries filled, a new name is refused with -1 and the count stays at the
    // table size.
    EXPECT_EQ(zb_put_option_cache("SIXTEENTH", "x"), -1);
    EXPECT_EQ(kq_ask_OPT_extra_count(), ZB_OPTION_MAX);

    double v = 4;
    EXPECT_EQ(zb_get_scale_cache("W", &v), -1);
    EXPECT_EQ(v, 0.0);
    zb_put_scale_cache("W", 3, 1, 1, 9, "1~9+1");
    zb_put_scale_cache("H", 2, 1, 1, 9, "1~9+1");
    // The second put for W replaces slot 0 entirely, so the value becomes 7 and the range becomes
    // "1~11+2".
    zb_put_scale_cache("W", 7, 2, 1, 11, "1~11+2");
    EXPECT_EQ(kq_ask_SCALE_extra_count(), 2);
    EXPECT_EQ(zb_get_scale_cache("W", &v), 0);
    EXPECT_EQ(v, 7.0);
    EXPECT_STREQ(ortz::extra_scale_slot(0)->range, "1~11+2");
    for (int i = 2; i < ZB_SCALE_MAX; ++i)
        zb_put_scale_cache(numbered("S", i).c_str(), 1, 1, 1, 2, "1~2");
    // Ten slots are now in use, so an eleventh name is refused with -1.
    EXPECT_EQ(zb_put_scale_cache("ELEVENTH", 1, 1, 1, 2, "1~2"), -1);

    // Clearing the extra scales keeps the extra options; clearing all extra empties both.
    zb_init_extra_scale_cache();
    EXPECT_EQ(kq_ask_SCALE_extra_count(), 0);
    EXPECT_EQ(kq_ask_OPT_extra_count(), ZB_OPTION_MAX);
    zb_init_extra_cache();
    EXPECT_EQ(kq_ask_OPT_extra_count(), 0);
    EXPECT_EQ(zb_get_option_cache("HEAD", kChoices, &slot), -1);
}

TEST_F(OptionCache, ClearingAndLongTexts) {
    zb_put_main_opt_label_list(-1, "A", "1");
    zb_put_main_scale_label_list(-1, "S", "1~2", 1, 1, 1, 2);
    zb_put_label_list(0, -1, "A");
    zb_put_main_para("A", "1");
    // This clears only the main scales; the one main option stays.
    zb_init_main_scale_cache();
    EXPECT_EQ(kq_ask_SCALE_main_count(), 0);
    EXPECT_EQ(kq_ask_OPT_main_count(), 1);
    zb_init_main_cache();
    EXPECT_EQ(kq_ask_OPT_main_count(), 0);
    EXPECT_EQ(opt_label(0), "");
    // Neither the item maps nor the main parameters are cleared with the caches.
    EXPECT_EQ(zb_ask_label_id(0, "A"), 0);
    double v = 0;
    EXPECT_EQ(zb_get_main_para_scale("A", &v), 0);

    // Texts are cut to fit their slots.
    std::string long_name(200, 'N');
    // The 200-character label is stored cut to 79 characters.
    zb_put_main_opt_label_list(0, long_name.c_str(), "v");
    EXPECT_EQ(opt_label(0), std::string(79, 'N'));
    std::string long_cat(300, 'C');
    char cat[ZB_CATALOG_TEXT_SIZE];
    EXPECT_EQ(kq_put_CAT_val(14, long_cat.c_str()), 0);
    EXPECT_EQ(kq_get_CAT_val(14, cat), 0);
    // Catalog slot 14 takes at most 149 characters, and slot 15 is refused with -1.
    EXPECT_EQ(std::string(cat), std::string(149, 'C'));
    EXPECT_EQ(kq_put_CAT_val(15, "x"), -1);
    // A negative slot is refused with -1.
    EXPECT_EQ(kq_get_OPT_main_lab(-1, cat), -1);
}

} // namespace
