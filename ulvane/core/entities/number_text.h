#pragma once

#include <string>

namespace ulvane::core {

// A number as messages print it: "%f" (six decimals, "nan" and "inf" as the C library writes them).
std::string fixed_text(double value);
// The shortest text that reads back as the same double ("1e-08", "242", "nan"), whatever the
// locale: for values that six decimals would hide.
std::string shortest_text(double value);

}  // namespace ulvane::core
