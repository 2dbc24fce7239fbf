// Saving the dialog's choices on a part and restoring them: round trips in mm and inch, the
// option overflow into the index-10 object, token rules and the remembered selection.
#include "engine_fixture.h"

#include "core/std_option_cache_internal.h"
#include "core/std_saved_choices_internal.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_option_cache.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/udobj.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Selection items, three option menus (the second hidden), two scales and the dimension list.
std::string items(bool with_list = true) {
    // The expected attributes follow from these values: "ORTZ_SCREW (metric)" is saved cut to
    // "ORTZ_SCREW " with its blank, "M6 (short)" becomes "M6 ", the hidden OPT_1 is saved as a
    // blank between A and C, and the scale values 12.5 and 3 come back as "12.5*3.0*".
    std::string json = R"J(
      {"id": "CAT", "kind": "option_menu", "entries": ["ORTZ_SCREW (metric)", "ORTZ_PIN"], "value": 0},
      {"id": "CLASS", "kind": "option_menu", "entries": ["SHCS"], "value": 0},
      {"id": "PARTLIST", "kind": "option_menu", "entries": ["M6 (short)", "M6"], "value": 0},
      {"id": "OPT_0", "kind": "option_menu", "entries": ["A"], "value": 0},
      {"id": "OPT_1", "kind": "option_menu", "entries": ["B"], "value": 0, "visible": false},
      {"id": "OPT_2", "kind": "option_menu", "entries": ["C"], "value": 0},
      {"id": "OPT_3", "kind": "option_menu", "entries": ["STEEL"], "value": 0},
      {"id": "SCALE_0", "kind": "scale_real", "min": 0, "max": 100, "step": 0.5, "value": 12.5},
      {"id": "SCALE_1", "kind": "scale_real", "min": 0, "max": 100, "step": 1, "value": 3},
      {"id": "SCALE_2", "kind": "scale_real", "min": 0, "max": 100, "step": 1, "value": 7})J";
    // Leaving out the dimension list lets a test save without it and check that the part's rows
    // under user object index 2 are kept.
    if (with_list)
        json += R"J(, {"id": "LIST_DIM", "kind": "single_list", "entries": ["LEN = 12.5", "*D = 6"]})J";
    return json;
}

std::string attr(tag_t object, const char* title) {
    QX_ATTR_value_t v{};
    if (QX_ATTR_read_value(object, title, QX_ATTR_string, &v) != 0 || v.type != QX_ATTR_string)
        return "<none>";
    // A null string from the read counts as empty.
    std::string s = v.string ? v.string : "";
    QX_free(v.string);
    return s;
}

// Returns the strings of the part's user object at `index`, or an empty vector when the part has
// no such object or its data cannot be read; the data is freed only after a successful read.
std::vector<std::string> udo_strings(tag_t part, int index) {
    std::vector<std::string> out;
    tag_t udo = ZB_UDO_ask_udo_tag(part, index);
    if (udo == NULL_TAG) return out;
    QX_UDOBJ_all_data_t data{};
    if (UDOBJ_ask_udo_data(udo, &data) != 0) return out;
    for (int i = 0; i < data.num_strings; ++i)
        out.emplace_back(data.strings[i]);
    UDOBJ_free_udo_data(&data);
    return out;
}

// Every test starts and ends with empty option caches and with no remembered selection, since the
// "ZB_STD_CACHE_INITIAL" name clears it, so no state carries from one test to the next.
class SavedChoices : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ortz::reset_option_caches();
        zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
        top = make("top.prt");
    }
    void TearDown() override {
        ortz::reset_option_caches();
        zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
        EngineFixture::TearDown();
    }
    // The caches as the cascade leaves them: options TYPE, D, L, extra option MAT after them,
    // scales LEN and W, extra scale EXT after them.
    static void fill_caches(const std::vector<std::string>& option_fields = {"TYPE", "D", "L"},
                            const std::vector<std::string>& scale_fields = {"LEN", "W"}) {
        // Each option field goes into label list 0 and into the main option labels at the same
        // index, with the value "x"; their order is the order written to ZB_STD_OPT_LAB, e.g.
        // "TYPE*D*L*".
        for (std::size_t i = 0; i < option_fields.size(); ++i) {
            zb_put_label_list(0, static_cast<int>(i), option_fields[i].c_str());
            zb_put_main_opt_label_list(static_cast<int>(i), option_fields[i].c_str(), "x");
        }
        for (std::size_t i = 0; i < scale_fields.size(); ++i)
            zb_put_main_scale_label_list(static_cast<int>(i), scale_fields[i].c_str(), "0~100", 1, 1, 0, 100);
        // The extra option and scale are put after the main ones and come out in the separate
        // EXTRA attributes.
        zb_put_option_cache("MAT", "STEEL");
        zb_put_scale_cache("EXT", 7, 1, 0, 100, "0~100");
    }
    tag_t top = NULL_TAG;
};

TEST_F(SavedChoices, RoundTripInMillimetreAndInch) {
    for (int units : {QX_PART_UNITS_MM, QX_PART_UNITS_INCH}) {
        SCOPED_TRACE(units);
        ortz::reset_option_caches();
        // Each unit gets its own file, so the inch pass restores from a part the millimetre pass
        // never wrote.
        std::string file = numbered("screw", units) + ".prt";
        tag_t screw = make(file, units);
        // Making top the work and displayed part lets the checks after the save show that saving
        // on another part leaves both unchanged.
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        // An old row under index 2 shows that the save replaces the rows with the dialog list's
        // two entries rather than adding to them.
        ASSERT_EQ(ZB_UDO_add_string(screw, 2, -1, "OLD = 1"), 0);
        ASSERT_EQ(run_in_dialog(dir, items(),
                                [&](int d) {
                                    fill_caches();
                                    EXPECT_EQ(zb_save_standard_ui(d, screw), 0);
                                }),
                  0);
        EXPECT_EQ(CONTEXT_ask_work_part(), top);
        EXPECT_EQ(QX_PART_ask_display_part(), top);
        EXPECT_EQ(attr(top, "ZB_STD_DIM"), "<none>");
        // Each piece ends with "*"; bracketed notes are cut, but the blank before them stays.
        EXPECT_EQ(attr(screw, "ZB_STD_DIM"), "ORTZ_SCREW *SHCS*M6 *");
        EXPECT_EQ(attr(screw, "ZB_STD_OPT_DIM"), "A* *C*"); // the hidden item gives " "
        EXPECT_EQ(attr(screw, "ZB_STD_OPT_LAB"), "TYPE*D*L*");
        EXPECT_EQ(attr(screw, "ZB_STD_SCALE_DIM"), "12.5*3.0*");
        EXPECT_EQ(attr(screw, "ZB_STD_SCALE_LAB"), "LEN*W*");
        EXPECT_EQ(attr(screw, "ZB_STD_OPT_EXTRA_DIM"), "STEEL*");
        EXPECT_EQ(attr(screw, "ZB_STD_OPT_EXTRA_LAB"), "MAT*");
        EXPECT_EQ(attr(screw, "ZB_STD_SCALE_EXTRA_DIM"), "7.0*");
        EXPECT_EQ(attr(screw, "ZB_STD_SCALE_EXTRA_LAB"), "EXT*");
        EXPECT_EQ(udo_strings(screw, 2), (std::vector<std::string>{"LEN = 12.5", "*D = 6"}));

        // Restore into empty caches.
        ortz::reset_option_caches();
        // Restoring by the part's file name fills the caches from its attributes without changing
        // the work part; zb_fill_all_cache then moves the records into the main counts.
        ASSERT_EQ(zb_ask_standard_cache(spec(file).c_str(), nullptr, nullptr), 0);
        EXPECT_EQ(CONTEXT_ask_work_part(), top);
        ASSERT_EQ(zb_fill_all_cache(), 0);
        EXPECT_EQ(kq_ask_OPT_main_count(), 3);
        char text[ZB_CACHE_TEXT_SIZE];
        kq_get_OPT_main_lab(2, text);
        EXPECT_STREQ(text, "L");
        // The value at index 2 is C, not B, because the hidden item's blank keeps index 1.
        ortz::get_main_option_value(2, text);
        EXPECT_STREQ(text, "C");
        EXPECT_EQ(kq_ask_SCALE_main_count(), 2);
        double v = 0;
        kq_get_SCALE_main_val(0, &v);
        EXPECT_EQ(v, 12.5);
        EXPECT_EQ(zb_get_main_para_scale("W", &v), 0);
        EXPECT_EQ(v, 3.0);
        // Null-terminated choice list: the restored value C of L is found as entry 1.
        char* lengths[] = {const_cast<char*>("B"), const_cast<char*>("C"), nullptr};
        int index = -1;
        EXPECT_EQ(zb_get_main_para_opt("L", lengths, &index), 0);
        EXPECT_EQ(index, 1);
        EXPECT_EQ(kq_ask_OPT_extra_count(), 1);
        EXPECT_EQ(zb_get_scale_cache("EXT", &v), 0);
        EXPECT_EQ(v, 7.0);
        // L's stored C is entry 1 of the choices; D's stored blank matches no entry, which gives
        // -1.
        EXPECT_EQ(zb_ask_option_cache(2, "L", lengths), 1);
        EXPECT_EQ(zb_ask_option_cache(2, "D", lengths), -1);
    }
}

TEST_F(SavedChoices, RememberedSelectionComparesCutTextsWithTheirBlanks) {
    tag_t screw = make("screw.prt");
    QX_ATTR_assign_string(screw, "ZB_STD_DIM", "ORTZ_SCREW *SHCS*M6 *");
    // Nothing is remembered before the first restore, so the plain query gives -1.
    EXPECT_EQ(zb_ask_standard_cache(nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(zb_ask_standard_cache(spec("screw.prt").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(zb_ask_standard_cache(nullptr, nullptr, nullptr), 0);
    char* parts[] = {const_cast<char*>("M6"), const_cast<char*>("M6 (long)"), nullptr};
    char* catalogs[] = {const_cast<char*>("ORTZ_PIN"), const_cast<char*>("ORTZ_SCREW (inch)"), nullptr};
    char* none[] = {nullptr};
    // "M6 (long)" cut to "M6 " equals the remembered "M6 " and is found at 1.
    EXPECT_EQ(zb_ask_standard_cache(nullptr, "PARTLIST", parts), 1); // the bare name does not match
    // The inch catalog cuts to the same "ORTZ_SCREW " and matches, although its note differs.
    EXPECT_EQ(zb_ask_standard_cache(nullptr, "CAT", catalogs), 1);
    // CLASS remembers "SHCS", which is in neither list; an empty list also gives -1.
    EXPECT_EQ(zb_ask_standard_cache(nullptr, "CLASS", parts), -1);
    EXPECT_EQ(zb_ask_standard_cache(nullptr, "CLASS", none), -1);
    // With no item name the call answers 0, as the plain query does while a selection is
    // remembered.
    EXPECT_EQ(zb_ask_standard_cache(nullptr, nullptr, parts), 0);
    // Restoring from a part without records keeps the remembered texts.
    make("bare.prt");
    EXPECT_EQ(zb_ask_standard_cache(spec("bare.prt").c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(ortz::remembered_selection(0), "ORTZ_SCREW ");
    // The initial name clears the remembered selection, after which the plain query is -1 again.
    EXPECT_EQ(zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr), 0);
    EXPECT_EQ(zb_ask_standard_cache(nullptr, nullptr, nullptr), -1);
}

TEST_F(SavedChoices, LongOptionRecordsGoToTheIndexTenObject) {
    tag_t screw = make("screw.prt");
    // Three 50-character labels make 153 characters with their separators; the save then keeps the
    // option labels and values out of the attributes and stores them as two strings in the
    // index-10 object.
    std::string f1(50, 'P'), f2(50, 'Q'), f3(50, 'R');
    std::vector<std::string> scales;
    for (int i = 0; i < 5; ++i)
        scales.push_back(std::string(39, static_cast<char>('a' + i)));
    ASSERT_EQ(run_in_dialog(dir, items(),
                            [&](int d) {
                                fill_caches({f1, f2, f3}, scales);
                                EXPECT_EQ(zb_save_standard_ui(d, screw), 0);
                            }),
              0);
    EXPECT_EQ(attr(screw, "ZB_STD_OPT_LAB"), "<none>");
    EXPECT_EQ(attr(screw, "ZB_STD_OPT_DIM"), "<none>");
    std::vector<std::string> udo = udo_strings(screw, 10);
    ASSERT_EQ(udo.size(), 2u);
    EXPECT_EQ(udo[0], f1 + "*" + f2 + "*" + f3 + "*");
    EXPECT_EQ(udo[1], "A* *C*");
    // 200 characters of scale labels: whole labels up to 132 characters are kept.
    std::string scale_labels = attr(screw, "ZB_STD_SCALE_LAB");
    EXPECT_EQ(scale_labels, scales[0] + "*" + scales[1] + "*" + scales[2] + "*");

    // The read takes the options from the index-10 object: with false the call gives the label at
    // position 1, f2; with true it gives the value there, the hidden item's blank.
    ASSERT_EQ(zb_set_standard_option_cache(screw), 0);
    EXPECT_EQ(ortz::saved_choice(0, 1, false), f2);
    EXPECT_EQ(ortz::saved_choice(0, 1, true), " ");

    // A later short save writes the attributes and empties the object's strings, so the old
    // long records no longer win when read.
    ortz::reset_option_caches();
    // A second save with the short default labels, after emptying the caches.
    ASSERT_EQ(run_in_dialog(dir, items(),
                            [&](int d) {
                                fill_caches();
                                EXPECT_EQ(zb_save_standard_ui(d, screw), 0);
                            }),
              0);
    ASSERT_EQ(zb_set_standard_option_cache(screw), 0);
    // D now comes from the attributes, because the save emptied the object's strings.
    EXPECT_EQ(ortz::saved_choice(0, 1, false), "D");
}

TEST_F(SavedChoices, ReadingTokensAndMissingRecords) {
    tag_t part = make("screw.prt");
    std::string long_token(80, 'L');
    QX_ATTR_assign_string(part, "ZB_STD_OPT_DIM", "A*B*C*");
    QX_ATTR_assign_string(part, "ZB_STD_OPT_LAB", "X**Y*"); // the empty piece does not count
    QX_ATTR_assign_string(part, "ZB_STD_SCALE_DIM", ("1.5*" + long_token + "*2.5*").c_str());
    QX_ATTR_assign_string(part, "ZB_STD_SCALE_LAB", "S1*S2*S3*");
    EXPECT_EQ(zb_set_standard_option_cache(part), -1); // no extra records
    EXPECT_EQ(ortz::saved_choice(1, 1, true), "");     // too long: empty, but counted
    EXPECT_EQ(ortz::saved_choice(1, 2, true), "2.5");
    // Although the read returned -1 for the missing extras, the main records were loaded: X and Y
    // pair with the first two values A and B, and C has no label.
    ASSERT_EQ(zb_fill_all_cache(), 0);
    EXPECT_EQ(kq_ask_OPT_main_count(), 2); // X with A, Y with B
    EXPECT_EQ(kq_ask_SCALE_main_count(), 1);

    // A concept-design object carries the same titles.
    QX_ATTR_assign_string(part, "ZB_STD_OPT_EXTRA_DIM", "");
    QX_ATTR_assign_string(part, "ZB_STD_OPT_EXTRA_LAB", "");
    QX_ATTR_assign_string(part, "ZB_STD_SCALE_EXTRA_DIM", "");
    QX_ATTR_assign_string(part, "ZB_STD_SCALE_EXTRA_LAB", "");
    // The concept read returns 0 for the part, which now carries all eight titles, and -1 for
    // NULL_TAG.
    EXPECT_EQ(zb_set_concept_option_cache(part), 0);
    EXPECT_EQ(zb_set_concept_option_cache(NULL_TAG), -1);

    char* labels[] = {const_cast<char*>("D"), const_cast<char*>("L"), nullptr};
    char* values[] = {const_cast<char*>("6"), const_cast<char*>("30"), nullptr};
    char* slabels[] = {const_cast<char*>("LEN"), nullptr};
    char* svalues[] = {const_cast<char*>("12"), nullptr};
    // Two option pairs and one scale pair, each array ending in a null.
    EXPECT_EQ(zb_set_pierce_insert_option_cache(2, labels, values, 1, slabels, svalues), 0);
    char* choices[] = {const_cast<char*>("20"), const_cast<char*>("30"), nullptr};
    // L holds "30", entry 1 of the choices; asking at position 15, past the two stored options,
    // gives -1.
    EXPECT_EQ(zb_ask_option_cache(1, "L", choices), 1);
    EXPECT_EQ(zb_ask_option_cache(15, "L", choices), -1);
    ASSERT_EQ(zb_fill_all_cache(), 0);
    double v = 0;
    // After filling, the scale LEN reads back as the number 12.
    EXPECT_EQ(zb_get_main_para_scale("LEN", &v), 0);
    EXPECT_EQ(v, 12.0);
}

TEST_F(SavedChoices, FailedListReadKeepsStoredRowsAndStringListForm) {
    tag_t screw = make("screw.prt");
    ASSERT_EQ(ZB_UDO_add_string(screw, 2, -1, "OLD = 1"), 0);
    // The dialog has no dimension list, so the save cannot read it.
    ASSERT_EQ(run_in_dialog(dir, items(false),
                            [&](int d) {
                                fill_caches();
                                // A null part is refused before anything is written.
                                EXPECT_EQ(zb_save_standard_ui(d, NULL_TAG), -1);
                                // The save still succeeds and writes the attributes, while the
                                // part's index-2 rows stay as they were.
                                EXPECT_EQ(zb_save_standard_ui(d, screw), 0);
                                char** list = nullptr;
                                // Clearing the extra cache leaves no extra group, so the list
                                // holds four title/value pairs: option labels, option values,
                                // scale labels and scale values.
                                zb_init_extra_cache();
                                EXPECT_EQ(zb_save_option_string_list(d, &list), 0);
                                ASSERT_EQ(zb_str_list_count(list), 8); // options and scales; no extra group
                                EXPECT_STREQ(list[0], "ZB_STD_OPT_LAB");
                                EXPECT_STREQ(list[1], "TYPE*D*L*");
                                EXPECT_STREQ(list[2], "ZB_STD_OPT_DIM");
                                EXPECT_STREQ(list[3], "A* *C*");
                                EXPECT_STREQ(list[4], "ZB_STD_SCALE_LAB");
                                EXPECT_STREQ(list[7], "12.5*3.0*");
                                // The call allocates the list, and it is freed here.
                                zb_free_str_list(&list);
                            }),
              0);
    EXPECT_EQ(udo_strings(screw, 2), (std::vector<std::string>{"OLD = 1"}));
    EXPECT_EQ(attr(screw, "ZB_STD_OPT_LAB"), "TYPE*D*L*");
}

} // namespace
