// The boundary between the modeling kernel and the host's calls.
//
// The kernel reports failure by throwing: Standard_Failure and what derives from it (a builder
// asked for a result it did not make, a direction or axis made from degenerate data, an index out
// of range, a null object, a matrix that cannot be inverted), and the containers around it may run
// out of memory. None of that may leave the host: every C call of the geometry area, and every
// function it offers the other areas of the host, ends in a handler that hands what it caught here:
//
//     int QX_MODL_ask_something(...) try {
//         ...
//     } catch (...) {
//         return kernel_failure(__func__);
//     }
//
// The failure goes to the host's error log (the call and what the kernel said), and the call
// returns QX_MODL_ERR_KERNEL (QX_ERR_NO_MEMORY when memory ran out), a code with a text the library
// can show. Calls that change the model make what they add before they add it, so that a failure
// leaves the model as it was.
#pragma once

namespace qx::geom {

// Only inside a handler: logs the exception being handled; the host code the call returns.
int kernel_failure(const char* call) noexcept;

// For a function that answers other than with a host code: the failure logged, `fallback` returned.
template <class T> T kernel_failure(const char* call, T fallback) noexcept {
    kernel_failure(call);
    return fallback;
}

// Whether `n` numbers handed in are all finite (no NaN, no infinity): coordinates, directions and
// sizes that are not are refused where they would enter the model.
bool all_finite(const double* values, int n);

} // namespace qx::geom
