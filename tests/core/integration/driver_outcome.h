// What an integration driver call gave back, with the count of integrand calls it made.
#pragma once

#include <cstddef>
#include <string>

namespace ulvane::test {

struct driver_outcome {
    double result = 0.0;
    double abserr = 0.0;
    bool ok = false;
    std::string message;
    long calls = 0;
    std::size_t intervals = 0;  // intervals or cycles left in the workspace
};

}  // namespace ulvane::test
