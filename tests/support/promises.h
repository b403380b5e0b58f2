// Whether an outcome keeps the promises of its status against the true value: a success lies
// within twice the tolerance asked for, and the true error is at most ten times the estimate
// (besides rounding in the last bits of the value). Real or complex values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace ulvane::test {

template <class V>
::testing::AssertionResult keeps_its_promises(V value, double estimate, bool ok, V exact, double tolerance) {
    const double error = std::abs(value - exact);
    if (ok && !(error <= 2.0 * tolerance))
        return ::testing::AssertionFailure() << "ok with error " << error << " against tolerance " << tolerance;
    if (!(error <= 10.0 * estimate + 1e-15 * std::abs(exact)))
        return ::testing::AssertionFailure() << "error " << error << " above ten times the estimate " << estimate;
    return ::testing::AssertionSuccess();
}

}  // namespace ulvane::test
