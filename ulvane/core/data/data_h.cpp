#include "ulvane/core/data/data_h.h"

#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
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
    this->m_points.coordinates = std::move(coordinates);
    this->m_points.values = std::move(values);
    this->m_points.errors = std::move(errors);
    this->m_points.domain_size = domain_size;
    this->m_points.check_consistent(this->m_points.size());
    this->m_points.keep_all();
}

template <class D>
data_h<D>::data_h(const data_h& other) : base_type(other) {}

template <class D>
data_h<D>::~data_h() = default;

template <class D>
data_h<D>* data_h<D>::clone() const {
    return new data_h(*this);
}

template <class D>
void data_h<D>::load(sz::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    this->announce(this->m_points.apply_mask());
}

template class data_h<data_t>;

}  // namespace ulvane::core::data

template class ulvane::core::member_handler_h<ulvane::core::data::data_h<ulvane::core::data_t>,
                                              ulvane::core::data::abc_data_points_h, ulvane::core::data::abc_data_i>;
