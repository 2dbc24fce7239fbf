// A host session held for one scope: opened on entry and closed again on every way out when the
// open worked. Every command and dialog callback that calls the host holds one.
#pragma once

#include "qx/session.h"

namespace ortz {

class HostSession {
public:
    HostSession() : status_(QX_SESSION_open()) {}
    ~HostSession() {
        if (status_ == 0) QX_SESSION_close();
    }
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;
    bool ok() const { return status_ == 0; }
    // The host's code of the open (0 when it worked).
    int status() const { return status_; }

private:
    int status_;
};

} // namespace ortz
