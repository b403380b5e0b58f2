#include "ulvane/core/data/datastack_h.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "ulvane/core/entities/member_sequence.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::core::data {

namespace sz = serialization;

namespace {

void require_implementation(const data_t& data) {
    if (data.empty()) throw_ulvane_exc("datastack: empty data is not allowed");
}

}  // namespace

template <class S>
datastack_h<S>::datastack_h(std::vector<data_t> entries) : m_entries(std::move(entries)) {
    std::for_each(m_entries.begin(), m_entries.end(), require_implementation);
}

template <class S>
datastack_h<S>::datastack_h(const datastack_h& other) : abc_datastack_i(other) {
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
void datastack_h<S>::check_index(std::size_t index) const {
    if (index >= m_entries.size()) throw std::out_of_range("invalid vector subscript");
}

template <class S>
void datastack_h<S>::release(std::uint64_t identity) {
    if (!entities::holds_identity(m_entries, identity)) disconnect_from(identity);
}

template <class S>
void datastack_h<S>::add(data_t data) {
    require_implementation(data);
    entities::insert_member(*this, m_entries, m_entries.size(), std::move(data));
}

template <class S>
void datastack_h<S>::replace(std::size_t index, data_t data) {
    require_implementation(data);
    check_index(index);
    entities::replace_member(*this, m_entries[index], std::move(data), &datastack_h::release);
}

template <class S>
void datastack_h<S>::remove(std::size_t index) {
    check_index(index);
    entities::remove_member(*this, m_entries, index, &datastack_h::release);
}

template <class S>
void datastack_h<S>::clear() {
    entities::clear_members(*this, m_entries);
}

template <class S>
std::size_t datastack_h<S>::count_points() const {
    std::size_t points = 0;
    for (const data_t& entry : m_entries) points += entry.count_points();
    return points;
}

template <class S>
data_t datastack_h<S>::get_data(std::size_t index) const {
    check_index(index);
    return m_entries[index];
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
