/*
 * Stores a population as one row-major array and measures how far it is spread. Copies go through
 * copy_of to get storage of their own, while moves hand the array over. The row functions check
 * their index and work on contiguous slices, and the diversity measure reads elements through the
 * unchecked operator.
 */
#include "ulvane/core/optimizer/population_t.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::optimizer {

namespace {

// Copying an array_t handle would share its elements, so they are copied one by one into a new
// array, which then takes the rows and columns of the source.
array_t<double> copy_of(const array_t<double>& values) {
    array_t<double> result(values.size());
    std::copy(values.begin(), values.end(), result.begin());
    result.set_shape(values.rows(), values.cols());
    return result;
}

}  // namespace

population_t population_t::make_with_size(std::size_t individuals, std::size_t parameters) {
    throw_ulvane_exc_unless(individuals > 0 && parameters > 0, "Population and parameter numbers must be positive");
    population_t result;
    result.m_values = array_t<double>(individuals * parameters);
    result.m_values.set_shape(individuals, parameters);
    result.m_individuals = individuals;
    result.m_parameters = parameters;
    return result;
}

population_t::population_t(const population_t& other)
    : m_values(copy_of(other.m_values)), m_individuals(other.m_individuals), m_parameters(other.m_parameters) {}

population_t& population_t::operator=(const population_t& other) {
    // The temporary selects the move assignment, so this does not recurse, and the deep copy is
    // finished before the old contents are replaced.
    if (this != &other) *this = population_t(other);
    return *this;
}

array_t<double> population_t::get_individual(std::size_t index) const {
    throw_ulvane_exc_unless(index < m_individuals, "Individual index out of bounds");
    array_t<double> result(m_parameters);
    // With 3 parameters, individual 2 occupies elements 6 to 8.
    std::copy_n(m_values.begin() + index * m_parameters, m_parameters, result.begin());
    return result;
}

void population_t::set_individual(std::size_t index, const array_t<double>& values) {
    throw_ulvane_exc_unless(index < m_individuals, "Individual index out of bounds");
    throw_ulvane_exc_unless(values.size() == m_parameters, "Parameter count mismatch");
    std::copy_n(values.begin(), m_parameters, m_values.begin() + index * m_parameters);
}

double population_diversity(const population_t& population) {
    const std::size_t np = population.individuals();
    const std::size_t n = population.parameters();
    std::vector<double> centroid(n, 0.0);
    for (std::size_t i = 0; i < np; ++i)
        for (std::size_t k = 0; k < n; ++k) centroid[k] += population(i, k);
    for (double& c : centroid) c /= static_cast<double>(np);
    double total = 0.0;
    for (std::size_t i = 0; i < np; ++i) {
        double squares = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            const double d = population(i, k) - centroid[k];
            squares += d * d;
        }
        total += std::sqrt(squares);
    }
    // Individuals at 0 and 1 in one dimension lie 0.5 from the centroid each, giving 1 / (1 * 2) =
    // 0.5. For a default-constructed population the quotient is 0 / 0, and std::min then returns
    // 1.
    return std::min(1.0, total / (std::sqrt(static_cast<double>(n)) * static_cast<double>(np)));
}

}  // namespace ulvane::core::optimizer
