/*
 * Keeps the arrays of a data set and the compact copies of its kept points in step. The setters
 * check the element count and store the new array, then end like the other mask operations in
 * rebuild_masked, whose result tells the owner whether to announce. The rebuild reads the stored
 * arrays without bounds checks, so arrays filled from elsewhere have to pass check_consistent
 * first.
 */
#include "ulvane/core/data/data_points.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::data {

namespace {

void require_same_count(std::size_t given, std::size_t expected) {
    if (given != expected) throw_ulvane_exc("Size mismatch for input and output arrays");
}

// The error of a value when the data set has none: the signed square root.
double signed_sqrt(double value) { return value < 0 ? -std::sqrt(-value) : std::sqrt(std::abs(value)); }

void make_empty(array_t<double>& array) {
    array = array_t<double>();
    array.set_shape(0, 0);
}

}  // namespace

std::size_t data_points_t::count_kept(const array_t<bool>& flags) const {
    const std::size_t n = std::min(flags.size(), size());
    return static_cast<std::size_t>(std::count(flags.begin(), flags.begin() + n, true));
}

// `kept` has to equal the number of set flags among the first min(mask.size(), size()), as it
// sizes the new arrays and the loop writes one row per set flag. With D = 2 and the mask {true,
// false, true}, kept is 2 and point 2 goes from offset 4 to offset 2.
bool data_points_t::rebuild_masked(std::size_t kept) {
    if (kept == 0) {
        make_empty(masked_coordinates);
        make_empty(masked_values);
        make_empty(masked_errors);
        return false;
    }
    const std::size_t d = domain_size;
    // Copies of a data set share storage, so fresh arrays are filled instead of the present ones.
    array_t<double> new_coordinates(kept * d), new_values(kept), new_errors(kept);
    new_coordinates.set_shape(kept, d);
    const std::size_t n = std::min(mask.size(), size());
    const bool has_errors = !errors.empty();
    std::size_t i = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (!mask[j]) continue;
        std::copy_n(coordinates.data() + j * d, d, new_coordinates.data() + i * d);
        new_values[i] = values[j];
        // Without errors, the value -4 gets the error -2.
        new_errors[i] = has_errors ? errors[j] : signed_sqrt(values[j]);
        ++i;
    }
    masked_coordinates = std::move(new_coordinates);
    masked_values = std::move(new_values);
    masked_errors = std::move(new_errors);
    return true;
}

bool data_points_t::set_values(const array_t<double>& new_values) {
    require_same_count(new_values.size(), values.size());
    values = new_values;
    return apply_mask();
}

bool data_points_t::set_errors(const array_t<double>& new_errors) {
    require_same_count(new_errors.size(), errors.size());
    errors = new_errors;
    return apply_mask();
}

bool data_points_t::apply_mask() { return rebuild_masked(count_kept(mask)); }

bool data_points_t::set_mask(const array_t<bool>& new_mask) {
    require_same_count(new_mask.size(), size());
    const std::size_t kept = count_kept(new_mask);
    mask = new_mask;
    return rebuild_masked(kept);
}

bool data_points_t::reset_mask() {
    mask = array_t<bool>::make_filled(size(), true);
    return rebuild_masked(size());
}

void data_points_t::keep_all() {
    // Skipping make_filled for zero points lets an empty data set through, where reset_mask
    // throws.
    mask = size() > 0 ? array_t<bool>::make_filled(size(), true) : array_t<bool>();
    rebuild_masked(size());
}

void data_points_t::check_consistent(std::size_t mask_size) const {
    const std::size_t n = size();
    std::size_t expected_coordinates = 0;
    // A wrapped product could match by chance: 2^33 values with D = 2^31 give 2^64, which wraps to
    // 0 and would pass with no coordinates.
    const bool overflow = __builtin_mul_overflow(n, static_cast<std::size_t>(domain_size), &expected_coordinates);
    if (overflow || coordinates.size() != expected_coordinates || (!errors.empty() && errors.size() != n) ||
        mask_size != n)
        throw_ulvane_exc("Data set of " + std::to_string(n) + " values with " + std::to_string(domain_size) +
                         " coordinates each does not fit " + std::to_string(coordinates.size()) + " coordinates, " +
                         std::to_string(errors.size()) + " errors and " + std::to_string(mask_size) + " mask flags");
}

}  // namespace ulvane::core::data
