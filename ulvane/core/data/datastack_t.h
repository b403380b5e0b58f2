/*
 * Declares a handle through which callers edit and read a stack of data sets, and ties it to its
 * archive functions. The list itself belongs to the implementation behind abc_datastack_i.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "ulvane/core/data/abc_datastack_i.h"
#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"

// Including files do not instantiate the non-inline members of these three bases; the program must
// hold one explicit instantiation of each.
extern template class ulvane::core::event_dispatcher_t<ulvane::core::data::abc_datastack_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::data::abc_datastack_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::core::data::abc_datastack_i>;

namespace ulvane::core {

// The handle of a data stack. The list operations on an empty handle raise object_impl_exc.
class datastack_t : public constrained_entity_t<data::abc_datastack_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    datastack_t* clone() const override;

    void add(data_t data);
    void replace(std::size_t index, data_t data);
    std::size_t get_size() const;
    void remove(std::size_t index);
    void clear();
    std::size_t count_points() const;
    data_t get_data(std::size_t index) const;
    void apply_masks();
    void visit_data(std::function<void(data_t&)> visitor);
};

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_datastack_t(output_archive_t& ar, const datastack_t& stack);
void load_datastack_t(input_archive_t& ar, datastack_t& stack);

// Must be visible before anything uses record_of<datastack_t>, since a specialization declared
// after an implicit instantiation is ill-formed.
template <>
struct record_of<datastack_t> : record_by<save_datastack_t, load_datastack_t> {};

}  // namespace ulvane::core::serialization
