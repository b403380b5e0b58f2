#pragma once

#include <cstddef>

#include "ulvane/core/entities/array_t.h"

namespace ulvane::core::optimizer {

// The individuals of a differential-evolution run, NP rows of n normalised coordinates in one
// row-major array (element k of individual i at i*n + k). Unlike array_t, copies own their
// elements, so two populations never share storage.
class population_t {
public:
    population_t() = default;
    // Elements are left for the caller to write; both numbers must be positive.
    static population_t make_with_size(std::size_t individuals, std::size_t parameters);

    population_t(const population_t& other);
    population_t& operator=(const population_t& other);
    population_t(population_t&& other) noexcept = default;
    population_t& operator=(population_t&& other) noexcept = default;
    ~population_t() = default;

    std::size_t individuals() const { return m_individuals; }
    std::size_t parameters() const { return m_parameters; }

    // A fresh copy of individual index.
    array_t<double> get_individual(std::size_t index) const;
    // Checks the index first, then the length of values.
    void set_individual(std::size_t index, const array_t<double>& values);

    // Unchecked element access for the strategies and the initialisations.
    double operator()(std::size_t individual, std::size_t parameter) const {
        return m_values[individual * m_parameters + parameter];
    }
    double& operator()(std::size_t individual, std::size_t parameter) {
        return m_values[individual * m_parameters + parameter];
    }

private:
    array_t<double> m_values;
    std::size_t m_individuals = 0;
    std::size_t m_parameters = 0;
};

// The mean Euclidean distance of the individuals to their centroid, as a fraction of the
// diagonal sqrt(n) of the unit box, capped at 1.
double population_diversity(const population_t& population);

}  // namespace ulvane::core::optimizer
