// The host programming session (a nesting count with a balance check), the application module
// and code, and the debug switches. These are settings of the host, not model state: an undo
// leaves them alone; a host reset starts them over.
#include "qx/session.h"

#include "model/faults.h"

#include <mutex>
#include <set>
#include <string>

namespace qx {
namespace {

// One mutex guards every field. counts holds the session nesting depth and the tallies the balance
// check reads.
struct SessionState {
    std::mutex lock;
    SessionCounts counts;
    int module = QX_APP_MODELING;
    int application = 1;
    int user_function_depth = 0;
    bool part_messages = true;
    bool debug_system = false;
    std::set<std::string> debug_flags;
};
SessionState& session() {
    // The state is never destroyed, so reset hooks and calls made during exit still reach it.
    static SessionState* s = new SessionState();
    return *s;
}

struct ResetSession {
    ResetSession() {
        // The reset restores the same values as the member initializers, so the two must change
        // together.
        register_reset_hook([] {
            SessionState& s = session();
            std::lock_guard<std::mutex> guard(s.lock);
            s.counts = {};
            s.module = QX_APP_MODELING;
            s.application = 1;
            s.user_function_depth = 0;
            s.part_messages = true;
            s.debug_system = false;
            s.debug_flags.clear();
        });
    }
} reset_session_at_host_reset;

} // namespace

SessionCounts session_counts() {
    SessionState& s = session();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.counts;
}

int application_code() {
    SessionState& s = session();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.application;
}

int current_module() {
    SessionState& s = session();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.module;
}

} // namespace qx

using qx::session;

extern "C" int QX_SESSION_open(void) {
    // An injected failure is tallied as a failed open and leaves the depth unchanged, so a caller
    // that then skips its close stays balanced.
    if (int injected = qx::injected_failure("QX_SESSION_open")) {
        std::lock_guard<std::mutex> guard(session().lock);
        ++session().counts.failed_opens;
        return injected;
    }
    std::lock_guard<std::mutex> guard(session().lock);
    ++session().counts.depth;
    ++session().counts.opens;
    return 0;
}

// Closing cannot be made to fail: a failed close would leave the balance check nothing to tell.
extern "C" int QX_SESSION_close(void) {
    std::lock_guard<std::mutex> guard(session().lock);
    qx::SessionCounts& counts = session().counts;
    // A close with no open session is tallied as unbalanced instead of driving the depth below
    // zero.
    if (counts.depth == 0) {
        ++counts.unbalanced_closes;
        return QX_ERR_SESSION_NOT_OPEN;
    }
    --counts.depth;
    ++counts.closes;
    return 0;
}

extern "C" int QX_SESSION_is_open(void) {
    std::lock_guard<std::mutex> guard(session().lock);
    // Opens nest, so the session stays open until every successful open has had its close.
    return session().counts.depth > 0 ? 1 : 0;
}

// The test queries have no failure check, so injected failures never disturb them.
extern "C" int QX_TEST_ask_session_depth(void) {
    return qx::session_counts().depth;
}
extern "C" int QX_TEST_ask_unbalanced_closes(void) {
    return qx::session_counts().unbalanced_closes;
}

extern "C" int QX_SESSION_enter_user_function(void) {
    QX_CHECK_FAIL("QX_SESSION_enter_user_function");
    std::lock_guard<std::mutex> guard(session().lock);
    ++session().user_function_depth;
    return 0;
}

// Leaving also has no failure check. An unmatched leave answers QX_ERR_SESSION_NOT_OPEN and leaves
// the depth at 0.
extern "C" int QX_SESSION_leave_user_function(void) {
    std::lock_guard<std::mutex> guard(session().lock);
    if (session().user_function_depth == 0) return QX_ERR_SESSION_NOT_OPEN;
    --session().user_function_depth;
    return 0;
}

extern "C" int QX_TEST_ask_user_function_depth(void) {
    std::lock_guard<std::mutex> guard(session().lock);
    return session().user_function_depth;
}

extern "C" int QX_SESSION_ask_part_messages(int* on) {
    QX_CHECK_FAIL("QX_SESSION_ask_part_messages");
    if (on == nullptr) return QX_ERR_BAD_ARGUMENT;
    std::lock_guard<std::mutex> guard(session().lock);
    *on = session().part_messages ? 1 : 0;
    return 0;
}

extern "C" int QX_SESSION_set_part_messages(int on) {
    QX_CHECK_FAIL("QX_SESSION_set_part_messages");
    std::lock_guard<std::mutex> guard(session().lock);
    session().part_messages = on != 0;
    return 0;
}

extern "C" int APP_is_current_application(int application) {
    // The argument is compared with the module set by QX_APP_set_current_module, not with the
    // application code.
    return qx::current_module() == application ? 1 : 0;
}

extern "C" int QX_APP_ask_current_module(int* module) {
    QX_CHECK_FAIL("QX_APP_ask_current_module");
    if (module == nullptr) return QX_ERR_BAD_ARGUMENT;
    *module = qx::current_module();
    return 0;
}

extern "C" int QX_APP_set_current_module(int module) {
    QX_CHECK_FAIL("QX_APP_set_current_module");
    std::lock_guard<std::mutex> guard(session().lock);
    session().module = module;
    return 0;
}

extern "C" int QX_APP_ask_application_code(int* code) {
    QX_CHECK_FAIL("QX_APP_ask_application_code");
    if (code == nullptr) return QX_ERR_BAD_ARGUMENT;
    *code = qx::application_code();
    return 0;
}

extern "C" int QX_APP_set_application_code(int code) {
    QX_CHECK_FAIL("QX_APP_set_application_code");
    std::lock_guard<std::mutex> guard(session().lock);
    session().application = code;
    return 0;
}

extern "C" int QX_DEBUG_is_system_on(void) {
    std::lock_guard<std::mutex> guard(session().lock);
    return session().debug_system ? 1 : 0;
}

extern "C" int QX_DEBUG_ask_flag(const char* name) {
    // A null name reads as off. Otherwise a flag is on only if that exact name was set.
    if (name == nullptr) return 0;
    std::lock_guard<std::mutex> guard(session().lock);
    return session().debug_flags.count(name) ? 1 : 0;
}

// The debug setters have no failure check.
extern "C" void QX_DEBUG_set_system(int on) {
    std::lock_guard<std::mutex> guard(session().lock);
    session().debug_system = on != 0;
}

extern "C" void QX_DEBUG_set_flag(const char* name, int on) {
    if (name == nullptr) return;
    std::lock_guard<std::mutex> guard(session().lock);
    // Setting a flag that is already on, or clearing one that is absent, changes nothing.
    if (on)
        session().debug_flags.insert(name);
    else
        session().debug_flags.erase(name);
}
