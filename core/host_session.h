// A host session held for one scope: opened on entry and closed again on every way out when the
// open worked. Every command and dialog callback that calls the host holds one.
#pragma once

#include "qx/session.h"

namespace ortz {

// The guard over any pair of session calls: `Open` answers the host's code (0 when it worked) and
// `Close` is called once on the way out only when the open worked.
template <int (*Open)(), int (*Close)()> class ScopedSession {
public:
    ScopedSession() : status_(Open()) {}
    ~ScopedSession() {
        if (status_ == 0) Close();
    }
    ScopedSession(const ScopedSession&) = delete;
    ScopedSession& operator=(const ScopedSession&) = delete;
    bool ok() const { return status_ == 0; }
    // The host's code of the open (0 when it worked).
    int status() const { return status_; }

private:
    int status_;
};

using HostSession = ScopedSession<QX_SESSION_open, QX_SESSION_close>;

} // namespace ortz
