#pragma once

#include <vector>

namespace ulvane::core::optimizer {

// The work storage of the least-squares core that grows with the data, the Jacobian and the two
// residual vectors, kept by its minimiser from one call to the next. Storage of that size handed
// back to the system at the end of one call comes back page fault by page fault in the next,
// and for a few thousand points those faults cost more than the fit itself. A copy starts empty:
// a cloned minimiser has its own.
struct mpfit_storage {
    mpfit_storage() = default;
    mpfit_storage(const mpfit_storage&) {}
    mpfit_storage& operator=(const mpfit_storage&) { return *this; }

    std::vector<double> jacobian, residuals, trial_residuals;
};

}  // namespace ulvane::core::optimizer
