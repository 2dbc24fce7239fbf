// The model update: the expression step, the update of dependent parts, lock and delay.
#include "expr/store.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "model/parts.h"
#include "qx/expressions.h"

#include <algorithm>
#include <unordered_set>

namespace qx {

namespace {

// Expressions are evaluated before every other update step.
constexpr int kExpressionStepOrder = -1000;

const Registrar expression_step([] {
    register_update_step(
        {"expressions", kExpressionStepOrder, [](Tag part) { return expr_update_part(part); }});
});

void mark_waiting(Tag part) {
    auto& waiting = expression_store().waiting;
    if (std::find(waiting.begin(), waiting.end(), part) == waiting.end()) waiting.push_back(part);
}

bool updates_wait() {
    const ExpressionStore& store = expression_store();
    return store.update_locked || store.session_delayed;
}

// The parts to update for a change of `seeds`: the seeds and every loaded part whose expressions
// refer to one of them, directly or through others; parts referred to come first.
std::vector<Tag> update_order(const std::vector<Tag>& seeds) {
    std::vector<Tag> reach;
    std::unordered_set<Tag> in_reach;
    for (Tag seed : seeds)
        if (find_part(seed) != nullptr && in_reach.insert(seed).second) reach.push_back(seed);
    for (size_t i = 0; i < reach.size(); ++i)
        for (Tag dependent : expr_parts_referring_to(reach[i]))
            if (in_reach.insert(dependent).second) reach.push_back(dependent);

    // Depth-first over "refers to" within the reach: a part after the parts it refers to.
    std::vector<Tag> order;
    std::unordered_set<Tag> placed, entered;
    for (Tag start : reach) {
        if (placed.count(start) != 0) continue;
        std::vector<std::pair<Tag, std::vector<Tag>>> stack;
        stack.emplace_back(start, expr_parts_referenced_by(start));
        entered.insert(start);
        while (!stack.empty()) {
            auto& [part, next] = stack.back();
            if (!next.empty()) {
                Tag dep = next.back();
                next.pop_back();
                // A part already entered (placed, or on the way: a cycle between parts) is passed.
                if (in_reach.count(dep) != 0 && entered.insert(dep).second)
                    stack.emplace_back(dep, expr_parts_referenced_by(dep));
                continue;
            }
            if (placed.insert(part).second) order.push_back(part);
            stack.pop_back();
        }
    }
    return order;
}

int update_parts(const std::vector<Tag>& seeds) {
    int first = 0;
    for (Tag part : update_order(seeds)) {
        int rc = run_update_steps(part);
        if (rc != 0 && first == 0) first = rc;
        auto& waiting = expression_store().waiting;
        waiting.erase(std::remove(waiting.begin(), waiting.end(), part), waiting.end());
    }
    return first;
}

int update_one(Tag part) {
    if (updates_wait()) {
        mark_waiting(part);
        return 0;
    }
    return update_parts({part});
}

} // namespace

} // namespace qx

extern "C" {

int QX_MODL_update(void) {
    QX_CHECK_FAIL("QX_MODL_update");
    const qx::PartStore& parts = qx::part_store();
    qx::Tag part = parts.work_part != qx::kNullTag ? parts.work_part : parts.display_part;
    if (part == qx::kNullTag) return 0;
    return qx::update_one(part);
}

int QX_MODL_update_part(tag_t part) {
    QX_CHECK_FAIL("QX_MODL_update_part");
    if (qx::find_part(part) == nullptr) return QX_EXP_ERR_NO_PART;
    return qx::update_one(part);
}

int QX_MODL_set_update_lock(int locked) {
    QX_CHECK_FAIL("QX_MODL_set_update_lock");
    qx::expression_store().update_locked = locked != 0;
    return 0;
}

int QX_MODL_ask_update_lock(int* locked) {
    QX_CHECK_FAIL("QX_MODL_ask_update_lock");
    if (locked == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *locked = qx::expression_store().update_locked ? 1 : 0;
    return 0;
}

int QX_MODL_set_update_fail_option(int option) {
    QX_CHECK_FAIL("QX_MODL_set_update_fail_option");
    qx::expression_store().update_fail_option = option;
    return 0;
}

int QX_MODL_ask_update_fail_option(int* option) {
    QX_CHECK_FAIL("QX_MODL_ask_update_fail_option");
    if (option == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *option = qx::expression_store().update_fail_option;
    return 0;
}

int QX_MODL_set_session_update_delay(int delayed) {
    QX_CHECK_FAIL("QX_MODL_set_session_update_delay");
    qx::expression_store().session_delayed = delayed != 0;
    return 0;
}

int QX_MODL_ask_session_update_delay(int* delayed) {
    QX_CHECK_FAIL("QX_MODL_ask_session_update_delay");
    if (delayed == nullptr) return QX_EXP_ERR_BAD_ARGUMENT;
    *delayed = qx::expression_store().session_delayed ? 1 : 0;
    return 0;
}

int QX_MODL_log_part_for_update(tag_t part) {
    QX_CHECK_FAIL("QX_MODL_log_part_for_update");
    if (qx::find_part(part) == nullptr) return QX_EXP_ERR_NO_PART;
    qx::mark_waiting(part);
    return 0;
}

int QX_MODL_do_session_update(void) {
    QX_CHECK_FAIL("QX_MODL_do_session_update");
    if (qx::updates_wait()) return 0;
    std::vector<qx::Tag> seeds = qx::expression_store().waiting;
    return qx::update_parts(seeds);
}

int JAXI_UPDATE_do_interpart_update(int mark) {
    (void)mark; // the undo mark the update belongs to; the update itself is the same
    QX_CHECK_FAIL("JAXI_UPDATE_do_interpart_update");
    if (qx::updates_wait()) return 0;
    std::vector<qx::Tag> seeds = qx::expression_store().waiting;
    for (auto& [tag, record] : qx::part_store().parts) {
        if (qx::find_part(tag) != nullptr && !qx::expr_parts_referenced_by(tag).empty() &&
            std::find(seeds.begin(), seeds.end(), tag) == seeds.end())
            seeds.push_back(tag);
    }
    return qx::update_parts(seeds);
}

} // extern "C"
