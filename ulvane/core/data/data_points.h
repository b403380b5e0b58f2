#pragma once

#include <cstddef>
#include <cstdint>

#include "ulvane/core/entities/array_t.h"

namespace ulvane::core::data {

// The arrays of a data set: N points of D coordinates each (point p at p*D .. p*D+D-1), N values,
// no errors or N of them, N mask flags, and the kept points' copies. Shared by the in-memory and
// the file data sets, which differ only in where the numbers come from.
struct data_points_t {
    array_t<double> coordinates;
    array_t<double> values;
    array_t<double> errors;
    std::uint64_t domain_size = 0;
    array_t<double> masked_coordinates;
    array_t<double> masked_values;
    array_t<double> masked_errors;
    array_t<bool> mask;

    std::size_t size() const { return values.size(); }
    // The kept points among the first N flags (a stored mask may outlive the points it masked).
    std::size_t count_kept(const array_t<bool>& flags) const;
    // Rebuilds the masked copies with `kept` points; an empty mask result is 0 x 0. Returns
    // whether points are kept, which is when the owner announces the change.
    bool rebuild_masked(std::size_t kept);

    // The checks and assignments of the data operations; each throws the array-mismatch error on
    // a wrong element count before changing anything, and returns whether to announce.
    bool set_values(const array_t<double>& new_values);
    bool set_errors(const array_t<double>& new_errors);
    bool apply_mask();
    bool set_mask(const array_t<bool>& new_mask);
    // "operation is not allowed on zero size array" without points.
    bool reset_mask();
    // Every point kept and the masked copies rebuilt; no announcement.
    void keep_all();
    // Refuses arrays that break the invariants (counts of coordinates, errors and mask flags).
    void check_consistent(std::size_t mask_size) const;
};

}  // namespace ulvane::core::data
