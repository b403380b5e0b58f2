/*
 * Runs the operations of a data stack over the handles in m_entries, in their order. Work done
 * through an entry reaches the data set it shares with other handles, and an exception from one
 * entry ends the loop with the later entries untouched.
 */
#include "ulvane/core/data/datastack_h.h"

#include <stdexcept>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"

namespace ulvane::core::data {

template <class S>
datastack_h<S>::datastack_h(std::vector<data_t> entries) : m_entries(std::move(entries)) {
    // Reads m_entries because the parameter has been moved from.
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
void datastack_h<S>::index_error() {
    throw std::out_of_range("invalid vector subscript");
}

template <class S>
std::size_t datastack_h<S>::count_points() const {
    std::size_t points = 0;
    // Adds kept points only: a data set of 5 points with 2 masked out adds 3.
    for (const data_t& entry : m_entries) points += entry.count_points();
    return points;
}

template <class S>
data_t datastack_h<S>::get_data(std::size_t index) const {
    // The returned handle shares its implementation with the entry, so editing through it changes
    // the data set in the stack.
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

template class datastack_h<datastack_t>;

}  // namespace ulvane::core::data

template class ulvane::core::member_handler_h<ulvane::core::data::datastack_h<ulvane::core::datastack_t>,
                                              ulvane::core::data::abc_datastack_i>;
