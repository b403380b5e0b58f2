#include "ulvane/core/data/datastack_h.h"

#include <stdexcept>
#include <utility>

#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::core::data {

namespace sz = serialization;

template <class S>
datastack_h<S>::datastack_h(std::vector<data_t> entries) : m_entries(std::move(entries)) {
    for (const data_t& entry : m_entries) edits::check_entry(entry);
}

template <class S>
datastack_h<S>::datastack_h(const datastack_h& other) : edits(other) {
    core::copy_members(*this, other);
}

template <class S>
datastack_h<S>::~datastack_h() = default;

template <class S>
datastack_h<S>* datastack_h<S>::clone() const {
    return new datastack_h(*this);
}

template <class S>
void datastack_h<S>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    core::visit_member_entities(*this, visitor, depth);
}

template <class S>
void datastack_h<S>::index_error() {
    throw std::out_of_range("invalid vector subscript");
}

template <class S>
std::size_t datastack_h<S>::count_points() const {
    std::size_t points = 0;
    for (const data_t& entry : m_entries) points += entry.count_points();
    return points;
}

template <class S>
data_t datastack_h<S>::get_data(std::size_t index) const {
    return this->at(index);
}

template <class S>
void datastack_h<S>::apply_masks() {
    for (data_t& entry : m_entries) entry.apply_mask();
}

template <class S>
void datastack_h<S>::visit_data(std::function<void(data_t&)> visitor) {
    for (data_t& entry : m_entries) visitor(entry);
}

template <class S>
void datastack_h<S>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<abc_datastack_i>(ar, *this);
    sz::save_members(ar, *this);
}

template <class S>
void datastack_h<S>::load(sz::input_archive_t& ar, std::uint32_t) {
    sz::load_base_part<abc_datastack_i>(ar, *this);
    sz::load_members(ar, *this);
}

template class datastack_h<datastack_t>;

}  // namespace ulvane::core::data
