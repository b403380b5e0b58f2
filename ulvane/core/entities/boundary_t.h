#pragma once

#include <cmath>

#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::entities {

// One limit of a free parameter. Storing a limit makes it active unless it is infinite, so a
// NaN limit is active and an infinite one is not.
template <class T>
class abc_boundary_t {
public:
    abc_boundary_t(T value, bool is_active) : limit(value), active(is_active) {}
    abc_boundary_t(const abc_boundary_t&) = default;
    abc_boundary_t& operator=(const abc_boundary_t&) = default;
    virtual ~abc_boundary_t() = default;

    // x, or the limit where an active limit excludes x.
    virtual T clamp(T x) const = 0;

    void store(T value) {
        limit = value;
        active = !std::isinf(value);
    }

    T limit;
    bool active;
};

// A lower limit; the default is -infinity, inactive.
template <class T>
class min_boundary_t : public abc_boundary_t<T> {
public:
    min_boundary_t() : abc_boundary_t<T>(-INFINITY, false) {}
    T clamp(T x) const override { return this->active && this->limit > x ? this->limit : x; }
};

// An upper limit; the default is +infinity, inactive.
template <class T>
class max_boundary_t : public abc_boundary_t<T> {
public:
    max_boundary_t() : abc_boundary_t<T>(INFINITY, false) {}
    T clamp(T x) const override { return this->active && x > this->limit ? this->limit : x; }
};

}  // namespace ulvane::core::entities

namespace ulvane::core::serialization {

// Boundary records: the class version of min_boundary_t<double> or max_boundary_t<double> (first
// occurrence only, each class its own), then the limit (8 bytes) and the active flag (1 byte).
void save_min_boundary_t(output_archive_t& ar, const entities::min_boundary_t<double>& boundary);
void load_min_boundary_t(input_archive_t& ar, entities::min_boundary_t<double>& boundary);
void save_max_boundary_t(output_archive_t& ar, const entities::max_boundary_t<double>& boundary);
void load_max_boundary_t(input_archive_t& ar, entities::max_boundary_t<double>& boundary);

// The two fields that both boundary classes write.
void save_boundary_fields(output_archive_t& ar, const entities::abc_boundary_t<double>& boundary);
void load_boundary_fields(input_archive_t& ar, entities::abc_boundary_t<double>& boundary);

}  // namespace ulvane::core::serialization
