#pragma once

#include <cstddef>

namespace ulvane::core::integration {

// Working record of the epsilon extrapolation, owned by the calling driver: the current
// lower diagonal of Wynn's epsilon table (the newest estimate last; two slots beyond it
// serve as scratch), the count of extrapolated results and the last three of them.
struct extrapolation_table_t {
    static constexpr std::size_t max_entries = 50;

    // Adds the newest estimate; a table of max_entries drops its oldest entry first.
    void append(double value);

    std::size_t n = 0;
    double rlist2[max_entries + 2];
    std::size_t nres = 0;
    double res3la[3];
};

// One step of Wynn's epsilon algorithm (QUADPACK's qelg) on the table: extends it by one
// diagonal, writes the best extrapolated value to result and its error estimate to abserr,
// and keeps the table short. An empty table gives 0 with the largest double as error; a
// count above max_entries is first cut to the newest entries the table holds.
void extrapolate_epsilon(extrapolation_table_t& table, double& result, double& abserr);

}  // namespace ulvane::core::integration
