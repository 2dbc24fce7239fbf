// Failure injection of the host stand-in.
#include "model/faults.h"

#include "model/reset_hooks.h"
#include "model/state.h"
#include "qx/testing.h"

#include <map>
#include <string>
#include <vector>

namespace qx {

namespace {
// count is how many failing calls remain, and skip is how many matching calls pass before the
// failures start.
struct ArmedFailure {
    int code = 0;
    int count = 0; // -1: every call
    int skip = 0;
};
// Kept out of the model stores on purpose: an undo must not re-arm or disarm failures.
struct Faults {
    std::map<std::string, ArmedFailure> by_name;
    int calls = 0;
    int nth = 0;
    int nth_code = 0;
};
Faults& faults() {
    static Faults f;
    return f;
}
} // namespace

// Does the same name lookup as injected_failure but leaves the call counter and the nth-call
// trigger untouched.
int named_failure(const char* call) {
    Faults& f = faults();
    if (f.by_name.empty()) return 0;
    auto it = f.by_name.find(call);
    if (it == f.by_name.end()) return 0;
    ArmedFailure& armed = it->second;
    if (armed.skip > 0) {
        --armed.skip;
        return 0;
    }
    const int code = armed.code;
    // A negative count never reaches zero, so that failure stays armed. A positive count disarms
    // after its last failure.
    if (armed.count > 0 && --armed.count == 0) f.by_name.erase(it);
    return code;
}

int injected_failure(const char* call) {
    Faults& f = faults();
    ++f.calls;
    // The nth-call trigger fires once, for any call name, before named failures are checked.
    if (f.nth > 0 && f.calls == f.nth) {
        f.nth = 0;
        return f.nth_code;
    }
    if (f.by_name.empty()) return 0;
    auto it = f.by_name.find(call);
    if (it == f.by_name.end()) return 0;
    ArmedFailure& armed = it->second;
    if (armed.skip > 0) {
        --armed.skip;
        return 0;
    }
    int code = armed.code;
    if (armed.count > 0 && --armed.count == 0) f.by_name.erase(it);
    return code;
}

} // namespace qx

extern "C" void QX_TEST_fail_call(const char* call, int code, int count, int skip) {
    // A zero code or zero count arms nothing and leaves any existing entry for that name in place.
    if (call == nullptr || code == 0 || count == 0) return;
    qx::faults().by_name[call] = {code, count, skip < 0 ? 0 : skip};
}

extern "C" void QX_TEST_fail_nth_call(int n, int code) {
    qx::Faults& f = qx::faults();
    // Restarts the call counter, so n counts from here; an n of zero or less turns the trigger
    // off.
    f.calls = 0;
    f.nth = n;
    f.nth_code = code;
}

extern "C" void QX_TEST_clear_failures(void) {
    // Also clears the call counter and the nth-call trigger.
    qx::faults() = {};
}

extern "C" int QX_TEST_ask_call_count(void) {
    return qx::faults().calls;
}

extern "C" void QX_TEST_reset_host(void) {
    QX_TEST_clear_failures();
    // Failures are cleared first, then the stores are reset, then the reset hooks run.
    qx::reset_all_stores();
    qx::run_reset_hooks();
}
