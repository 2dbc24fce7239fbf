// The part guard every subsystem switches its work and displayed part through: what comes back,
// in which order, and the rules some callers need.
#include "../../core/part_guard.h"
#include "engine_assembly_fixture.h"

#include "qx/layers.h"

#include <stdexcept>

namespace {

class PartGuardTest : public AssemblyFixture {
protected:
    void SetUp() override {
        AssemblyFixture::SetUp();
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
    }
    void expect_entry_parts() const {
        EXPECT_EQ(QX_PART_ask_display_part(), top);
        EXPECT_EQ(CONTEXT_ask_work_part(), mm_part);
    }
    static bool display_on() {
        int on = -1;
        QX_DISP_ask_display(&on);
        return on != 0;
    }
};

TEST_F(PartGuardTest, DisplayedThenWorkPartComeBackOnEveryWayOut) {
    {
        ortz::PartGuard guard;
        guard.display_off();
        ASSERT_EQ(guard.set_displayed(inch_part), 0);
        EXPECT_FALSE(display_on());
    }
    expect_entry_parts();
    EXPECT_TRUE(display_on());

    // A host error or any other exception thrown through the scope.
    try {
        ortz::PartGuard guard;
        PART_set_displayed_part(inch_part);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    expect_entry_parts();

    // An action that shows what it made keeps it shown; the work part still comes back.
    {
        ortz::PartGuard guard;
        PART_set_displayed_part(inch_part);
        guard.keep_displayed();
    }
    EXPECT_EQ(QX_PART_ask_display_part(), inch_part);
    EXPECT_EQ(CONTEXT_ask_work_part(), mm_part);
}

TEST_F(PartGuardTest, OnlyWhatTheScopeSwitchedComesBackAndOnce) {
    {
        ortz::PartGuard guard{ortz::PartGuard::none, ortz::PartGuard::reset_work};
        ASSY_set_work_part(inch_part); // not through the guard: stays
        EXPECT_EQ(guard.set_work(NULL_TAG), -1);
    }
    EXPECT_EQ(CONTEXT_ask_work_part(), inch_part);

    ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
    ortz::PartGuard guard{ortz::PartGuard::none, ortz::PartGuard::reset_work};
    ASSERT_EQ(guard.set_work(inch_part), 0);
    EXPECT_EQ(guard.restore(), 0);
    EXPECT_EQ(CONTEXT_ask_work_part(), mm_part);
    ASSY_set_work_part(inch_part);
    EXPECT_EQ(guard.restore(), 0); // already set back: nothing more
    EXPECT_EQ(CONTEXT_ask_work_part(), inch_part);
    guard.dismiss();
}

// Each rule against the default where they part: the host calls made at the end and the work
// part and occurrence they leave. The scope switches the work part away unless the case says not.
TEST_F(PartGuardTest, RulesChangeHowTheWorkPartComesBack) {
    add(mm_part, "pin_mm.prt", "");
    int n = 0;
    tag_t* occs = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_occs_of_part(top, mm_part, &n, &occs), 0);
    ASSERT_EQ(n, 2);
    const tag_t second_occ = occs[1];
    QX_free(occs);

    struct Case {
        const char* name;
        unsigned rules;
        bool switch_away;
        const char* refused;  // a call refused once at the end
        int calls;            // host calls at the end
        bool back;            // the work part is back
        bool same_occurrence; // the work occurrence of the entry is back
    };
    const Case cases[] = {
        {"a current part is not set again", 0, false, nullptr, 0, true, true},
        {"reset_work sets it again", ortz::PartGuard::reset_work, false, nullptr, 1, true, false},
        {"the first occurrence of the part by default", 0, true, nullptr, 1, true, false},
        {"by_occurrence the occurrence of the entry", ortz::PartGuard::by_occurrence, true, nullptr, 1, true,
         true},
        {"a refused part stays refused", 0, true, "ASSY_set_work_part", 1, false, false},
        {"retry tries it once more", ortz::PartGuard::retry, true, "ASSY_set_work_part", 2, true, false},
        {"quietly without a refresh", ortz::PartGuard::quietly, true, nullptr, 2, true, false},
        {"quietly refused: the ordinary way", ortz::PartGuard::quietly, true,
         "QX_ASSEM_set_work_part_quietly", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(QX_ASSEM_set_work_occurrence(second_occ), 0);
        {
            ortz::PartGuard guard{ortz::PartGuard::work, c.rules};
            if (c.switch_away) {
                ASSERT_EQ(ASSY_set_work_part(inch_part), 0);
            }
            QX_TEST_clear_failures(); // the count starts here
            if (c.refused != nullptr) QX_TEST_fail_call(c.refused, QX_ERR_refused, 1, 0);
        }
        EXPECT_EQ(QX_TEST_ask_call_count(), c.calls);
        EXPECT_EQ(CONTEXT_ask_work_part(), c.back ? mm_part : inch_part);
        EXPECT_EQ(QX_ASSEM_ask_work_occurrence() == second_occ, c.same_occurrence);
        QX_TEST_clear_failures();
    }
}

// A work part that is gone by the end, or none at the entry: passed over unless a rule hands it
// to the host anyway (which refuses it: nothing changes but the call).
TEST_F(PartGuardTest, AGoneOrNullWorkPartIsPassedOver) {
    struct Case {
        unsigned rules;
        bool gone_before_entry; // else gone during the scope
        int calls;
    };
    const Case cases[] = {
        {0, false, 1},
        {ortz::PartGuard::skip_gone, false, 0},
        {0, true, 0},
        {ortz::PartGuard::null_too, true, 1},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(made);
        tag_t part = make("scratch" + std::to_string(made++) + ".prt");
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        if (c.gone_before_entry) {
            ASSERT_EQ(QX_PART_close(part, 0), 0);
        }
        {
            ortz::PartGuard guard{ortz::PartGuard::work, c.rules};
            ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
            if (!c.gone_before_entry) {
                ASSERT_EQ(QX_PART_close(part, 0), 0);
            }
            QX_TEST_clear_failures();
        }
        EXPECT_EQ(QX_TEST_ask_call_count(), c.calls);
        EXPECT_EQ(CONTEXT_ask_work_part(), mm_part);
    }
}

} // namespace
