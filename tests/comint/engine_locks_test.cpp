// Expression locks and the values kept in the application's user objects.
#include "engine_assembly_fixture.h"

#include "ortzcomint/std_engine.h"
#include "ortzshare/libneeds_engine.h"
#include "qx/memory.h"
#include "qx/udobj.h"

#include <cstring>

namespace {

// Adds nothing to the assembly fixture: each test works on its mm_part, inch_part, empty_part and
// top parts, and on occurrence_of() and add().
class Locks : public AssemblyFixture {};

TEST_F(Locks, LockUnlockAndTest) {
    // Before any lock is made, no name reads as locked.
    EXPECT_FALSE(zb_is_exp_locked(mm_part, "LEN"));
    // Asking never creates the lock object.
    unsigned int cls = KQ_UDO_get_lock_exp_class();
    tag_t udo = NULL_TAG;
    // With the default application code 1 from EngineFixture, the lock object belongs to the class
    // from KQ_UDO_get_lock_exp_class(). Cycling that class finds nothing, so the ask above created
    // no object.
    UDOBJ_cycle_udos_by_class(mm_part, cls, &udo);
    EXPECT_EQ(udo, NULL_TAG);

    EXPECT_EQ(zb_lock_exp(mm_part, "LEN"), 0);
    EXPECT_EQ(zb_lock_exp(mm_part, "LEN"), 0);
    EXPECT_EQ(zb_lock_exp(occurrence_of(mm_part), "D"), 0); // an occurrence stands for its part
    EXPECT_TRUE(zb_is_exp_locked(mm_part, "LEN"));
    // A leading '*' on the asked name is passed over, so "*LEN" finds the stored LEN.
    EXPECT_TRUE(zb_is_exp_locked(mm_part, "*LEN"));
    EXPECT_TRUE(zb_is_exp_locked(occurrence_of(mm_part), "D"));
    EXPECT_FALSE(zb_is_exp_locked(inch_part, "LEN"));
    tag_t lock = zb_std_ask_lock_udo(mm_part);
    ASSERT_NE(lock, NULL_TAG);
    QX_UDOBJ_all_data_t data{};
    ASSERT_EQ(UDOBJ_ask_udo_data(lock, &data), 0);
    // The lock object holds one string per distinct locked name: LEN once (though it was locked
    // twice) and D gives 2.
    EXPECT_EQ(data.num_strings, 2);
    UDOBJ_free_udo_data(&data);
    EXPECT_EQ(CONTEXT_ask_work_part(), top); // the work part is back

    // A marker given to zb_lock_exp is stored; callers remove it first.
    char name[16] = "*W";
    // The char-buffer form strips the marker in place and returns 0.
    EXPECT_EQ(zb_remove_exp_lock_symbol(name), 0);
    EXPECT_STREQ(name, "W");
    std::string twice = "**W";
    // The std::string form strips only one leading '*', so "**W" becomes "*W".
    zb_remove_exp_lock_symbol(twice);
    EXPECT_EQ(twice, "*W");

    // Unlocking a name that was never stored still returns 0 while the object has strings.
    EXPECT_EQ(zb_unlock_exp(mm_part, "NOT_LOCKED"), 0);
    EXPECT_EQ(zb_unlock_exp(mm_part, "LEN"), 0);
    EXPECT_FALSE(zb_is_exp_locked(mm_part, "LEN"));
    EXPECT_TRUE(zb_is_exp_locked(mm_part, "D"));
    // "*" removes every stored name at once, so D is no longer locked.
    EXPECT_EQ(zb_unlock_exp(mm_part, "*"), 0);
    EXPECT_FALSE(zb_is_exp_locked(mm_part, "D"));
    EXPECT_EQ(zb_unlock_exp(mm_part, "D"), -1);   // no strings left
    EXPECT_EQ(zb_unlock_exp(inch_part, "D"), -1); // no lock object
    EXPECT_EQ(zb_lock_exp(NULL_TAG, "D"), -1);
    EXPECT_EQ(zb_std_ask_lock_udo(NULL_TAG), NULL_TAG);
}

TEST_F(Locks, InchPartLockMadeAsDisplayedPart) {
    EXPECT_EQ(zb_lock_exp(inch_part, "LEN"), 0);
    EXPECT_TRUE(zb_is_exp_locked(inch_part, "LEN"));
    EXPECT_EQ(CONTEXT_ask_work_part(), top);
    EXPECT_EQ(QX_PART_ask_display_part(), top);
}

TEST_F(Locks, FailingPartSwitch) {
    // Both part switches fail on every call (count -1, skip 0). The lock object cannot be reached,
    // so asking gives NULL_TAG, locking gives -1 and nothing reads as locked.
    QX_TEST_fail_call("ASSY_set_work_part", 1800011, -1, 0);
    QX_TEST_fail_call("PART_set_displayed_part", 1800011, -1, 0);
    EXPECT_EQ(zb_std_ask_lock_udo(mm_part), NULL_TAG);
    EXPECT_EQ(zb_lock_exp(mm_part, "LEN"), -1);
    EXPECT_FALSE(zb_is_exp_locked(mm_part, "LEN"));
    QX_TEST_clear_failures();
}

TEST_F(Locks, ApplicationTypes) {
    set_app(3);
    EXPECT_EQ(zb_std_ask_lock_udo(mm_part), NULL_TAG);
    EXPECT_EQ(zb_lock_exp(mm_part, "LEN"), -1);
    set_app(2);
    EXPECT_EQ(zb_lock_exp(mm_part, "LEN"), 0);
    tag_t udo = NULL_TAG;
    UDOBJ_cycle_udos_by_class(mm_part, SVX_UDO_get_lock_exp_class(), &udo);
    EXPECT_NE(udo, NULL_TAG);
}

TEST_F(Locks, EmptyReferenceSetParts) {
    EXPECT_TRUE(zb_std_is_empty_refset_part(empty_part));
    EXPECT_TRUE(zb_std_is_empty_refset_part(occurrence_of(empty_part)));
    EXPECT_FALSE(zb_std_is_empty_refset_part(mm_part));
    EXPECT_FALSE(zb_std_is_empty_refset_part(top)); // no occurrence at all
    EXPECT_FALSE(zb_std_is_empty_refset_part(NULL_TAG));
    // Locks and stored values of such a part are not seen, though they are there.
    EXPECT_EQ(zb_lock_exp(empty_part, "LEN"), 0);
    EXPECT_FALSE(zb_is_exp_locked(empty_part, "LEN"));
    // Index 2 is the object for stored "name=value" strings, which zb_std_ask_exp_from_udo reads.
    ASSERT_EQ(ZB_UDO_add_string(empty_part, 2, -1, "W=5"), 0);
    char value[1024];
    EXPECT_EQ(zb_std_ask_exp_from_udo(empty_part, "W", value), -1);
    EXPECT_EQ(ZB_STD_set_opt_label_dim_to_udo(empty_part, "a", "b"), 0);
    char* labels = nullptr;
    char* values = nullptr;
    EXPECT_EQ(ZB_STD_ask_opt_label_dim_from_udo(empty_part, &labels, &values), -1);
    // A second occurrence with another reference set makes the part an ordinary one.
    add(empty_part, "hidden.prt", "");
    EXPECT_FALSE(zb_std_is_empty_refset_part(empty_part));
    EXPECT_TRUE(zb_is_exp_locked(empty_part, "LEN"));
}

TEST_F(Locks, StoredValues) {
    char value[1024] = "untouched";
    EXPECT_EQ(zb_std_ask_exp_from_udo(mm_part, "W", value), -1); // no index-2 object
    // Entries may carry spaces around '=', a leading '*' marker, and further '=' signs inside the
    // value.
    ASSERT_EQ(ZB_UDO_add_string(mm_part, 2, -1, "A = 1"), 0);
    ASSERT_EQ(ZB_UDO_add_string(mm_part, 2, -1, "*W=  5 mm "), 0);
    ASSERT_EQ(ZB_UDO_add_string(mm_part, 2, -1, "EXPR=a==b"), 0);
    // The name is trimmed and matched past the marker, and the value is trimmed, giving "5 mm".
    // The return code tells entries apart: 1 for the starred W, 0 for the plain A, 2 for EXPR,
    // whose value holds "==".
    EXPECT_EQ(zb_std_ask_exp_from_udo(mm_part, " W ", value), 1);
    EXPECT_STREQ(value, "5 mm");
    EXPECT_EQ(zb_std_ask_exp_from_udo(mm_part, "A", value), 0);
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(zb_std_ask_exp_from_udo(mm_part, "EXPR", value), 2);
    EXPECT_STREQ(value, "a==b");
    EXPECT_EQ(zb_std_ask_exp_from_udo(mm_part, "NONE", value), -1);
    // A blank name, a null output buffer and a null part each give -1.
    EXPECT_EQ(zb_std_ask_exp_from_udo(mm_part, "  ", value), -1);
    EXPECT_EQ(zb_std_ask_exp_from_udo(mm_part, "A", nullptr), -1);
    EXPECT_EQ(zb_std_ask_exp_from_udo(NULL_TAG, "A", value), -1);
}

TEST_F(Locks, OptionLabelsAndValues) {
    char* labels = nullptr;
    char* values = nullptr;
    // Before any set there is nothing to read, so the answer is -1.
    EXPECT_EQ(ZB_STD_ask_opt_label_dim_from_udo(mm_part, &labels, &values), -1);
    ASSERT_EQ(ZB_STD_set_opt_label_dim_to_udo(mm_part, "D*L", "3*100"), 0);
    ASSERT_EQ(ZB_STD_set_opt_label_dim_to_udo(mm_part, "D*L*M", "4*150*X"), 0); // replaced, not added
    ASSERT_EQ(ZB_STD_ask_opt_label_dim_from_udo(mm_part, &labels, &values), 0);
    EXPECT_STREQ(labels, "D*L*M");
    EXPECT_STREQ(values, "4*150*X");
    // Both strings are the caller's to free with QX_free.
    QX_free(labels);
    QX_free(values);
    ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
    // A null part falls back to the work part set just above, and the values pointer may be null.
    ASSERT_EQ(ZB_STD_ask_opt_label_dim_from_udo(NULL_TAG, &labels, nullptr), 0);
    EXPECT_STREQ(labels, "D*L*M");
    QX_free(labels);
}

} // namespace
