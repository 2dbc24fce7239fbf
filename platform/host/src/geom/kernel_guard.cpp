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

// Rethrows the exception being handled so it can be sorted, so this may only be called inside a
// handler. Memory failures give `QX_ERR_NO_MEMORY`; everything else gives `QX_MODL_ERR_KERNEL`.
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
            // The text is the exception's type name, followed by its message when it has one.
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
        // Logging stays inside the outer try, so a throw while building the text or writing the
        // log cannot break `noexcept`.
        log_error(code, call != nullptr ? call : "", what);
    } catch (...) {
        // Not even the log could take it: the code alone.
    }
    return code;
}

// A null array, or n ≤ 0, counts as all finite.
bool all_finite(const double* values, int n) {
    if (values == nullptr) return true;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

namespace {

// Gives each modeling code the text a caller is shown for it.
const Registrar kernel_guard_messages([] {
    register_fail_message(QX_MODL_ERR_KERNEL, "The modeling kernel could not complete the operation");
    // The modeling codes an update or a feature call answers, told as the host tells them.
    register_fail_message(QX_MODL_ERR_NO_WORK_PART, "No work part");
    register_fail_message(QX_MODL_ERR_BAD_ARGUMENT, "Invalid argument");
    register_fail_message(QX_MODL_ERR_BAD_EXPRESSION, "A size of the feature does not evaluate");
    register_fail_message(QX_MODL_ERR_BAD_SIZE, "A size of the feature is out of range");
    register_fail_message(QX_MODL_ERR_NOT_A_BODY, "Object is not a body");
    register_fail_message(QX_MODL_ERR_NOT_AN_EDGE, "Object is not an edge");
    register_fail_message(QX_MODL_ERR_NOT_A_FEATURE, "Object is not a feature");
    register_fail_message(QX_MODL_ERR_NOT_A_CURVE, "Object is not a curve");
    register_fail_message(QX_MODL_ERR_WRONG_PART, "Objects of different parts");
    register_fail_message(QX_MODL_ERR_NOT_LINKED, "Feature is not a linked feature");
});

} // namespace

} // namespace qx::geom
