// Dialog-item operations on a scripted dialog.
#include "engine_fixture.h"

#include "core/std_engine_internal.h"
#include "core/text_copy.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/strlist.h"
#include "qx/attributes.h"
#include "qx/path.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "qx/ui.h"

namespace {

// Items used by the tests: OPT_3 with its label OPTL_3, PARTLIST, two real scales of precision 3
// and 0, a toggle, and the bitmaps PARTICON and STDBITMAP, both starting with the blank image.
const char* const kItems = R"(
  {"id": "OPT_3", "kind": "option_menu", "entries": ["x"], "value": 0},
  {"id": "OPTL_3", "kind": "label", "label": "old"},
  {"id": "PARTLIST", "kind": "option_menu", "entries": ["x"], "value": 0},
  {"id": "SCALE_0", "kind": "scale_real", "min": 0, "max": 100, "step": 0.5, "precision": 3, "value": 12.5},
  {"id": "SCALE_1", "kind": "scale_real", "min": 0, "max": 100, "step": 1, "precision": 0, "value": 12},
  {"id": "TOGGLE_10", "kind": "toggle", "value": true},
  {"id": "PARTICON", "kind": "bitmap", "bitmap": "kq_stdblank.ubm"},
  {"id": "STDBITMAP", "kind": "bitmap", "bitmap": "kq_stdblank.ubm"},
  {"id": "LABEL_ONLY", "kind": "label", "label": "x"}
)";

class Items : public EngineFixture {
protected:
    // Grows a null-terminated list from null; the caller frees it with zb_free_str_list.
    static char** make_list(std::initializer_list<const char*> entries) {
        char** list = nullptr;
        for (const char* e : entries)
            zb_add_str_list(&list, e);
        return list;
    }
};

TEST_F(Items, OptionMenus) {
    char** three = make_list({"A", "B", "C"});
    char** one = make_list({"ONLY"});
    ASSERT_EQ(
        run_in_dialog(
            dir, kItems,
            [&](int d) {
                // The view is taken once and read after each change below.
                auto view = *qx::open_dialog();
                // A null label and a null list are refused.
                EXPECT_EQ(zb_change_option_items(d, "OPT_3", nullptr, nullptr), -1);
                // The first entry becomes the selection, and the label goes to OPTL_3, the label
                // item paired with OPT_3.
                EXPECT_EQ(zb_change_option_items(d, "OPT_3", "Diameter", three), 0);
                EXPECT_EQ(view.entries("OPT_3"), (std::vector<std::string>{"A", "B", "C"}));
                EXPECT_EQ(view.text("OPT_3"), "A");
                EXPECT_EQ(view.label("OPTL_3"), "Diameter");

                // Index 2 selects C; the 200-character label is cut to 132, and with three entries
                // the menu stays sensitive.
                EXPECT_EQ(zb_change_option_items1(d, "OPT_3", std::string(200, 'L').c_str(), three, 2), 0);
                EXPECT_EQ(view.text("OPT_3"), "C");
                EXPECT_EQ(view.label("OPTL_3"), std::string(132, 'L'));
                EXPECT_TRUE(view.sensitive("OPT_3"));
                EXPECT_EQ(zb_change_option_items1(d, "OPT_3", nullptr, one, 5), 0); // index out of range: 0
                EXPECT_EQ(view.text("OPT_3"), "ONLY");
                // With a single entry the menu is greyed.
                EXPECT_FALSE(view.sensitive("OPT_3"));
                EXPECT_EQ(zb_change_option_items1(d, "PARTLIST", nullptr, one, -1), 0);
                EXPECT_TRUE(view.sensitive("PARTLIST")); // never greyed by its count
                EXPECT_NE(zb_change_option_items1(d, "NO_ITEM", nullptr, one, 0), 0);

                // 132 characters and the terminating zero.
                char text[133];
                EXPECT_EQ(zb_change_option_items(d, "OPT_3", nullptr, three), 0);
                EXPECT_EQ(zb_set_option_string(d, "OPT_3", "B", 0), 0);
                EXPECT_EQ(zb_ask_option_string(d, "OPT_3", text), 0);
                EXPECT_STREQ(text, "B");
                // With flag 0 a text not in the list is refused, and the selection stays B.
                EXPECT_NE(zb_set_option_string(d, "OPT_3", "Z", 0), 0);
                EXPECT_STREQ((zb_ask_option_string(d, "OPT_3", text), text), "B");
                // The flag is passed on: 1 appends the missing text and selects it.
                EXPECT_EQ(zb_set_option_string(d, "OPT_3", "Z", 1), 0);
                EXPECT_EQ(view.text("OPT_3"), "Z");
                EXPECT_NE(zb_ask_option_string(d, "NO_ITEM", text), 0);
                // A missing item fails and leaves the buffer empty.
                EXPECT_STREQ(text, "");

                EXPECT_EQ(KQ_UI_set_item_visible(d, "OPT_3", 0), 0);
                EXPECT_FALSE(view.visible("OPT_3"));
                EXPECT_EQ(KQ_UI_set_item_sensitive(d, "OPT_3", 1, 0), 0);
                // Entry 1 is greyed while entry 0 stays sensitive.
                EXPECT_FALSE(view.sensitive("OPT_3", 1));
                EXPECT_TRUE(view.sensitive("OPT_3", 0));
            }),
        0);
    zb_free_str_list(&three);
    zb_free_str_list(&one);
}

TEST_F(Items, ScalesAndToggle) {
    ASSERT_EQ(run_in_dialog(dir, kItems,
                            [&](int d) {
                                char text[133];
                                EXPECT_EQ(zb_ask_scale_string(d, "SCALE_0", text), 0);
                                EXPECT_STREQ(text, "12.5");
                                EXPECT_EQ(zb_ask_scale_string(d, "SCALE_1", text), 0);
                                // The dialog text keeps one decimal even at precision 0, giving
                                // 12.0 for 12.
                                EXPECT_STREQ(text, "12.0");
                                EXPECT_EQ(zb_ask_scale_string(d, "NO_ITEM", text), -1);
                                // The rows and catalog texts take the numbers as the catalog writes them.
                                EXPECT_EQ(ortz::scale_catalog_text(d, "SCALE_0", text), 0);
                                EXPECT_STREQ(text, "12.5");
                                EXPECT_EQ(ortz::scale_catalog_text(d, "SCALE_1", text), 0);
                                // The catalog form drops the ".0", giving 12.
                                EXPECT_STREQ(text, "12");
                                EXPECT_EQ(ortz::scale_catalog_text(d, "NO_ITEM", text), -1);
                                // 1 on these items, -1 on a dialog with only a label, as the
                                // second run checks.
                                EXPECT_EQ(kq_ask_bitmap_option(d), 1);
                            }),
              0);
    ASSERT_EQ(run_in_dialog(dir, R"({"id": "X", "kind": "label"})",
                            [&](int d) { EXPECT_EQ(kq_ask_bitmap_option(d), -1); }),
              0);
}

TEST_F(Items, Images) {
    // Only the .bmp file exists; the .ubm path below names it with the other extension.
    std::string bmp = dir.write("lib/pin.bmp", "BM").string();
    std::string ubm = (dir / "lib/pin.ubm").string();
    // 4 + 60 + 1 + 60 + 1 + 14 = 140 characters below the test folder, so the full path passes
    // 131.
    std::string deep = "lib/" + std::string(60, 'd') + "/" + std::string(60, 'e') + "/long_image.bmp";
    std::string long_path = dir.write(deep, "BM").string();
    ASSERT_GT(long_path.size(), 131u);
    ASSERT_EQ(run_in_dialog(dir, kItems,
                            [&](int d) {
                                auto view = *qx::open_dialog();
                                EXPECT_EQ(zb_put_bitmap(d, ubm.c_str()), 0);
                                // Both bitmap items show the .bmp of the same name.
                                EXPECT_EQ(view.bitmap("PARTICON"), bmp);
                                EXPECT_EQ(view.bitmap("STDBITMAP"), bmp);
                                EXPECT_EQ(zb_put_bitmap(d, (dir / "lib/none.bmp").string().c_str()), -1);

                                // A long path is shown from a copy of its own in the temporary folder; an
                                // existing file of that name there is never overwritten.
                                dir.write("tmp/long_image.bmp", "theirs");
                                EXPECT_EQ(zb_put_bitmap(d, long_path.c_str()), 0);
                                std::string shown_text = view.bitmap("PARTICON");
                                std::filesystem::path shown = qx::Path::From(shown_text).ToNative();
                                EXPECT_NE(shown_text, long_path);
                                EXPECT_NE(shown_text.find("long_image.bmp"), std::string::npos);
                                EXPECT_LE(shown_text.size(), 132u);
                                EXPECT_EQ(ortz::test::read_file(shown), "BM");
                                EXPECT_EQ(ortz::test::read_file(dir / "tmp/long_image.bmp"), "theirs");
                                // Removes the copies made for long paths; the copy shown above is
                                // gone afterwards.
                                zb_remove_bitmap_copies();
                                EXPECT_FALSE(std::filesystem::exists(shown));

                                char path[257];
                                ortz::copy_text(path, (dir / "lib/missing.xbm").string());
                                // The path is rewritten in place to the file name with extension
                                // .bmp, which is shown although it does not exist.
                                EXPECT_EQ(zb_put_bitmap1(d, "PARTICON", path), 0);
                                EXPECT_STREQ(path, "missing.bmp");
                                EXPECT_EQ(view.bitmap("PARTICON"), "missing.bmp");
                                ortz::copy_text(path, "");
                                // An empty path is refused.
                                EXPECT_EQ(zb_put_bitmap1(d, "PARTICON", path), -1);
                            }),
              0);
    // Without TQII_TMP_DIR a long path shows the blank image.
    QX_ENV_set_variable("TQII_TMP_DIR", nullptr);
    // In this run the long path leaves STDBITMAP at the blank image, and the call still returns 0.
    ASSERT_EQ(run_in_dialog(dir, kItems,
                            [&](int d) {
                                EXPECT_EQ(zb_put_bitmap(d, long_path.c_str()), 0);
                                EXPECT_EQ(qx::open_dialog()->bitmap("STDBITMAP"), "kq_stdblank.ubm");
                            }),
              0);
}

TEST_F(Items, ComponentName) {
    char name[257];
    // Only lonely.prt exists, and no part carries ZB_PROJECT.
    make("lonely.prt");
    EXPECT_EQ(zb_ask_std_part_name("C:\\lib\\ejector_pin.prt", name), -1); // no project

    tag_t top = make("top.prt");
    QX_ATTR_assign_string(top, "ZB_PROJECT", "p100");
    make("taken.prt");
    auto& user = qx::scripted_user();
    user.answer_text("fresh");
    // The prompt offers the project followed by "_" and the file's stem, "p100_ejector_pin";
    // "fresh" names no existing part and is taken as given.
    EXPECT_EQ(zb_ask_std_part_name("C:\\lib\\ejector_pin.prt", name), 0);
    EXPECT_STREQ(name, "fresh");
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::TextPrompt, "p100_ejector_pin"));

    // taken.prt exists, so each "taken" brings the choice box: choice 1 asks for the name again,
    // choice 3 returns 2 and choice 2 returns 1, both keeping "taken".
    user.answer_text("taken").answer_choice(1).answer_text("taken").answer_choice(3);
    EXPECT_EQ(zb_ask_std_part_name("pin.prt", name), 2);
    EXPECT_STREQ(name, "taken");
    user.answer_text("taken").answer_choice(2);
    EXPECT_EQ(zb_ask_std_part_name("pin.prt", name), 1);
    user.answer_text("taken"); // the choice box left
    EXPECT_EQ(zb_ask_std_part_name("pin.prt", name), -1);
    EXPECT_EQ(zb_ask_std_part_name("pin.prt", name), -1); // the prompt left
    // Every scripted answer was used, so no call asked fewer questions than the script holds.
    EXPECT_TRUE(user.unconsumed().empty());
}

} // namespace
