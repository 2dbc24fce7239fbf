// Model update: expressions first, then the other steps; cycles refused; dependent parts after
// the parts they refer to; lock and delay; failure injection of updates and of set calls, and the
// journalled layer that throws.
#include "expr/part_file_section.h"
#include "expr/store.h"
#include "expr_fixture.h"
#include "model/hooks.h"
#include "qx/journal_expr.h"
#include "qx/undo.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

using expr_test::definition;
using expr_test::ExprTest;
using expr_test::make;
using expr_test::make_part;
using expr_test::value;

namespace {

// An update step of a later area that records the parts it saw while a test listens.
struct Recorder {
    bool listening = false;
    std::vector<qx::Tag> parts;
    int fail_code = 0;
};
Recorder& recorder() {
    static Recorder r;
    return r;
}
const qx::Registrar recording_step([] {
    qx::register_update_step({"test recorder", 500, [](qx::Tag part) {
                                  Recorder& r = recorder();
                                  if (!r.listening) return 0;
                                  r.parts.push_back(part);
                                  return r.fail_code;
                              }});
});

class ExprUpdate : public ExprTest {
protected:
    void SetUp() override {
        ExprTest::SetUp();
        recorder() = {true, {}, 0};
    }
    void TearDown() override {
        recorder() = {};
        ExprTest::TearDown();
    }
};

TEST_F(ExprUpdate, ExpressionStepComesFirst) {
    const auto& steps = qx::update_steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().name, "expressions");
    make(part, "A=1");
    EXPECT_EQ(QX_MODL_update(), 0);
    EXPECT_EQ(recorder().parts, std::vector<qx::Tag>{part});
}

TEST_F(ExprUpdate, CyclesAndBadValuesFailTheUpdate) {
    // Cycles cannot be made by edits; a part file can hold one.
    nlohmann::json section = nlohmann::json::array(
        {{{"name", "A"}, {"rhs", "B+1"}}, {{"name", "B"}, {"rhs", "A*2"}}, {{"name", "C"}, {"rhs", "5"}}});
    ASSERT_EQ(qx::load_expression_section(part, section), 0);
    EXPECT_EQ(QX_MODL_update(), QX_EXP_ERR_CIRCULAR);
    EXPECT_TRUE(recorder().parts.empty()); // a failed step stops the update of the part
    tag_t a = 0, c = 0;
    QX_EXP_ask_tag_of_name(part, "A", &a);
    QX_EXP_ask_tag_of_name(part, "C", &c);
    double v = 0;
    EXPECT_EQ(QX_EXP_ask_value(a, &v), QX_EXP_ERR_CIRCULAR);
    EXPECT_EQ(value(c), 5);
    // Breaking the cycle mends the update.
    ASSERT_EQ(QX_EXP_edit_right_side(a, "C"), 0);
    EXPECT_EQ(QX_MODL_update(), 0);

    make(part, "D=1/0");
    EXPECT_EQ(QX_MODL_update(), QX_EXP_ERR_MATH);
    make(part, "S=\"text is no failure\"");
}

TEST_F(ExprUpdate, DependentPartsFollowInOrder) {
    qx::Tag b = make_part("C:\\proj\\b.prt");
    qx::Tag c = make_part("C:\\proj\\c.prt");
    qx::Tag d = make_part("C:\\proj\\d.prt"); // refers to nothing
    make(part, "X=1");
    make(b, "Y=base_plate::X*2");
    make(c, "Z=\"b\"::Y+\"base_plate\"::X");
    make(d, "W=3");
    EXPECT_EQ(QX_MODL_update(), 0);
    EXPECT_EQ(recorder().parts, (std::vector<qx::Tag>{part, b, c}));

    recorder().parts.clear();
    EXPECT_EQ(QX_MODL_update_part(b), 0);                   // b refers to the work part, which is not updated
    EXPECT_EQ(recorder().parts, (std::vector<qx::Tag>{b})); // what c reads of b did not change
    EXPECT_EQ(QX_MODL_update_part(4242), QX_EXP_ERR_NO_PART);

    // A part that reads another is updated again when what it reads changed, also two parts on.
    tag_t x = 0, y = 0, free = 0;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(b, "Y", &y), 0);
    ASSERT_EQ(QX_EXP_edit_right_side(y, "base_plate::X*3"), 0);
    recorder().parts.clear();
    EXPECT_EQ(QX_MODL_update_part(b), 0);
    EXPECT_EQ(recorder().parts, (std::vector<qx::Tag>{b, c}));
    ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "X", &x), 0);
    ASSERT_EQ(QX_EXP_edit_right_side(x, "2"), 0);
    recorder().parts.clear();
    EXPECT_EQ(QX_MODL_update(), 0);
    EXPECT_EQ(recorder().parts, (std::vector<qx::Tag>{part, b, c}));
    EXPECT_EQ(value(y), 6);
    // A change of an expression no other part reads updates the part alone.
    make(part, "FREE=1");
    ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "FREE", &free), 0);
    ASSERT_EQ(QX_EXP_edit_right_side(free, "0"), 0);
    recorder().parts.clear();
    EXPECT_EQ(QX_MODL_update(), 0);
    EXPECT_EQ(recorder().parts, (std::vector<qx::Tag>{part}));
    // A part that reads it and was never updated is updated with it all the same.
    qx::Tag e = make_part("C:\\proj\\e.prt");
    make(e, "V=base_plate::X+1");
    ASSERT_EQ(QX_EXP_edit_right_side(free, "1"), 0);
    recorder().parts.clear();
    EXPECT_EQ(QX_MODL_update(), 0);
    EXPECT_EQ(recorder().parts, (std::vector<qx::Tag>{part, e}));

    // A failing step of one part is returned; the other parts are still updated.
    recorder().parts.clear();
    recorder().fail_code = 99;
    EXPECT_EQ(QX_MODL_update(), 99);
    EXPECT_EQ(recorder().parts.size(), 4u); // the work part and the three parts that read it
}

// A part whose expressions read another part rests on that part when parts are saved together
// (a part reading itself by name is no need).
TEST_F(ExprUpdate, APartReadingAnotherRestsOnItWhenSaved) {
    qx::Tag b = make_part("C:\\proj\\b.prt");
    qx::Tag c = make_part("C:\\proj\\c.prt");
    make(part, "X=1");
    make(b, "Y0=1");
    make(b, "Y=base_plate::X*2+b::Y0");
    make(c, "Z=\"b\"::Y+\"b\"::Y0");
    std::vector<std::pair<qx::Tag, qx::Tag>> needs;
    qx::append_part_needs(needs);
    std::sort(needs.begin(), needs.end());
    needs.erase(std::unique(needs.begin(), needs.end()), needs.end());
    EXPECT_EQ(needs, (std::vector<std::pair<qx::Tag, qx::Tag>>{{b, part}, {c, b}}));
}

TEST_F(ExprUpdate, LockAndDelayHoldUpdatesUntilTheInterpartUpdate) {
    qx::Tag b = make_part("C:\\proj\\b.prt");
    make(part, "X=1");
    make(b, "Y=base_plate::X");
    int locked = -1;
    ASSERT_EQ(QX_MODL_set_update_lock(1), 0);
    EXPECT_EQ(QX_MODL_ask_update_lock(&locked), 0);
    EXPECT_EQ(locked, 1);
    EXPECT_EQ(QX_MODL_update(), 0);
    EXPECT_EQ(JAXI_UPDATE_do_interpart_update(0), 0);
    EXPECT_TRUE(recorder().parts.empty());
    ASSERT_EQ(QX_MODL_set_update_lock(0), 0);
    EXPECT_TRUE(recorder().parts.empty()); // unlocking runs nothing by itself
    EXPECT_EQ(JAXI_UPDATE_do_interpart_update(7), 0);
    EXPECT_EQ(recorder().parts, (std::vector<qx::Tag>{part, b}));

    recorder().parts.clear();
    ASSERT_EQ(QX_MODL_set_session_update_delay(1), 0);
    EXPECT_EQ(QX_MODL_log_part_for_update(b), 0);
    EXPECT_EQ(QX_MODL_do_session_update(), 0);
    EXPECT_TRUE(recorder().parts.empty());
    ASSERT_EQ(QX_MODL_set_session_update_delay(0), 0);
    EXPECT_EQ(QX_MODL_do_session_update(), 0);
    EXPECT_EQ(recorder().parts, std::vector<qx::Tag>{b});
    recorder().parts.clear();
    EXPECT_EQ(QX_MODL_do_session_update(), 0); // nothing waits any more
    EXPECT_TRUE(recorder().parts.empty());

    int option = 0;
    EXPECT_EQ(QX_MODL_set_update_fail_option(4), 0);
    EXPECT_EQ(QX_MODL_ask_update_fail_option(&option), 0);
    EXPECT_EQ(option, 4);
}

TEST_F(ExprUpdate, InjectedFailuresOfUpdateAndSetCalls) {
    tag_t a = make(part, "A=1");
    struct Call {
        const char* name;
        int (*run)(tag_t);
    } calls[] = {
        {"QX_MODL_update", [](tag_t) { return QX_MODL_update(); }},
        {"QX_MODL_update_part", [](tag_t) { return QX_MODL_update_part(qx::part_store().work_part); }},
        {"JAXI_UPDATE_do_interpart_update", [](tag_t) { return JAXI_UPDATE_do_interpart_update(0); }},
        {"QX_EXP_edit_right_side", [](tag_t e) { return QX_EXP_edit_right_side(e, "2"); }},
        {"QX_EXP_edit_with_text", [](tag_t) { return QX_EXP_edit_with_text("A=2"); }},
        {"QX_EXP_create",
         [](tag_t) {
             tag_t t = 0;
             return QX_EXP_create("N=2", &t);
         }},
        {"QX_EXP_rename", [](tag_t e) { return QX_EXP_rename(e, "N"); }},
        {"QX_EXP_delete", [](tag_t e) { return QX_EXP_delete(e); }},
        {"QX_EXP_ask_value",
         [](tag_t e) {
             double v = 0;
             return QX_EXP_ask_value(e, &v);
         }},
    };
    for (const Call& call : calls) {
        recorder().parts.clear();
        QX_TEST_fail_call(call.name, 1050014, 1, 0);
        EXPECT_EQ(call.run(a), 1050014) << call.name;
        EXPECT_EQ(definition(a), "A=1") << call.name;
        EXPECT_TRUE(recorder().parts.empty()) << call.name;
    }
    tag_t n = 0;
    QX_EXP_ask_tag_of_name(part, "N", &n);
    EXPECT_EQ(n, 0u);
}

TEST_F(ExprUpdate, EveryStepOfASequenceCanFailCleanly) {
    // Fail the 1st, 2nd, ... host call of a short edit sequence until it goes through; each run
    // either completes or reports a code, and leaves nothing in host memory.
    auto run = [](qx::Tag part) -> int {
        tag_t a = 0;
        if (int rc = QX_EXP_create_in_part(part, "A=1", &a)) return rc;
        if (int rc = QX_EXP_edit_right_side(a, "2")) return rc;
        int n = 0;
        tag_t* tags = nullptr;
        if (int rc = QX_EXP_ask_part_expressions(part, &n, &tags)) return rc;
        QX_free(tags);
        if (int rc = QX_MODL_update()) return rc;
        return QX_EXP_delete(a);
    };
    int n = 1;
    for (;; ++n) {
        QX_TEST_reset_host();
        part = make_part("C:\\proj\\base_plate.prt");
        qx::part_store().work_part = part;
        QX_TEST_fail_nth_call(n, 1234);
        int rc = run(part);
        if (rc == 0) break;
        EXPECT_EQ(rc, 1234) << n;
        ASSERT_LT(n, 50);
    }
    EXPECT_EQ(n, 6);
    recorder().listening = false;
}

TEST_F(ExprUpdate, JournalledLayerThrowsAndABatchStopsAtTheFirstThrow) {
    qx::ExpressionCollection collection(part);
    qx::Expression a = collection.create("a=1");
    qx::Expression b = collection.create("b=2");
    qx::Expression c = collection.create("c=3");
    EXPECT_EQ(collection.find("b").tag(), b.tag());
    EXPECT_EQ(collection.all().size(), 3u);

    // The library's batch: set each right side in order, stop at the first host error.
    QX_TEST_fail_call("Expression::set_right_side", 1050014, 1, 1);
    std::vector<std::pair<qx::Expression, std::string>> batch = {{a, "10"}, {b, "20"}, {c, "30"}};
    int caught = 0;
    try {
        for (auto& [exp, rhs] : batch)
            exp.set_right_side(rhs);
    } catch (const qx::HostError& e) {
        caught = e.Code();
    }
    EXPECT_EQ(caught, 1050014);
    EXPECT_EQ(a.definition(), "a=10");
    EXPECT_EQ(b.definition(), "b=2");
    EXPECT_EQ(c.definition(), "c=3");

    // Real refusals throw too, with their code and text.
    try {
        a.set_right_side("b+");
        ADD_FAILURE() << "no throw";
    } catch (const qx::HostError& e) {
        EXPECT_EQ(e.Code(), QX_EXP_ERR_SYNTAX);
        EXPECT_STREQ(e.what(), "Syntax error in expression");
    }
    EXPECT_THROW(collection.find("nope"), qx::HostError);
    EXPECT_THROW(collection.create("a=5"), qx::HostError);

    // The trial of a value: a nameless expression made and removed again.
    qx::Expression trial = collection.create_system_expression("a+b");
    EXPECT_EQ(trial.value(), 12);
    collection.remove(trial);
    EXPECT_EQ(collection.all().size(), 3u);

    QX_TEST_fail_call("ExpressionCollection::create", 77, 1, 0);
    EXPECT_THROW(collection.create("d=1"), qx::HostError);
    QX_TEST_fail_call("ExpressionCollection::remove", 78, 1, 0);
    EXPECT_THROW(collection.remove(c), qx::HostError);
    EXPECT_EQ(c.value(), 3);
}

TEST_F(ExprUpdate, PartFileSectionRoundTrip) {
    qx::Tag feature = qx::new_object(70, 0, part, "BLOCK(1)").tag;
    qx::find_object(feature)->handle = "FEAT-1";
    tag_t l = make(part, "L=10 // length");
    make(part, "T=\"steel\"");
    tag_t w = make(part, "W=L/2");
    qx::find_object(w)->handle = "EXP-W";
    ASSERT_EQ(QX_EXP_set_owner(w, feature), 0);
    ASSERT_EQ(QX_EXP_set_descriptor(w, "Width"), 0);
    tag_t trial = 0;
    ASSERT_EQ(QX_EXP_create_nameless(part, "L*3", &trial), 0);
    (void)l;
    nlohmann::json saved;
    qx::save_expression_section(part, saved);

    QX_TEST_reset_host();
    part = make_part("C:\\proj\\base_plate.prt");
    ASSERT_EQ(qx::load_expression_section(part, saved), 0);
    std::vector<std::string> defs;
    for (qx::Tag t : qx::expr_of_part(part))
        defs.push_back(definition(t));
    EXPECT_EQ(defs, (std::vector<std::string>{"L=10 // length", "T=\"steel\"", "W=L/2", "=L*3"}));
    qx::Tag w2 = qx::expr_find(part, "W");
    EXPECT_EQ(qx::find_object(w2)->handle, "EXP-W");
    EXPECT_EQ(value(w2), 5);
    char* descriptor = nullptr;
    ASSERT_EQ(QX_EXP_ask_descriptor(w2, &descriptor), 0);
    EXPECT_EQ(expr_test::take(descriptor), "Width");
    // The owner is found once the feature is made again with its handle.
    EXPECT_EQ(qx::expr_owner(w2), 0u);
    qx::Tag feature2 = qx::new_object(70, 0, part, "BLOCK(1)").tag;
    qx::find_object(feature2)->handle = "FEAT-1";
    EXPECT_EQ(qx::expr_owner(w2), feature2);
    nlohmann::json again;
    qx::save_expression_section(part, again);
    EXPECT_EQ(again, saved);

    // Bad sections are refused and leave nothing behind.
    const char* bad[] = {
        R"({"L": 1})",
        R"([{"name": "L"}])",
        R"([{"name": 5, "rhs": "1"}])",
        R"([{"name": "A", "rhs": "1"}, {"name": "2bad", "rhs": "1"}])",
        R"([{"name": "A", "rhs": "1"}, {"name": "A", "rhs": "2"}])",
        R"([{"name": "A", "rhs": "1"}, {"name": "B", "rhs": "1+"}])",
        R"([{"name": "A", "rhs": "<NODE>::x"}])",
    };
    for (const char* text : bad) {
        qx::Tag fresh = make_part("C:\\proj\\fresh.prt");
        EXPECT_NE(qx::load_expression_section(fresh, nlohmann::json::parse(text)), 0) << text;
        EXPECT_TRUE(qx::expr_of_part(fresh).empty()) << text;
        qx::part_store().parts.erase(fresh);
    }
}

} // namespace

// Which parts read a part follows their formulas as they are edited, deleted and undone: a part
// that comes to read another is updated with it, one that no longer reads it is not.
TEST_F(ExprUpdate, ReadersFollowTheirFormulasThroughEditsAndUndo) {
    qx::Tag b = make_part("C:\\proj\\b.prt");
    make(part, "X=1");
    make(b, "Y=5");
    EXPECT_EQ(QX_MODL_update(), 0);
    EXPECT_EQ(QX_MODL_update_part(b), 0);
    tag_t x = 0, y = 0;
    ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "X", &x), 0);
    ASSERT_EQ(QX_EXP_ask_tag_of_name(b, "Y", &y), 0);
    auto readers_after_edit_of_x = [&](const char* rhs) {
        EXPECT_EQ(QX_EXP_edit_right_side(x, rhs), 0);
        recorder().parts.clear();
        EXPECT_EQ(QX_MODL_update(), 0);
        return recorder().parts;
    };
    EXPECT_EQ(readers_after_edit_of_x("2"), std::vector<qx::Tag>{part});

    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(QX_UNDO_visible, "reads", &mark), 0);
    ASSERT_EQ(QX_EXP_edit_right_side(y, "base_plate::X*2"), 0);
    EXPECT_EQ(readers_after_edit_of_x("3"), (std::vector<qx::Tag>{part, b}));
    EXPECT_EQ(value(y), 6);
    ASSERT_EQ(QX_EXP_edit_right_side(y, "7"), 0); // reads nothing again
    EXPECT_EQ(readers_after_edit_of_x("4"), std::vector<qx::Tag>{part});
    ASSERT_EQ(QX_EXP_edit_right_side(y, "base_plate::X+1"), 0);
    EXPECT_EQ(readers_after_edit_of_x("5"), (std::vector<qx::Tag>{part, b}));
    EXPECT_EQ(value(y), 6);

    // Back before b read anything: it is not updated for the work part any more.
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, nullptr), 0);
    ASSERT_EQ(QX_EXP_ask_tag_of_name(part, "X", &x), 0);
    EXPECT_EQ(readers_after_edit_of_x("6"), std::vector<qx::Tag>{part});
    // A reader deleted reads nothing.
    tag_t z = 0;
    make(b, "Z=base_plate::X");
    ASSERT_EQ(QX_EXP_ask_tag_of_name(b, "Z", &z), 0);
    EXPECT_EQ(readers_after_edit_of_x("7"), (std::vector<qx::Tag>{part, b}));
    ASSERT_EQ(QX_EXP_delete(z), 0);
    EXPECT_EQ(readers_after_edit_of_x("8"), std::vector<qx::Tag>{part});
}
