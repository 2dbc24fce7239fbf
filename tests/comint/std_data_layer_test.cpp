// The standard-part dialog's data layer: register menus, the chosen part's row and data sheet,
// images, the name entry, the comment label, the cooling-hole parent, the standard-part
// occurrence climbs and the part-number caches.
#include "engine_fixture.h"

#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/scripted_user.h"
#include "qx/taglist.h"

namespace {

using Strings = std::vector<std::string>;
using ortz::test::Table;

// These are the dialog items that run_in_dialog builds for every test here. STD_OPT starts hidden,
// which the name-entry test depends on when it calls zb_std_askname before making it visible.
constexpr const char* kItems =
    R"({"id": "CAT", "kind": "option_menu"}, {"id": "CLASS", "kind": "option_menu"},
    {"id": "PARTLIST", "kind": "option_menu"}, {"id": "STD_NAME", "kind": "text"},
    {"id": "STD_OPT", "kind": "radio_box", "entries": ["Add", "Edit"], "visible": false},
    {"id": "PARTICON", "kind": "bitmap"}, {"id": "STDBITMAP", "kind": "bitmap"},
    {"id": "LEFTARROW", "kind": "action_button"}, {"id": "RIGHTARROW", "kind": "action_button"},
    {"id": "COMMENT", "kind": "label"}, {"id": "LIST_DIM", "kind": "single_list"},
    {"id": "DIM_LAB", "kind": "label"}, {"id": "DIM_CHANGE", "kind": "text"}, {"id": "DIM_VALUE", "kind": "text"},
    {"id": "LOCK_EXP", "kind": "action_button"}, {"id": "UNLOCK_ALL", "kind": "action_button"})";

// The first row holds the column names. Rows whose PART starts with dashes are classification
// headers, and "Empty" is followed straight away by the next header, so it owns no parts. Pin B's
// DATA_PATH ends in "/" to test the path join. Bush names missing.xls, which SetUp never writes,
// so its sheet cannot be read. The INSTALL column mixes lower- and upper-case keywords.
const Table kRegister = {
    {"PART", "DATA_PATH", "DATA_FILE", "MODEL_PATH", "MODEL_FILE", "INSTALL"},
    {"----Pins----", "", "", "", "", ""},
    {"Pin A", "/standard/metric/pins", "pin.xls::PIN", "/standard/metric/pins", "pin.prt", "refer"},
    {"Pin B", "/standard/metric/pins/", "dump.xls::DUMP", "/standard/metric/pins", "pin.prt", "RVM_CLONE"},
    {"----Empty----", "", "", "", "", ""},
    {"----Bushes----", "", "", "", "", ""},
    {"Bush", "/standard/metric/pins", "missing.xls::X", "/standard/metric/pins", "bush.prt", "COPY"},
};

class DataLayer : public EngineFixture {
protected:
    // Writes the register and two data sheets under dir/cavora/standard, then reads the register.
    // pin.xls has a COMMENT, a single record whose CATALOG template is PIN-<D>x<L>, and two image
    // columns. dump.xls carries a DUMP_PART_NAME column.
    void SetUp() override {
        EngineFixture::SetUp();
        std::filesystem::create_directories(dir / "cavora/standard/metric/pins");
        ortz::test::write_workbook(dir / "cavora/standard/reg.xls", "REG", kRegister);
        ortz::test::write_workbook(dir / "cavora/standard/metric/pins/pin.xls", "PIN",
                                   {{"COMMENT", "A pin"},
                                    {"PARAMETERS"},
                                    {"CATALOG", "D", "L", "IMG", "IMG2"},
                                    {"PIN-<D>x<L>", "6", "100", "a.bmp,b.bmp", "c.bmp"},
                                    {"END"},
                                    {"ATTRIBUTES"},
                                    {"CATALOG", "PIN-<D>x<L>"}});
        ortz::test::write_workbook(dir / "cavora/standard/metric/pins/dump.xls", "DUMP",
                                   {{"PARAMETERS"}, {"D", "DUMP_PART_NAME"}, {"4", "dump_4.prt"}, {"END"}});
        // Only a.bmp is written to disk; the other image names used below have no file behind
        // them.
        dir.write("cavora/a.bmp", "BM");
        read_register();
    }
    // The sheet data, the data-file relative path and the standard cache live outside the fixture,
    // since their calls take no fixture object. Each is reset here so that no test sees another
    // test's part.
    void TearDown() override {
        sheet_release_memo(&reg);
        kq_free_std_sheet_data();
        zb_free_str_list(&client.bitmaps);
        zb_ask_standard_cache("ZB_STD_CACHE_INITIAL", nullptr, nullptr);
        kq_set_data_file_rel_path("");
        EngineFixture::TearDown();
    }
    // ASSERT_EQ needs a void function, so the read sits in its own helper. The 1 and the
    // "file::SHEET" spec pick the REG sheet of the workbook.
    void read_register() {
        ASSERT_EQ(ORTZSHARE_read_spreadsheet(1, spec("cavora/standard/reg.xls::REG").c_str(), &reg), 0);
    }
    // Runs fn inside a dialog built from kItems and hands it a view of the open dialog. The ASSERT
    // fails the test if the dialog run itself does not return 0.
    void in_dialog(const std::function<void(int, qx::DialogView&)>& fn) {
        ASSERT_EQ(run_in_dialog(dir, kItems,
                                [&](int d) {
                                    auto view = *qx::open_dialog();
                                    fn(d, view);
                                }),
                  0);
    }
    // Selects an entry by its text; on failure the message names both the item and the text.
    static void choose(int d, const char* item, const char* text) {
        ASSERT_EQ(ORTZSHARE_UI_select_item_text(d, item, text, 0), 0) << item << " " << text;
    }
    // The register starts empty with -1 in its fourth field; read_register fills it in SetUp, and
    // TearDown releases it with sheet_release_memo.
    sheet_table reg{nullptr, 0, 0, -1, ""};
    // The client starts zeroed; zb_ask_current_std_part and zb_put_image fill it, and TearDown
    // frees its bitmap list.
    kq_std_client_data client{};
};

// The classification menu is "All Standards" followed by each header with its dashes removed. The
// part list for "All Standards" is every register line, headers included.
TEST_F(DataLayer, ClassificationAndPartMenus) {
    in_dialog([&](int d, qx::DialogView& view) {
        ASSERT_EQ(zb_put_class_list(d, &reg), 0);
        EXPECT_EQ(view.entries("CLASS"), (Strings{"All Standards", "Pins", "Empty", "Bushes"}));
        EXPECT_EQ(view.text("CLASS"), "All Standards");
        ASSERT_EQ(zb_class_set_list(d, &reg, 0), 0);
        EXPECT_EQ(view.entries("PARTLIST"),
                  (Strings{"----Pins----", "Pin A", "Pin B", "----Empty----", "----Bushes----", "Bush"}));
        EXPECT_EQ(view.text("PARTLIST"), "Pin A"); // the first part line, not a header

        // Choosing a classification narrows the part list to the lines between its header and the
        // next header.
        choose(d, "CLASS", "Pins");
        ASSERT_EQ(zb_class_set_list(d, &reg, 0), 0);
        EXPECT_EQ(view.entries("PARTLIST"), (Strings{"Pin A", "Pin B"}));
        // A classification without parts keeps the list, unless in dump-part mode: then the line
        // at the chosen entry's position minus one.
        choose(d, "CLASS", "Empty");
        ASSERT_EQ(zb_class_set_list(d, &reg, 0), 0);
        EXPECT_EQ(view.entries("PARTLIST"), (Strings{"Pin A", "Pin B"}));
        // With dump-part mode set to 1, the same empty classification replaces the two-entry list
        // with a single line.
        ASSERT_EQ(zb_class_set_list(d, &reg, 1), 0);
        EXPECT_EQ(view.entries("PARTLIST"), (Strings{"Pin A"}));

        // The current selection is kept when the list is refilled.
        choose(d, "CLASS", "Bushes");
        // Refilling the classification menu keeps "Bushes" selected rather than going back to "All
        // Standards".
        ASSERT_EQ(zb_put_class_list(d, &reg), 0);
        EXPECT_EQ(view.text("CLASS"), "Bushes");
        // A table with no rows makes both menu fills return -1.
        sheet_table empty{nullptr, 0, 0, -1, ""};
        EXPECT_EQ(zb_put_class_list(d, &empty), -1);
        EXPECT_EQ(zb_class_set_list(d, &empty, 0), -1);
    });
}

// With no catalog names the menu gets a single "None". With names, the first one is shown and
// current_catalog becomes 0.
TEST_F(DataLayer, CatalogMenu) {
    in_dialog([&](int d, qx::DialogView& view) {
        EXPECT_EQ(zb_put_catalog(d, &client), 0);
        EXPECT_EQ(view.entries("CAT"), (Strings{"None"}));
        zb_add_str_list(&client.catalog_names, "A");
        zb_add_str_list(&client.catalog_names, "B");
        EXPECT_EQ(zb_put_catalog(d, &client), 0);
        EXPECT_EQ(view.text("CAT"), "A");
        EXPECT_EQ(client.current_catalog, 0);
        zb_free_str_list(&client.catalog_names);
    });
    // zb_index_str_list puts a newly allocated copy of the entry into out, which the caller frees
    // with QX_free. Index 1 of a one-entry list and a null list both return -1.
    char* out = nullptr;
    char** list = nullptr;
    zb_add_str_list(&list, "x");
    EXPECT_EQ(zb_index_str_list(list, 0, &out), 0);
    EXPECT_STREQ(out, "x");
    QX_free(out);
    EXPECT_EQ(zb_index_str_list(list, 1, &out), -1);
    EXPECT_EQ(zb_index_str_list(nullptr, 0, &out), -1);
    zb_free_str_list(&list);
}

// Selecting Pin A and asking for the current part reads its register row into the client and its
// data sheet into the module's sheet data.
TEST_F(DataLayer, CurrentPartRowAndDataSheet) {
    in_dialog([&](int d, qx::DialogView&) {
        ASSERT_EQ(zb_put_class_list(d, &reg), 0);
        ASSERT_EQ(zb_class_set_list(d, &reg, 0), 0);
        choose(d, "PARTLIST", "Pin A");
        ASSERT_EQ(zb_ask_current_std_part(d, &reg, &client), 0);
        EXPECT_EQ(client.install_type, 2); // "refer" in lower case
        EXPECT_EQ(client.dump_part_mode, 0);
        // The sheet and model paths are built from the PATH and FILE columns, so each contains its
        // FILE value.
        EXPECT_NE(std::string(client.data_sheet_path).find("pin.xls::PIN"), std::string::npos);
        EXPECT_NE(std::string(client.model_path).find("pin.prt"), std::string::npos);
        // kq_ask_sheet_data hands out the sheet that zb_ask_current_std_part read, with a record
        // already chosen.
        sheet_table current{};
        kq_ask_sheet_data(&current);
        EXPECT_GT(current.row_count, 0);
        EXPECT_GE(current.current_record, 0);
        char rel[QX_FSPEC_BUFSIZE];
        // The relative path is DATA_PATH, a "/", then DATA_FILE: "/standard/metric/pins" + "/" +
        // "pin.xls::PIN".
        kq_ask_data_file_rel_path(rel);
        EXPECT_STREQ(rel, "/standard/metric/pins/pin.xls::PIN");

        // A dump-part sheet: the model file from its column, the mode set; an item name for
        // RVM_CLONE; a folder ending in "/" joined without another.
        choose(d, "PARTLIST", "Pin B");
        ASSERT_EQ(zb_ask_current_std_part(d, &reg, &client), 0);
        // "RVM_CLONE" gives install type 3, where "refer" gave 2.
        EXPECT_EQ(client.install_type, 3);
        EXPECT_EQ(client.dump_part_mode, 1);
        // The model path is the DUMP_PART_NAME cell of the dump sheet's only row ("4",
        // "dump_4.prt"), not the register's MODEL_FILE.
        EXPECT_STREQ(client.model_path, "dump_4.prt");
        kq_ask_data_file_rel_path(rel);
        // "/standard/metric/pins/" + "dump.xls::DUMP" is joined with no second slash.
        EXPECT_STREQ(rel, "/standard/metric/pins/dump.xls::DUMP");

        // A data sheet that cannot be read: -1, the previous one released.
        choose(d, "PARTLIST", "Bush");
        // missing.xls was never written, so the call fails and the Pin B sheet read before it is
        // gone.
        EXPECT_EQ(zb_ask_current_std_part(d, &reg, &client), -1);
        kq_ask_sheet_data(&current);
        EXPECT_EQ(current.rows, nullptr);
        EXPECT_EQ(current.current_record, -1);

        // A header line has no row of a part; "None" is refused.
        choose(d, "PARTLIST", "----Pins----");
        // A header line has no part of its own to read.
        ASSERT_EQ(zb_ask_current_std_part(d, &reg, &client), -1);
        // Passing nullptr empties the part list before the single "None" entry is put in and
        // selected.
        ASSERT_EQ(ORTZSHARE_UI_put_item_entries(d, "PARTLIST", nullptr), 0);
        char** none = nullptr;
        zb_add_str_list(&none, "None");
        ORTZSHARE_UI_put_item_entries(d, "PARTLIST", none);
        ORTZSHARE_UI_select_item_index(d, "PARTLIST", 0);
        zb_free_str_list(&none);
        EXPECT_EQ(zb_ask_current_std_part(d, &reg, &client), -1);
    });
}

// The record's image values are comma lists that go into client.bitmaps. LEFTARROW and RIGHTARROW
// are sensitive when there are two images, and PARTICON shows the first one.
TEST_F(DataLayer, RecordImageAndArrows) {
    in_dialog([&](int d, qx::DialogView& view) {
        ASSERT_EQ(zb_put_class_list(d, &reg), 0);
        ASSERT_EQ(zb_class_set_list(d, &reg, 0), 0);
        choose(d, "PARTLIST", "Pin A");
        ASSERT_EQ(zb_ask_current_std_part(d, &reg, &client), 0);
        char** names = nullptr;
        char** values = nullptr;
        for (const char* n : {"D", "IMG", "IMG2"})
            zb_add_str_list(&names, n);
        for (const char* v : {"6", "/a.bmp,/b.bmp", "/c.bmp"})
            zb_add_str_list(&values, v);
        // The IMG value "/a.bmp,/b.bmp" splits into two bitmaps; the IMG2 value is not added.
        EXPECT_EQ(zb_put_image(d, &client, names, values), 0);
        EXPECT_EQ(zb_str_list_count(client.bitmaps), 2); // only the first image value
        EXPECT_TRUE(view.sensitive("LEFTARROW"));
        EXPECT_TRUE(view.sensitive("RIGHTARROW"));
        EXPECT_NE(view.bitmap("PARTICON").find("a.bmp"), std::string::npos);
        zb_free_str_list(&values);
        for (const char* v : {"6", "/c.bmp", "x"})
            zb_add_str_list(&values, v);
        // The same call with IMG set to the single "/c.bmp" leaves LEFTARROW insensitive.
        EXPECT_EQ(zb_put_image(d, &client, names, values), 0);
        EXPECT_FALSE(view.sensitive("LEFTARROW"));
        zb_free_str_list(&names);
        zb_free_str_list(&values);
        // Null name and value lists return -1.
        EXPECT_EQ(zb_put_image(d, &client, nullptr, nullptr), -1);
    });
}

// zb_std_askname returns 0 while STD_OPT is hidden, even with its second entry chosen. Once
// STD_OPT is visible, the same choice returns 2.
TEST_F(DataLayer, NameEntryAndCommentLabel) {
    in_dialog([&](int d, qx::DialogView& view) {
        ASSERT_EQ(ORTZSHARE_UI_select_item_index(d, "STD_OPT", 1), 0);
        char name[QX_FSPEC_BUFSIZE];
        EXPECT_EQ(zb_std_askname(d, name), 0); // STD_OPT hidden, whatever its choice
        ASSERT_EQ(KQ_UI_set_item_visible(d, "STD_OPT", 1), 0);
        EXPECT_EQ(zb_std_askname(d, name), 2);

        ASSERT_EQ(zb_put_class_list(d, &reg), 0);
        ASSERT_EQ(zb_class_set_list(d, &reg, 0), 0);
        choose(d, "PARTLIST", "Pin A");
        ASSERT_EQ(zb_ask_current_std_part(d, &reg, &client), 0);
        // The dimension list sets L to 150 against the record's 100, so the template PIN-<D>x<L>
        // becomes PIN-6x150.
        ASSERT_EQ(zb_put_dim_list(d, Strings{"L"}, Strings{"150"}), 0);
        EXPECT_EQ(zb_set_comment_and_catalog(d), 0);
        // The dimension list's L wins over the record's; D comes from the record.
        EXPECT_EQ(view.label("COMMENT"), "A pin\nCATALOG = PIN-6x150");
        // The dimension list refreshes the label when it is rebuilt for an edited part.
        kq_free_std_sheet_data();
        EXPECT_EQ(zb_set_comment_and_catalog(d), 0);
        EXPECT_EQ(view.label("COMMENT"), "");
    });
}

// Mode 0 records a part and mode 1 asks for the name of the recorded parent. A parent only counts
// when its part carries ZB_COOLING_HOLE, and it stops counting once that part is closed.
TEST_F(DataLayer, CoolingHoleParent) {
    tag_t plate = make("plate.prt");
    tag_t other = make("other.prt");
    char name[QX_FSPEC_BUFSIZE] = "";
    // Nothing has been recorded yet, so the ask returns -1.
    EXPECT_EQ(kq_cooling_hole_parent(1, NULL_TAG, name), -1);
    QX_ATTR_assign_string(plate, "ZB_COOLING_HOLE", "1");
    EXPECT_EQ(kq_cooling_hole_parent(0, other, nullptr), 0);
    EXPECT_EQ(kq_cooling_hole_parent(1, NULL_TAG, name), -1); // other carries no attribute
    EXPECT_EQ(kq_cooling_hole_parent(0, plate, nullptr), 0);
    EXPECT_EQ(kq_cooling_hole_parent(1, NULL_TAG, name), 0);
    EXPECT_NE(std::string(name).find("plate"), std::string::npos);
    ASSERT_EQ(QX_PART_close(plate, 0), 0);
    EXPECT_EQ(kq_cooling_hole_parent(1, NULL_TAG, name), -1);
}

// Three adds build the chain top > holder > screw > tip. Screw carries ZB_STANDARD_PART as the
// integer 1, and holder carries it as the string "2".
TEST_F(DataLayer, StandardPartOccurrenceClimbs) {
    // top > holder (2) > screw (1) > tip (none); top carries none.
    tag_t tip = make("tip.prt"), screw = make("screw.prt"), holder = make("holder.prt"),
          top = make("top.prt");
    // The origin is zero, and axes holds the X and Y directions of an unrotated placement.
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(screw, spec("tip.prt").c_str(), "", "", origin, axes, -1, &inst,
                                            nullptr),
              0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(holder, spec("screw.prt").c_str(), "", "", origin, axes, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("holder.prt").c_str(), "", "", origin, axes, -1, &inst,
                                            nullptr),
              0);
    QX_ATTR_assign_integer(screw, "ZB_STANDARD_PART", 1);
    QX_ATTR_assign_string(holder, "ZB_STANDARD_PART", "2");
    tag_t tip_occ = QX_ASSEM_ask_first_occ_of_part(top, tip);
    tag_t screw_occ = QX_ASSEM_ask_first_occ_of_part(top, screw);
    tag_t holder_occ = QX_ASSEM_ask_first_occ_of_part(top, holder);
    ASSERT_NE(tip_occ, NULL_TAG);

    // From tip's occurrence the nearest standard parent is screw's occurrence. From screw's
    // occurrence nothing is found, because the holder's value is not 1.
    EXPECT_EQ(zb_ask_std_parent_occ(tip_occ), screw_occ);
    EXPECT_EQ(zb_ask_std_parent_occ(screw_occ), NULL_TAG); // the holder's value is 2
    EXPECT_EQ(zb_ask_std_parent_occ(tip), NULL_TAG);       // no occurrence
    EXPECT_EQ(zb_ask_std_parent_occ1(tip_occ), screw_occ);
    // For holder's own occurrence, zb_ask_std_parent_occ1 returns that occurrence itself.
    EXPECT_EQ(zb_ask_std_parent_occ1(holder_occ), holder_occ);

    void* list = nullptr;
    // The root climb goes from tip through screw (1) to holder (2) and returns holder's
    // occurrence. It also fills a list of the occurrences it passed, which the caller deletes.
    EXPECT_EQ(zb_ask_std_root_parent_occ(tip_occ, &list), holder_occ);
    int count = 0;
    QX_LIST_ask_count(static_cast<qx_list_p_t>(list), &count);
    EXPECT_EQ(count, 2); // screw and holder passed
    qx_list_p_t l = static_cast<qx_list_p_t>(list);
    QX_LIST_delete(&l);

    // Die application: 3 counts as a standard-part parent.
    QX_ATTR_assign_integer(holder, "ZB_STANDARD_PART", 3);
    EXPECT_EQ(zb_ask_std_parent_occ(screw_occ), NULL_TAG);
    set_app(2);
    EXPECT_EQ(zb_ask_std_parent_occ(screw_occ), holder_occ);
}

// With PDM inactive, both lookups return the input unchanged and a null number gives "". With PDM
// active, name-from-number fills a cache that the number-from-name calls then read.
TEST_F(DataLayer, PartNumbersAndNames) {
    char out[QX_FSPEC_BUFSIZE];
    // Not managed: the input, nothing cached.
    EXPECT_EQ(KQ_STD_ask_part_name_from_part_number("1001", out), 0);
    EXPECT_STREQ(out, "1001");
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name_index("1001", 0, out), 0);
    EXPECT_STREQ(out, "1001");
    EXPECT_EQ(KQ_STD_ask_part_name_from_part_number(nullptr, out), 0);
    EXPECT_STREQ(out, "");

    ASSERT_EQ(QX_PDM_set_active(1), 0);
    ASSERT_EQ(QX_PDM_set_folder(dir.str().c_str()), 0);
    char encoded[QX_FSPEC_BUFSIZE];
    // The part file name is encoded from number "1001" and revision "A", and DB_PART_NAME "pin" is
    // the name the lookup finds.
    ASSERT_EQ(QX_PDM_encode_part_filename("1001", "A", encoded), 0);
    tag_t part = NULL_TAG;
    ASSERT_EQ(QX_PART_new(encoded, 1, &part), 0);
    QX_ATTR_assign_string(part, "DB_PART_NAME", "pin");
    // No name-from-number call has filled the cache yet, so the index lookup fails.
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name_index("pin", 0, out), -1); // empty cache
    EXPECT_EQ(KQ_STD_ask_part_name_from_part_number("1001", out), 0);
    EXPECT_STREQ(out, "pin");
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name("pin", out), 0);
    EXPECT_STREQ(out, "1001");
    // An unknown name returns itself with status 0. The index form instead returns "" for an
    // unknown name and -1 for a negative index.
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name("other", out), 0);
    EXPECT_STREQ(out, "other");
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name_index("pin", 0, out), 0);
    EXPECT_STREQ(out, "1001");
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name_index("x", 0, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name_index("pin", -1, out), -1);
    // With an occurrence: the entry whose encoded file is the occurrence's prototype.
    char* number = nullptr;
    // This overload allocates its answer, which the caller frees with QX_free; an empty name
    // leaves it null.
    KQ_STD_ask_part_number_from_part_name("pin", part, &number);
    ASSERT_NE(number, nullptr);
    EXPECT_STREQ(number, "1001");
    QX_free(number);
    KQ_STD_ask_part_number_from_part_name("", part, &number);
    EXPECT_EQ(number, nullptr);
    // The second cache is its own.
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name_index2("pin", 0, out), -1);
    // After the cache is freed, "pin" no longer maps to "1001" and comes back as itself.
    KQ_STD_free_part_number_name_list();
    EXPECT_EQ(KQ_STD_ask_part_number_from_part_name("pin", out), 0);
    EXPECT_STREQ(out, "pin");
    QX_PDM_set_active(0);
}

} // namespace
