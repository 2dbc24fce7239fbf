// User-defined objects with the host update, and undo marks that bring back every kind of state.
#include "core_fixture.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/layers.h"
#include "qx/objects.h"
#include "qx/refsets.h"
#include "qx/rules.h"
#include "qx/tooling.h"
#include "qx/udobj.h"
#include "qx/undo.h"

#include <vector>

namespace {

class CoreUdo : public CoreFixture {};

std::vector<QX_UDOBJ_link_t> links_of(tag_t udo) {
    QX_UDOBJ_all_data_t data;
    EXPECT_EQ(UDOBJ_ask_udo_data(udo, &data), 0);
    std::vector<QX_UDOBJ_link_t> links(data.links, data.links + data.num_links);
    UDOBJ_free_udo_data(&data);
    return links;
}

TEST_F(CoreUdo, LinksStayGroupedByTypeAndDataEdits) {
    make("p.prt");
    unsigned int cls = 0, again = 0;
    ASSERT_EQ(UDOBJ_create_class("HOLE_REPORT_TABLE_UDO", "HOLE_REPORT_TABLE_UDO", &cls), 0);
    ASSERT_EQ(UDOBJ_create_class("HOLE_REPORT_TABLE_UDO", "x", &again), 0);
    EXPECT_EQ(again, cls);
    ASSERT_EQ(UDOBJ_ask_class_id_of_name("NO_SUCH_UDO", &again), 0);
    EXPECT_EQ(again, 0u);
    tag_t udo = NULL_TAG, a = NULL_TAG, b = NULL_TAG, c = NULL_TAG, d = NULL_TAG;
    ASSERT_EQ(UDOBJ_create_udo(cls, &udo), 0);
    for (tag_t* t : {&a, &b, &c, &d})
        ASSERT_EQ(UDOBJ_create_udo(cls, t), 0);
    // Added 4, 4, 1, 3, 1: kept as 1 1 3 4 4, each type in insertion order.
    QX_UDOBJ_link_t add[] = {{4, a, 0}, {4, b, 0}, {1, c, 0}, {3, d, 0}, {1, a, 0}};
    ASSERT_EQ(UDOBJ_add_links(udo, 5, add), 0);
    std::vector<std::pair<int, tag_t>> want = {{1, c}, {1, a}, {3, d}, {4, a}, {4, b}};
    std::vector<QX_UDOBJ_link_t> got = links_of(udo);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].link_type, want[i].first) << i;
        EXPECT_EQ(got[i].assoc_tag, want[i].second) << i;
    }
    ASSERT_EQ(UDOBJ_edit_link(udo, 4, c), 0);
    EXPECT_EQ(links_of(udo)[4].assoc_tag, c);
    ASSERT_EQ(UDOBJ_remove_link_at(udo, 0), 0);
    EXPECT_EQ(UDOBJ_edit_link(udo, 9, c), QX_ERR_bad_index);

    int ints[] = {0, 3, 1, 2};
    ASSERT_EQ(UDOBJ_add_integers(udo, 4, ints), 0);
    int edit[] = {9, 2};
    ASSERT_EQ(UDOBJ_edit_integers(udo, 2, edit), 0);
    EXPECT_EQ(UDOBJ_edit_integers(udo, 5, ints), QX_ERR_bad_index);
    double dbl[] = {0.1, 0.2};
    ASSERT_EQ(UDOBJ_add_doubles_legacy(udo, 201606048, 2, dbl), 0);
    const char* texts[] = {"a", "b", "a"};
    ASSERT_EQ(UDOBJ_add_strings(udo, 3, texts), 0);
    ASSERT_EQ(UDOBJ_remove_string(udo, "a"), 0);
    ASSERT_EQ(UDOBJ_set_string(udo, 1, "z"), 0);
    QX_UDOBJ_all_data_t data;
    ASSERT_EQ(UDOBJ_ask_udo_data(udo, &data), 0);
    EXPECT_EQ(data.class_id, cls);
    ASSERT_EQ(data.num_ints, 4);
    EXPECT_EQ(data.ints[0], 9);
    EXPECT_EQ(data.ints[3], 2);
    ASSERT_EQ(data.num_strings, 2);
    EXPECT_STREQ(data.strings[0], "b");
    EXPECT_STREQ(data.strings[1], "z");
    EXPECT_DOUBLE_EQ(data.doubles[1], 0.2);
    UDOBJ_free_udo_data(&data);
    ASSERT_EQ(UDOBJ_set_integers(udo, 1, ints), 0);
    ASSERT_EQ(UDOBJ_remove_all_strings(udo), 0);

    std::vector<tag_t> cycled;
    tag_t cursor = NULL_TAG;
    while (UDOBJ_cycle_udos_by_class(CONTEXT_ask_work_part(), cls, &cursor) == 0 && cursor != NULL_TAG)
        cycled.push_back(cursor);
    EXPECT_EQ(cycled, (std::vector<tag_t>{udo, a, b, c, d}));
}

// The update fixture: a "table" object links rows (type 4); deleting a row calls the table's
// delete method, which logs a note for deletion and makes a new note object that links the
// table; the note's class has an update method that counts its calls.
struct Calls {
    std::vector<std::pair<tag_t, tag_t>> deleted; // (udo, deleted object)
    int updates = 0;
    unsigned int note_class = 0;
    tag_t note = NULL_TAG;
    tag_t made = NULL_TAG;
};
Calls* calls = nullptr;

void table_delete(tag_t udo, QX_UDOBJ_link_t* link) {
    calls->deleted.emplace_back(udo, link->assoc_tag);
    // Re-enter the host: read, log a further deletion, make a new object.
    QX_UDOBJ_all_data_t data;
    if (UDOBJ_ask_udo_data(udo, &data) == 0) UDOBJ_free_udo_data(&data);
    if (calls->note != NULL_TAG) {
        UPDATE_log_entity_to_delete(calls->note);
        calls->note = NULL_TAG;
    }
    if (calls->made == NULL_TAG && UDOBJ_create_udo(calls->note_class, &calls->made) == 0) {
        QX_UDOBJ_link_t link_back{1, udo, 0};
        UDOBJ_add_links(calls->made, 1, &link_back);
    }
    UPDATE_do_update(); // a nested update only logs
}

void note_update(tag_t, QX_UDOBJ_link_t*) {
    ++calls->updates;
}

TEST_F(CoreUdo, DeferredDeletesCallMethodsThatReenter) {
    Calls record;
    calls = &record;
    make("p.prt");
    unsigned int table_class = 0;
    ASSERT_EQ(UDOBJ_create_class("T", "T", &table_class), 0);
    ASSERT_EQ(UDOBJ_create_class("N", "N", &record.note_class), 0);
    ASSERT_EQ(UDOBJ_register_method(table_class, UDOBJ_DELETE_METHOD, table_delete), 0);
    ASSERT_EQ(UDOBJ_register_method(record.note_class, UDOBJ_UPDATE_METHOD, note_update), 0);
    EXPECT_EQ(UDOBJ_register_method(99, UDOBJ_DELETE_METHOD, table_delete), QX_ERR_no_class);
    tag_t table = NULL_TAG, row1 = NULL_TAG, row2 = NULL_TAG, owned = NULL_TAG;
    ASSERT_EQ(UDOBJ_create_udo(table_class, &table), 0);
    ASSERT_EQ(UDOBJ_create_udo(record.note_class, &row1), 0);
    ASSERT_EQ(UDOBJ_create_udo(record.note_class, &row2), 0);
    ASSERT_EQ(UDOBJ_create_udo(record.note_class, &record.note), 0);
    ASSERT_EQ(UDOBJ_create_udo(record.note_class, &owned), 0);
    ASSERT_EQ(UDOBJ_attach_owned_objects(row1, 1, &owned), 0);
    QX_UDOBJ_link_t rows[] = {{4, row1, 0}, {4, row2, 0}};
    ASSERT_EQ(UDOBJ_add_links(table, 2, rows), 0);
    tag_t doomed_note = record.note;

    ASSERT_EQ(UPDATE_log_entity_to_delete(row1), 0);
    EXPECT_EQ(QX_OBJ_ask_status(row1), QX_OBJ_ALIVE); // deferred until the update
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(QX_OBJ_ask_status(row1), QX_OBJ_DELETED);
    EXPECT_EQ(QX_OBJ_ask_status(owned), QX_OBJ_DELETED);       // went with its owner
    EXPECT_EQ(QX_OBJ_ask_status(doomed_note), QX_OBJ_DELETED); // logged by the method
    ASSERT_EQ(record.deleted.size(), 1u);
    EXPECT_EQ(record.deleted[0], std::make_pair(table, row1));
    std::vector<QX_UDOBJ_link_t> left = links_of(table);
    ASSERT_EQ(left.size(), 1u); // the deleted row's link is gone after the method
    EXPECT_EQ(left[0].assoc_tag, row2);
    ASSERT_NE(record.made, NULL_TAG);
    EXPECT_EQ(QX_OBJ_ask_status(record.made), QX_OBJ_ALIVE);

    // A change of the table reaches the update method of the object the method made.
    ASSERT_EQ(QX_UPDATE_log_changed_object(table), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(record.updates, 1);

    // A direct delete is told at the next update.
    ASSERT_EQ(QX_OBJ_delete_object(row2), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(record.deleted.size(), 2u);
    EXPECT_TRUE(links_of(table).empty());

    // Closing a part is no deletion: an object of another part linking into it is not told.
    tag_t first_part = CONTEXT_ask_work_part();
    make("other.prt");
    tag_t watcher = NULL_TAG;
    ASSERT_EQ(UDOBJ_create_udo(table_class, &watcher), 0);
    QX_UDOBJ_link_t into{3, table, 0};
    ASSERT_EQ(UDOBJ_add_links(watcher, 1, &into), 0);
    ASSERT_EQ(QX_PART_close(first_part, 0), 0);
    ASSERT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(record.deleted.size(), 2u);
    calls = nullptr;
}

// Undo: change every kind of state the core owns after a mark; undo brings the saved part file
// text back exactly, and the loaded parts, work part and marks as they were.
TEST_F(CoreUdo, UndoRestoresEveryKindOfState) {
    tag_t child = make("child.prt");
    ASSERT_EQ(QX_PART_save(child), 0);
    tag_t top = make("top.prt");
    unsigned int cls = 0;
    ASSERT_EQ(UDOBJ_create_class("LOCK", "LOCK", &cls), 0);
    tag_t udo = NULL_TAG, inst = NULL_TAG, rs = NULL_TAG;
    ASSERT_EQ(UDOBJ_create_udo(cls, &udo), 0);
    const char* s[] = {"a=1"};
    ASSERT_EQ(UDOBJ_add_strings(udo, 1, s), 0);
    ASSERT_EQ(QX_ATTR_assign_string(top, "ZB_TOP", "1"), 0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", "C", nullptr, nullptr, -1,
                                            &inst, nullptr),
              0);
    ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &udo, 1, &rs), 0);
    ASSERT_EQ(QX_OBJ_set_name(udo, "LOCKS"), 0);
    ASSERT_EQ(QX_QN_create_rule("root:", "A", "NUMBER", "1"), 0);
    ASSERT_EQ(QX_OBJ_set_layer(udo, 60), 0);
    tag_t wcs = NULL_TAG;
    ASSERT_EQ(QX_CSYS_ask_wcs(&wcs), 0);
    ASSERT_EQ(QX_PART_save(top), 0);
    std::string before = ortz::test::read_file(dir / "top.prt");

    int first = 0, mark = 0;
    ASSERT_EQ(UDOBJ_create_udo(cls, &udo), 0); // made before the first mark: stays
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "Update expressions", &first), 0);
    ASSERT_EQ(QX_OBJ_delete_object(udo), 0);
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_invisible, nullptr, &mark), 0);
    EXPECT_GT(mark, first);

    // Change everything.
    tag_t first_udo = NULL_TAG;
    ASSERT_EQ(UDOBJ_cycle_udos_by_class(top, cls, &first_udo), 0);
    ASSERT_EQ(UDOBJ_set_string(first_udo, 0, "a=2"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(top, "ZB_TOP", "2"), 0);
    ASSERT_EQ(QX_ATTR_assign_integer(top, "NEW", 1), 0);
    ASSERT_EQ(QX_ASSEM_set_suppress_state(inst, 1), 0);
    ASSERT_EQ(QX_ASSEM_replace_refset(1, &inst, "Empty"), 0);
    ASSERT_EQ(QX_ASSEM_add_ref_set_members(rs, 1, &inst), 0);
    ASSERT_EQ(QX_OBJ_set_name(first_udo, "RENAMED"), 0);
    tag_t extra = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("child.prt").c_str(), "", "D", nullptr, nullptr, -1,
                                            &extra, nullptr),
              0);
    ASSERT_EQ(QX_PART_set_status(top, 5), 0);
    ASSERT_EQ(QX_QN_create_rule("root:", "B", "NUMBER", "2"), 0);
    ASSERT_EQ(TOOLING_QN_kbl_init_part(top), 0);
    ASSERT_EQ(QX_OBJ_set_layer(first_udo, 61), 0);
    ASSERT_EQ(QX_OBJ_set_color(first_udo, 5), 0);
    ASSERT_EQ(QX_OBJ_set_blank_status(first_udo, 1), 0);
    ASSERT_EQ(QX_LAYER_set_status(200, QX_LAYER_INVISIBLE), 0);
    ASSERT_EQ(QX_LAYER_set_work_layer(7), 0);
    ASSERT_EQ(QX_DISP_set_highlight(first_udo, 1), 0);
    double m[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1}, o[3] = {5, 5, 5};
    tag_t matrix = NULL_TAG, csys = NULL_TAG;
    ASSERT_EQ(QX_CSYS_create_matrix(m, &matrix), 0);
    ASSERT_EQ(QX_CSYS_create_csys(o, matrix, &csys), 0);
    ASSERT_EQ(QX_CSYS_set_wcs(csys), 0);
    ASSERT_EQ(ASSY_set_work_part(child), 0);
    tag_t newer = make("new.prt");
    int third = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "later", &third), 0);

    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(QX_OBJ_ask_status(newer), QX_OBJ_DELETED);
    EXPECT_EQ(QX_OBJ_ask_status(extra), QX_OBJ_DELETED);
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_PART_ask_num_parts(), 2);
    EXPECT_EQ(QX_DISP_ask_num_highlighted(), 0);
    unsigned int still = 0;
    ASSERT_EQ(UDOBJ_ask_class_id_of_name("LOCK", &still), 0);
    EXPECT_EQ(still, cls); // classes live for the session
    // Marks: the one undone to stays, newer ones are gone.
    ASSERT_EQ(QX_UNDO_ask_num_marks(), 2);
    int id = 0, visibility = -1;
    char name[QX_NAME_BUFSIZE];
    ASSERT_EQ(QX_UNDO_ask_mark(0, &id, &visibility, name), 0);
    EXPECT_EQ(id, first);
    EXPECT_STREQ(name, "Update expressions");
    EXPECT_EQ(UNDO_TQ_undo_to_mark(third, nullptr), QX_ERR_no_mark);
    int newest = 0;
    ASSERT_EQ(UNDO_TQ_ask_newest_mark(1, &newest), 0);
    EXPECT_EQ(newest, first);
    ASSERT_EQ(UNDO_TQ_ask_newest_mark(0, &newest), 0);
    EXPECT_EQ(newest, mark);

    ASSERT_EQ(QX_PART_save(top), 0);
    EXPECT_EQ(ortz::test::read_file(dir / "top.prt"), before);

    // A new mark never reuses an id; undo to the first mark brings the deleted object back.
    int fourth = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "again", &fourth), 0);
    EXPECT_GT(fourth, third);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(first, nullptr), 0);
    EXPECT_EQ(QX_OBJ_ask_status(udo), QX_OBJ_ALIVE);
    ASSERT_EQ(UNDO_TQ_delete_mark(first, nullptr), 0);
    EXPECT_EQ(QX_UNDO_ask_num_marks(), 0);
    EXPECT_EQ(UNDO_TQ_delete_mark(first, nullptr), QX_ERR_no_mark);
    QX_TEST_fail_call("UNDO_TQ_set_mark", 42, 1, 0);
    EXPECT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "x", &id), 42);
}

} // namespace

namespace {

// SQLite-style: fail the 1st, 2nd, 3rd ... host call of an operation until it completes. Every
// run must fail with the injected code, leak no host memory, and leave an undo able to put the
// model back as it was.
class CoreFaultLoop : public CoreFixture {};

int install_component(const std::string& top_file, const std::string& child_file) {
    tag_t top = NULL_TAG, inst = NULL_TAG;
    QX_PART_load_status_t status;
    if (int rc = QX_PART_open(top_file.c_str(), &top, &status)) return rc;
    QX_PART_free_load_status(&status);
    int mark = 0;
    if (int rc = UNDO_TQ_set_mark(QX_UNDO_visible, "Add Component", &mark)) return rc;
    double origin[3] = {0, 0, 5}, axes[6] = {1, 0, 0, 0, 1, 0};
    int rc =
        QX_ASSEM_add_part_to_assembly(top, child_file.c_str(), "", "C", origin, axes, -1, &inst, &status);
    QX_PART_free_load_status(&status);
    if (rc == 0) rc = QX_ATTR_assign_integer(inst, "KQ_ALL_NO", 1);
    if (rc == 0) rc = QX_ASSEM_replace_refset(1, &inst, "Entire Part");
    if (rc == 0) rc = QX_PART_save(top);
    if (rc == 0) {
        UNDO_TQ_delete_mark(mark, nullptr); // done either way: its result does not matter
        return 0;
    }
    // Roll back; an undo refused once is tried again (the loop fails a single call).
    if (UNDO_TQ_undo_to_mark(mark, nullptr) != 0) UNDO_TQ_undo_to_mark(mark, nullptr);
    UNDO_TQ_delete_mark(mark, nullptr);
    return rc;
}

TEST_F(CoreFaultLoop, EveryFailingCallFailsCleanly) {
    make("child.prt");
    ASSERT_EQ(QX_PART_save(CONTEXT_ask_work_part()), 0);
    make("top.prt");
    ASSERT_EQ(QX_PART_save(CONTEXT_ask_work_part()), 0);
    std::string original = ortz::test::read_file(dir / "top.prt");
    int n = 1;
    for (; n < 200; ++n) {
        QX_TEST_reset_host();
        QX_TEST_fail_nth_call(n, 990000 + n);
        int rc = install_component(spec("top.prt"), spec("child.prt"));
        QX_TEST_clear_failures();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0) << n;
        if (rc == 0) break;
        EXPECT_EQ(rc, 990000 + n);
        EXPECT_EQ(ortz::test::read_file(dir / "top.prt"), original) << n; // nothing half written
        tag_t loaded = NULL_TAG;
        ASSERT_EQ(PART_ask_part_of_filename("top", &loaded), 0);
        if (loaded != NULL_TAG) { // undone in memory too
            int count = -1;
            tag_t* instances = nullptr;
            ASSERT_EQ(QX_ASSEM_ask_instances(loaded, &count, &instances), 0);
            EXPECT_EQ(count, 0) << n;
            QX_free(instances);
        }
    }
    EXPECT_GT(n, 3);
    EXPECT_LT(n, 200);
    tag_t top = NULL_TAG;
    ASSERT_EQ(PART_ask_part_of_filename("top", &top), 0);
    int count = 0;
    tag_t* instances = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_instances(top, &count, &instances), 0);
    EXPECT_EQ(count, 1);
    QX_free(instances);
}

} // namespace
