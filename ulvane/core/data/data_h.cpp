#include "ulvane/core/data/data_h.h"

#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::core::serialization {

// The points of an in-memory data set: coordinates, values, errors, mask, then D (8 bytes).
void save_record(output_archive_t& ar, const data::data_points_t& points) {
    save_array_t(ar, points.coordinates);
    save_array_t(ar, points.values);
    save_array_t(ar, points.errors);
    save_array_t(ar, points.mask);
    save_value(ar, points.domain_size);
}

// The masked arrays are left to the owner. Arrays that do not fit together are refused before
// anything is kept: the rebuild would read past them.
void load_record(input_archive_t& ar, data::data_points_t& points) {
    data::data_points_t loaded;
    load_array_t(ar, loaded.coordinates);
    load_array_t(ar, loaded.values);
    load_array_t(ar, loaded.errors);
    load_array_t(ar, loaded.mask);
    load_value(ar, loaded.domain_size);
    loaded.check_consistent(loaded.mask.size());
    points = std::move(loaded);
}

}  // namespace ulvane::core::serialization

namespace ulvane::core::data {

namespace sz = serialization;

template <class D>
data_h<D>::data_h(array_t<double> coordinates, array_t<double> values, array_t<double> errors,
                  std::uint64_t domain_size) {
    m_points.coordinates = std::move(coordinates);
    m_points.values = std::move(values);
    m_points.errors = std::move(errors);
    m_points.domain_size = domain_size;
    m_points.check_consistent(m_points.size());
    m_points.keep_all();
}

template <class D>
data_h<D>::data_h(const data_h& other) : abc_data_points_h(other) {}

template <class D>
data_h<D>::~data_h() = default;

template <class D>
data_h<D>* data_h<D>::clone() const {
    return new data_h(*this);
}

template <class D>
void data_h<D>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_data_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class D>
void data_h<D>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_data_i>(ar, *this);
    sz::load_members(ar, *this);
    announce(m_points.apply_mask());
}

template class data_h<data_t>;

}  // namespace ulvane::core::data
