#pragma once

#include <string>

namespace ulvane::core {

// A number as messages print it: "%f" (six decimals, "nan" and "inf" as the C library writes them).
std::string fixed_text(double value);

}  // namespace ulvane::core
