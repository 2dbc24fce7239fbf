// What the geometry calls do with a failure the kernel threw (see kernel_guard.h).
#include "geom/kernel_guard.h"

#include "model/hooks.h"
#include "qx/modeling.h"
#include "qx/session.h"

#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>

#include <cmath>
#include <exception>
#include <new>
#include <string>

namespace qx::geom {

int kernel_failure(const char* call) noexcept {
    int code = QX_MODL_ERR_KERNEL;
    std::string what;
    try {
        try {
            throw;
        } catch (const Standard_OutOfMemory&) {
            code = QX_ERR_NO_MEMORY;
            what = "Standard_OutOfMemory";
        } catch (const Standard_Failure& e) {
            what = e.DynamicType()->Name();
            const char* message = e.GetMessageString();
            if (message != nullptr && message[0] != '\0') what += std::string(": ") + message;
        } catch (const std::bad_alloc&) {
            code = QX_ERR_NO_MEMORY;
            what = "out of memory";
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
            what = "unknown failure";
        }
        log_error(code, call != nullptr ? call : "", what);
    } catch (...) {
        // Not even the log could take it: the code alone.
    }
    return code;
}

bool all_finite(const double* values, int n) {
    if (values == nullptr) return true;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

namespace {

const Registrar kernel_guard_messages([] {
    register_fail_message(QX_MODL_ERR_KERNEL, "The modeling kernel could not complete the operation");
});

} // namespace

} // namespace qx::geom
