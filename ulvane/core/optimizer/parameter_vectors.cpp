/*
 * Moves numbers between a list of parameter handles and plain arrays, with element i belonging to
 * parameter i. The public functions check the lengths first and then loop, either directly or
 * through set_each for writes and mapped for conversions. The two conversions between raw and
 * normalised values are inverses, built on the unscaled limits.
 */
#include "ulvane/core/optimizer/parameter_vectors.h"

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::optimizer {

namespace {

// Runs before the first write, so a mismatch leaves parameters and output arrays untouched.
void check_size(const std::vector<parameter_t>& parameters, const array_t<double>& array) {
    if (array.size() != parameters.size()) throw_ulvane_exc("values size mismatch");
}

// The list shares its parameters with the fit, so writing through a copy of the handle writes them.
parameter_t::implementation_type& writable(const parameter_t& p) { return *parameter_t(p).getp(); }

double lower(const parameter_t& p) { return p.getp()->get_min(false); }
double upper(const parameter_t& p) { return p.getp()->get_max(false); }

// The minimum is read before the maximum.
double denormalized(const parameter_t& p, double u) {
    const double lo = lower(p);
    const double hi = upper(p);
    // With limits 2 and 6, u = 0.25 gives 4 * 0.25 + 2 = 3. A u outside 0 to 1 lands outside the
    // limits.
    return (hi - lo) * u + lo;
}

double normalized(const parameter_t& p, double x) {
    const double lo = lower(p);
    const double hi = upper(p);
    // With limits 2 and 6, x = 3 gives 1 / 4 = 0.25. The limits must differ, since equal ones make
    // the divisor zero.
    return (x - lo) / (hi - lo);
}

// Each parameter's set_value with value(i), unbounded false; the AND of the answers.
template <class Value>
bool set_each(const std::vector<parameter_t>& parameters, bool silent, Value value) {
    // set_value stands left of the && in the loop, so a refusal does not keep the later parameters
    // from being written.
    bool all = true;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        all = writable(parameters[i]).set_value(value(i), false, silent) && all;
    return all;
}

template <class Map>
array_t<double> mapped(const std::vector<parameter_t>& parameters, const array_t<double>& input, Map map) {
    check_size(parameters, input);
    array_t<double> result(input.size());
    for (std::size_t i = 0; i < parameters.size(); ++i) result.set_at(i, map(parameters[i], input.at(i)));
    return result;
}

}  // namespace

void get_parameter_values(const std::vector<parameter_t>& parameters, array_t<double>& values) {
    check_size(parameters, values);
    for (std::size_t i = 0; i < parameters.size(); ++i) values.set_at(i, parameters[i].getp()->get_raw_value());
}

bool set_parameter_values(const std::vector<parameter_t>& parameters, const array_t<double>& values, bool silent) {
    check_size(parameters, values);
    return set_each(parameters, silent, [&](std::size_t i) { return values.at(i); });
}

void set_parameter_errors(const std::vector<parameter_t>& parameters, const array_t<double>& errors) {
    check_size(parameters, errors);
    for (std::size_t i = 0; i < parameters.size(); ++i) writable(parameters[i]).set_error(errors.at(i));
}

bool set_normalized_parameter_values(const std::vector<parameter_t>& parameters, const array_t<double>& u) {
    check_size(parameters, u);
    // The conversion happens inside the loop, so the limits of parameter i are read after the
    // parameters before it have been written and their events sent.
    return set_each(parameters, false, [&](std::size_t i) { return denormalized(parameters[i], u.at(i)); });
}

void get_parameter_limits(const std::vector<parameter_t>& parameters, array_t<double>& minima,
                          array_t<double>& maxima) {
    // Both lengths are checked before the loop, so a wrong maxima does not leave minima half
    // filled.
    check_size(parameters, minima);
    check_size(parameters, maxima);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        minima.set_at(i, lower(parameters[i]));
        maxima.set_at(i, upper(parameters[i]));
    }
}

array_t<double> denormalize_parameter_values(const std::vector<parameter_t>& parameters, const array_t<double>& u) {
    return mapped(parameters, u, denormalized);
}

array_t<double> normalize_parameter_values(const std::vector<parameter_t>& parameters, const array_t<double>& x) {
    return mapped(parameters, x, normalized);
}

}  // namespace ulvane::core::optimizer
