/*
 * Writes and reads the archive records of lower and upper limits. The four public functions share
 * two templates that put the class version ahead of the fields, and the fields themselves are
 * handled once through the common base. Loading has to read in the order in which saving wrote.
 */
#include "ulvane/core/entities/boundary_t.h"

#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::serialization {

using entities::max_boundary_t;
using entities::min_boundary_t;

void save_boundary_fields(output_archive_t& ar, const entities::abc_boundary_t<double>& boundary) {
    save_value(ar, boundary.limit);
    save_value(ar, boundary.active);
}

void load_boundary_fields(input_archive_t& ar, entities::abc_boundary_t<double>& boundary) {
    // Both values are read before either is assigned, so a read that throws leaves the boundary
    // unchanged. Going through store() instead would derive the flag from the limit: a record with
    // limit 5 and active false would come back active.
    const auto limit = load_value<double>(ar);
    const auto active = load_value<bool>(ar);
    boundary.limit = limit;
    boundary.active = active;
}

namespace {

// B is deduced as the concrete class, which keeps the version entries of the two classes apart.
template <class B>
void save_versioned_boundary(output_archive_t& ar, const B& boundary) {
    save_class_version<B>(ar);
    save_boundary_fields(ar, boundary);
}

template <class B>
void load_versioned_boundary(input_archive_t& ar, B& boundary) {
    load_class_version<B>(ar);
    load_boundary_fields(ar, boundary);
}

}  // namespace

void save_min_boundary_t(output_archive_t& ar, const min_boundary_t<double>& boundary) {
    save_versioned_boundary(ar, boundary);
}

void load_min_boundary_t(input_archive_t& ar, min_boundary_t<double>& boundary) {
    load_versioned_boundary(ar, boundary);
}

void save_max_boundary_t(output_archive_t& ar, const max_boundary_t<double>& boundary) {
    save_versioned_boundary(ar, boundary);
}

void load_max_boundary_t(input_archive_t& ar, max_boundary_t<double>& boundary) {
    load_versioned_boundary(ar, boundary);
}

}  // namespace ulvane::core::serialization
