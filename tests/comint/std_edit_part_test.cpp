// Lists of an edited standard part: SUBCOMPONENT with its parent and children, the parts below an
// occurrence breadth first, REFSET from the occurrence.
#include "engine_fixture.h"

#include "ortzcomint/std_edit_part.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/dialog_items.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "qx/ui.h"

namespace {

// Fixture assembly: top holds the screw, and the screw holds a washer and two nuts. Only the screw
// carries ZB_STANDARD_PART = 1, which is what makes it a standard part for the functions under
// test.
class StdEditPart : public EngineFixture {
protected:
    // The order of the add calls fixes the child indices the tests rely on. Under the screw, the
    // washer is index 0 and the nuts are 1 and 2. Under the root, the screw is index 0.
    void SetUp() override {
        EngineFixture::SetUp();
        for (const char* name : {"washer.prt", "nut.prt"})
            make(name);
        tag_t screw = make("screw.prt");
        QX_ATTR_assign_integer(screw, "ZB_STANDARD_PART", 1);
        add(screw, "washer.prt");
        add(screw, "nut.prt");
        // The nut is added twice so one prototype has two occurrences. The tests use this to check
        // that lists name a prototype only once.
        add(screw, "nut.prt");
        tag_t set = NULL_TAG;
        // A reference set named "TRUE" is made before top exists. The screw is then placed in top
        // under that name, and zb_set_std_refset later reads it back.
        EXPECT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, nullptr, 0, &set), 0);
        top = make("top.prt");
        add(top, "screw.prt", "TRUE");
        root = QX_ASSEM_ask_root_part_occ(top);
        screw_occ = child(root, 0);
        washer_occ = child(screw_occ, 0);
    }
    // Places a part by file name at the origin with identity axes. The X axis is (1,0,0) and the Y
    // axis is (0,1,0). An empty refset means no reference set name. A failure is reported but does
    // not stop the setup.
    void add(tag_t parent, const char* file, const char* refset = "") {
        double origin[3] = {0, 0, 0};
        double axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t inst = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), refset, "", origin, axes, -1,
                                                &inst, nullptr),
                  0);
    }
    // Returns the child occurrence at index, or NULL_TAG when index is not below the child count.
    // The host's array is freed before returning, so callers keep only the tag.
    static tag_t child(tag_t occ, int index) {
        tag_t* children = nullptr;
        int n = QX_ASSEM_ask_part_occ_children(occ, &children);
        tag_t out = index < n ? children[index] : NULL_TAG;
        QX_free(children);
        return out;
    }
    tag_t top = NULL_TAG, root = NULL_TAG, screw_occ = NULL_TAG, washer_occ = NULL_TAG;
};

// SUBCOMPONENT starts empty with value -1. REFSET starts on index 2 ("None"), so reading 0
// afterwards shows the function picked "TRUE".
constexpr const char* kEditItems =
    R"({"id":"STD_NAME","kind":"text","value":""},{"id":"STD_OPT","kind":"option_menu","entries":["Add","Edit"],"value":0},)"
    R"({"id":"COMPONENT_LAB","kind":"label","label":"Component"},{"id":"SUBCOMPONENT","kind":"option_menu","entries":[],"value":-1},)"
    R"({"id":"REFSET","kind":"option_menu","entries":["TRUE","FALSE","None"],"value":2})";

TEST_F(StdEditPart, SubcomponentListsTheParentAndEachChildPartOnce) {
    ASSERT_EQ(
        run_in_dialog(
            dir, kEditItems,
            [&](int dialog) {
                // For the screw, the list is the part itself, then each child prototype once. That
                // gives screw, washer, nut, with the second nut dropped.
                EXPECT_EQ(zb_std_add_to_subcomp_item(dialog, screw_occ), 0);
                auto v = qx::open_dialog();
                ASSERT_TRUE(v.has_value());
                EXPECT_EQ(v->entries("SUBCOMPONENT"), (std::vector<std::string>{"screw", "washer", "nut"}));
                EXPECT_TRUE(v->sensitive("SUBCOMPONENT"));
                // The washer has no children, so its list is itself followed by "..\\screw" naming
                // the parent. STD_NAME is filled with the washer's name.
                EXPECT_EQ(zb_std_add_to_subcomp_item(dialog, washer_occ), 0);
                EXPECT_EQ(v->entries("SUBCOMPONENT"), (std::vector<std::string>{"washer", "..\\screw"}));
                EXPECT_EQ(v->text("STD_NAME"), "washer");
                // The first nut likewise gets just itself and its parent.
                EXPECT_EQ(zb_std_add_to_subcomp_item(dialog, child(screw_occ, 1)), 0);
                EXPECT_EQ(v->entries("SUBCOMPONENT").size(), 2u);
                // A null occurrence is refused with -1.
                EXPECT_EQ(zb_std_add_to_subcomp_item(dialog, NULL_TAG), -1);
                // The screw was placed with reference set "TRUE", which is entry 0 of REFSET.
                EXPECT_EQ(zb_set_std_refset(dialog, screw_occ), 0);
                EXPECT_EQ(v->integer("REFSET"), 0);
                // The washer was placed with no reference set name, and the call returns -1.
                EXPECT_EQ(zb_set_std_refset(dialog, washer_occ), -1);
            }),
        0);
}

// There are four occurrences below the root (screw, washer, nut, nut), yet the list has three. It
// keeps one occurrence per prototype, with the screw first because it is the shallowest.
TEST_F(StdEditPart, PartsBelowAnOccurrenceBreadthFirst) {
    qx_list_p_t list = nullptr;
    // A null occurrence returns -1.
    EXPECT_EQ(zb_std_ask_part_occ_child_list(NULL_TAG, &list), -1);
    ASSERT_EQ(zb_std_ask_part_occ_child_list(root, &list), 0);
    int count = 0;
    QX_LIST_ask_count(list, &count);
    ASSERT_EQ(count, 3);
    tag_t first = NULL_TAG;
    QX_LIST_ask_item(list, 0, &first);
    EXPECT_EQ(first, screw_occ);
    tag_t match = NULL_TAG;
    // The second nut is found through its prototype. The match reported is the first nut, the one
    // kept in the list.
    EXPECT_EQ(zb_std_is_part_occ_in_proto_list(child(screw_occ, 2), list, &match), 1);
    EXPECT_EQ(match, child(screw_occ, 1));
    // The root itself is not among the parts below it, so the result is 0.
    EXPECT_EQ(zb_std_is_part_occ_in_proto_list(root, list, &match), 0);
    // The caller owns the list and deletes it.
    QX_LIST_delete(&list);
}

// A washer with a solid body, inside the screw (a standard part) or on its own in the top part.
class StdEditPartPick : public StdEditPart {
protected:
    // The block is made while the washer prototype is the work part, so one body belongs to every
    // washer occurrence. The washer is then added again straight under top as root child 1. That
    // yields two occurrences of the same body: one inside the standard screw and one loose.
    void SetUp() override {
        StdEditPart::SetUp();
        tag_t washer = QX_ASSEM_ask_prototype_of_occ(washer_occ);
        ASSERT_EQ(ASSY_set_work_part(washer), 0);
        double corner[3] = {0, 0, 0};
        const char* sizes[3] = {"10", "10", "2"};
        tag_t feature = NULL_TAG, body = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
        ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
        add(top, "washer.prt");
        loose_washer = child(root, 1);
        inner_body = QX_ASSEM_find_occurrence(washer_occ, body);
        loose_body = QX_ASSEM_find_occurrence(loose_washer, body);
        client.current_catalog = -1; // no library to check against
        // The saved standard occurrence is cleared so each test starts with none. TearDown clears
        // it again along with the picked part list.
        kq_set_std_occ_save(NULL_TAG);
    }
    void TearDown() override {
        kq_set_std_occ_save(NULL_TAG);
        kq_set_part_list(nullptr);
        StdEditPart::TearDown();
    }
    kq_std_client_data client{};
    tag_t loose_washer = NULL_TAG, inner_body = NULL_TAG, loose_body = NULL_TAG;
};

// caller_filter returns 1, meaning reject, only for the tag whose integer value equals
// g_rejected_by_caller. It returns 0 for every other tag.
int g_rejected_by_caller = 0;
int caller_filter(tag_t occurrence) {
    return static_cast<int>(occurrence) == g_rejected_by_caller ? 1 : 0;
}

TEST_F(StdEditPartPick, ThePickFilterTakesObjectsInsideAStandardPart) {
    EXPECT_EQ(zb_std_pick_filter(inner_body, nullptr, &client, 0), 1);
    // The screw occurrence itself is accepted even with a null client.
    EXPECT_EQ(zb_std_pick_filter(screw_occ, nullptr, nullptr, 0), 1);
    // The washer is not a standard part here, so neither the loose washer nor its body is
    // accepted.
    EXPECT_EQ(zb_std_pick_filter(loose_body, nullptr, &client, 0), 0);
    EXPECT_EQ(zb_std_pick_filter(loose_washer, nullptr, &client, 0), 0);
    // The caller's own filter judges the standard part (0 accepts).
    client.pick_filter = caller_filter;
    g_rejected_by_caller = static_cast<int>(screw_occ);
    // The body is picked, yet rejecting screw_occ in the caller's filter refuses the pick. The
    // filter is handed the enclosing standard part, not the picked object.
    EXPECT_EQ(zb_std_pick_filter(inner_body, nullptr, &client, 0), 0);
    g_rejected_by_caller = 0;
    EXPECT_EQ(zb_std_pick_filter(inner_body, nullptr, &client, 0), 1);
}

// Adds the PARENT, MIXED_UNIT, CONCEPT_DESIGN and PAGE_BEG_64 items that the pick callback reads
// or changes.
constexpr const char* kPickItems =
    R"({"id":"STD_NAME","kind":"text","value":""},{"id":"STD_OPT","kind":"option_menu","entries":["Add","Edit"],"value":0},)"
    R"({"id":"COMPONENT_LAB","kind":"label","label":"Component"},{"id":"SUBCOMPONENT","kind":"option_menu","entries":[],"value":-1},)"
    R"({"id":"PARENT","kind":"option_menu","entries":["top"],"value":0},{"id":"MIXED_UNIT","kind":"toggle","value":0},)"
    R"({"id":"CONCEPT_DESIGN","kind":"toggle","value":0},{"id":"PAGE_BEG_64","kind":"label","label":""},)"
    R"({"id":"REFSET","kind":"option_menu","entries":["TRUE","FALSE","None"],"value":2})";

TEST_F(StdEditPartPick, PickingABodyEditsTheWholeStandardPart) {
    ASSERT_EQ(
        run_in_dialog(
            dir, kPickItems,
            [&](int dialog) {
                ASSERT_EQ(zb_set_sel(dialog, &client), 0);
                int selection = 0;
                ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
                unsigned int picked[] = {inner_body};
                // The body is put in the selection as the host would, so the test can check
                // afterwards that the callback empties it.
                QX_UI_add_to_sel_list(selection, 1, picked, 1);
                EXPECT_EQ(zb_std_pick_callback(1, picked, 0, nullptr, &client, selection), 0);
                // Picking a body inside the screw makes the whole screw the edited occurrence. The
                // same tag is saved for kq_ask_std_occ_save.
                EXPECT_EQ(client.edited_occurrence, screw_occ);
                EXPECT_EQ(kq_ask_std_occ_save(), screw_occ);
                auto v = qx::open_dialog();
                ASSERT_TRUE(v.has_value());
                EXPECT_TRUE(v->selection().empty());
                EXPECT_EQ(v->text("STD_NAME"), "screw");
                EXPECT_EQ(v->entries("SUBCOMPONENT"), (std::vector<std::string>{"screw", "washer", "nut"}));
                EXPECT_EQ(v->integer("REFSET"), 0); // the screw's component uses "TRUE"
                EXPECT_FALSE(v->visible("CONCEPT_DESIGN"));
                // The picked part list: the screw's parts below it.
                qx_list_p_t list = static_cast<qx_list_p_t>(kq_ask_part_list());
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(zb_std_is_part_occ_in_proto_list(washer_occ, list, nullptr), 1);
                // Something outside any standard part is taken out of the selection and changes nothing.
                unsigned int outside[] = {loose_body};
                QX_UI_add_to_sel_list(selection, 1, outside, 1);
                EXPECT_EQ(zb_std_pick_callback(1, outside, 0, nullptr, &client, selection), 0);
                EXPECT_EQ(client.edited_occurrence, screw_occ);
                EXPECT_TRUE(v->selection().empty());
            }),
        0);
}

TEST_F(StdEditPartPick, DieApplicationAsksLevelByLevel) {
    // With application 2 and the washer also marked as a standard part, the pick lies in two
    // standard levels. The user is asked which one to edit.
    set_app(2);
    QX_ATTR_assign_integer(QX_ASSEM_ask_prototype_of_occ(washer_occ), "ZB_STANDARD_PART", 1);
    struct Case {
        int button;
        bool parent;
    } cases[] = {{1, true}, {2, false}};
    for (const Case& c : cases) {
        // Reset before each case so the result comes only from that case's answer.
        client.edited_occurrence = NULL_TAG;
        // The answer is queued before the dialog runs so the question finds it.
        qx::scripted_user().answer_question(c.button);
        int made = run_in_dialog(dir, kPickItems, [&](int dialog) {
            zb_set_sel(dialog, &client);
            int selection = 0;
            ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
            unsigned int picked[] = {inner_body};
            EXPECT_EQ(zb_std_pick_callback(1, picked, 0, nullptr, &client, selection), 0);
        });
        EXPECT_EQ(made, 0);
        EXPECT_EQ(client.edited_occurrence, c.parent ? screw_occ : washer_occ) << c.button;
        EXPECT_EQ(kq_ask_std_occ_save(), client.edited_occurrence) << c.button;
    }
    EXPECT_TRUE(qx::transcript_has(qx::TranscriptKind::Question,
                                   "Part (washer) is selected,\n Up level part is (screw)."))
        << qx::transcript_text();
}

TEST_F(StdEditPartPick, APartOutsideTheOpenLibraryIsRefused) {
    // The picked parts carry no saved catalog, so none is in the library that is open.
    QX_ATTR_assign_integer(QX_ASSEM_ask_prototype_of_occ(washer_occ), "ZB_STANDARD_PART", 1);
    // A catalog of 0 turns the library check on. The fixture's -1 skips it.
    client.current_catalog = 0;
    // Applications 1 and 3 both refuse the pick.
    for (int application : {1, 3}) {
        set_app(application);
        ASSERT_EQ(run_in_dialog(dir, kPickItems,
                                [&](int dialog) {
                                    zb_set_sel(dialog, &client);
                                    int selection = 0;
                                    ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
                                    unsigned int picked[] = {inner_body};
                                    EXPECT_EQ(zb_std_pick_callback(1, picked, 0, nullptr, &client, selection),
                                              0);
                                }),
                  0);
        EXPECT_EQ(kq_ask_std_occ_save(), NULL_TAG) << application;
        EXPECT_TRUE(
            qx::transcript_has(qx::TranscriptKind::MessageBox, "The selected part is not in current library"))
            << application;
        // The transcript is cleared so the second application cannot pass on the first one's
        // message.
        qx::clear_transcript();
    }
}

TEST_F(StdEditPartPick, AnInchPartInAMillimetreProjectTurnsMixedUnitOn) {
    // The bolt is in inches while top is in millimetres.
    tag_t bolt = make("bolt.prt", QX_PART_UNITS_INCH);
    QX_ATTR_assign_integer(bolt, "ZB_STANDARD_PART", 1);
    ASSERT_EQ(PART_set_displayed_part(top), 0); // the project is in millimetres
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    add(top, "bolt.prt");
    // The bolt is root child 2, after the screw and the loose washer.
    tag_t bolt_occ = child(root, 2);
    ASSERT_EQ(QX_ASSEM_ask_prototype_of_occ(bolt_occ), bolt);
    ASSERT_EQ(run_in_dialog(dir, kPickItems,
                            [&](int dialog) {
                                zb_set_sel(dialog, &client);
                                int selection = 0;
                                ORTZSHARE_ask_dialog_selection_pointer(dialog, &selection);
                                // The occurrence itself is picked, not a body inside it.
                                unsigned int picked[] = {bolt_occ};
                                EXPECT_EQ(zb_std_pick_callback(1, picked, 0, nullptr, &client, selection), 0);
                                auto v = qx::open_dialog();
                                ASSERT_TRUE(v.has_value());
                                EXPECT_EQ(v->integer("MIXED_UNIT"), 1);
                                // Back on a millimetre part the toggle goes off again.
                                unsigned int screw[] = {screw_occ};
                                EXPECT_EQ(zb_std_pick_callback(1, screw, 0, nullptr, &client, selection), 0);
                                EXPECT_EQ(v->integer("MIXED_UNIT"), 0);
                            }),
              0);
    // The last pick, the screw, stays the edited occurrence after the dialog closes.
    EXPECT_EQ(client.edited_occurrence, screw_occ);
}

} // namespace
