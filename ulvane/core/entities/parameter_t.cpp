/*
 * Gives parameter handles their copy rule, traversal, random draw and archive records. A visit
 * ends at a free parameter, where the visitor receives the handle itself and may reassign it, or
 * goes on through an expression's implementation to its operands, which is where a running
 * replacement is noted. Single handles and vectors use the ordinary handle record. The block form
 * takes the plain parameters first and the rest after them, in saving and in loading, because both
 * sides must give the same pointer ids to the same parameters.
 */
#include "ulvane/core/entities/parameter_t.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/handle_record.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/replacement_walk.h"
#include "ulvane/core/entities/value_h.h"

namespace ulvane::core {

namespace {

// The empty test comes first because is_independent is asked of the implementation, which an empty
// handle lacks.
bool shared_by_copy_rule(const parameter_t& parameter) {
    return parameter.empty() || parameter.getp()->is_independent();
}

}  // namespace

parameter_t::parameter_t(deep_copy_t, const parameter_t& source)
    : entity_t(shared_by_copy_rule(source) ? entity_t(source) : entity_t(deep_copy, source)) {}

parameter_t::~parameter_t() = default;

parameter_t parameter_t::make_from_name(std::string name) {
    return make_from_handler(std::make_unique<entities::parameter_h<parameter_t>>(std::move(name), 0.0));
}

parameter_t parameter_t::make_from_value(double value) {
    return make_from_handler(std::make_unique<entities::value_h<parameter_t>>(value));
}

parameter_t parameter_t::make_from_handler(std::unique_ptr<implementation_type> impl) {
    return parameter_t(std::move(impl));
}

parameter_t* parameter_t::clone() const { return new parameter_t(deep_copy, *this); }

// Equal identities answer at once. Otherwise the whole expression is visited, since the visitor
// has no way to stop the visit, and `found` stays true once set. The visit passes false for `all`,
// under which a handle to an invisible free parameter does not call the visitor.
bool parameter_t::has_parameter(const parameter_t& parameter) const {
    const std::uint64_t own = get_hash_int();
    const std::uint64_t wanted = parameter.get_hash_int();
    if (own == wanted) return true;
    bool found = false;
    m_impl->visit_parameters([&](parameter_t& visited) { found = found || visited.get_hash_int() == wanted; }, false);
    return found;
}

void parameter_t::visit_parameters(std::function<void(parameter_t&)> visitor, bool all) {
    // Keeps the implementation alive through the visit: the visitor may reassign this very handle,
    // as a replacement does, and so drop its share.
    const std::shared_ptr<implementation_type> impl = m_impl;
    if (!impl) return;
    if (impl->is_independent()) {
        if (all || impl->is_visible()) visitor(*this);
        return;
    }
    // An expression's visit reaches the same parameters every time (its nodes keep no lists), so
    // a replacement that has run through it need not run through it again.
    entities::note_replacement_visit(static_cast<const entity_interface_type*>(this), visitor, all);
    // The visitor is moved away here, so the note above has to be taken first.
    impl->visit_parameters(std::move(visitor), all);
}

// With limits 2 and 6 and a draw of 0.25 the value becomes 0.25 * (6 - 2) + 2 = 3. The generator
// is made anew from the seed, so parameters given the same seed land at the same relative place
// within their limits. The handle must not be empty.
void randomize_parameter(parameter_t& parameter, int seed) {
    auto* impl = parameter.getp();
    if (impl->is_fixed()) return;
    const double lo = impl->get_min(false);
    const double hi = impl->get_max(false);
    std::mt19937 engine(static_cast<std::mt19937::result_type>(seed));
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(engine);
    impl->set_value(u * (hi - lo) + lo, false, false);
}

double operand_value(const parameter_t& parameter) { return parameter.getp()->get_value(); }

bool write_operand(std::ostream& out, const parameter_t& parameter, const parameter_t::formula_writer_t& writer) {
    writer(out, parameter);
    return true;
}

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_parameter_t(output_archive_t& ar, const parameter_t& parameter) { save_handle(ar, parameter); }

void load_parameter_t(input_archive_t& ar, parameter_t& parameter) { load_entity_handle(ar, parameter); }

void save_parameter_vector(output_archive_t& ar, const std::vector<parameter_t>& parameters) {
    save_value(ar, static_cast<std::uint64_t>(parameters.size()));
    for (const auto& parameter : parameters) save_parameter_t(ar, parameter);
}

void load_parameter_vector(input_archive_t& ar, std::vector<parameter_t>& parameters) {
    // A handle record is at least a pointer id.
    parameters = load_each<parameter_t>(ar, load_count(ar, 4), load_parameter_t);
}

namespace {

using free_parameter_h = entities::parameter_h<parameter_t>;

// The parameter when it is plain, else null.
const free_parameter_h* plain_parameter(const parameter_t& parameter) {
    const auto* implementation = parameter.get_shared().get();
    // The exact class match makes the static_cast below valid; an empty handle or an object of
    // another class goes as a handle record instead.
    if (!implementation || typeid(*implementation) != typeid(free_parameter_h)) return nullptr;
    const auto* free = static_cast<const free_parameter_h*>(implementation);
    return free->is_plain() ? free : nullptr;
}

}  // namespace

// For a list a, b, a, a + b with a and b plain and new to the archive, the flags are 1, 1, 0, 0
// and two values are written; the second a and the sum follow as handle records that refer back to
// the ids taken by the first two.
void save_parameter_block(output_archive_t& ar, const std::vector<parameter_t>& parameters) {
    array_t<bool> plain(parameters.size());
    std::vector<double> values;
    std::uint32_t first_id = 0;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const free_parameter_h* free = plain_parameter(parameters[i]);
        // The ids of the plain ones come one after another: nothing else takes one in between.
        const std::uint32_t id = free ? ar.registerSharedPointer(parameters[i].get_shared()) : 0;
        // A plain parameter that the archive has met before gets its id without the bit, so it is
        // flagged as not plain and its value is not written again.
        plain[i] = (id & first_occurrence_bit) != 0;
        if (!plain[i]) continue;
        if (values.empty()) first_id = id;
        values.push_back(free->get_raw_value());
    }
    save_value(ar, static_cast<std::uint64_t>(parameters.size()));
    save_array_t(ar, array_t<double>::make_from_vector(values));
    save_value(ar, first_id);
    save_array_t(ar, plain);
    // These records may register pointers of their own, so they wait until the plain parameters
    // have taken their unbroken run of ids.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (!plain[i]) save_parameter_t(ar, parameters[i]);
}

void load_parameter_block(input_archive_t& ar, std::vector<parameter_t>& parameters) {
    // A parameter takes at least its flag byte.
    const std::uint64_t count = load_count(ar, 1);
    array_t<double> values;
    load_array_t(ar, values);
    const auto first_id = load_value<std::uint32_t>(ar);
    array_t<bool> plain;
    load_array_t(ar, plain);
    const auto plain_count = static_cast<std::uint64_t>(std::count(plain.begin(), plain.end(), true));
    // Checked before the arrays are indexed: the loops below read one flag for each parameter and
    // one value for each plain one.
    if (plain.size() != count || plain_count != values.size())
        throw std::runtime_error("archive parameter block of " + std::to_string(count) + " parameters has " +
                                 std::to_string(plain.size()) + " flags, " + std::to_string(plain_count) +
                                 " of them plain, and " + std::to_string(values.size()) + " values");
    // ~first_id is the number of ids left above first_id in 32 bits: from 0xFFFFFFFE it is 1, so
    // two plain parameters fit and three are refused. With no plain parameter the id is not looked
    // at.
    if (plain_count > 0 &&
        (!(first_id & first_occurrence_bit) || (first_id & ~first_occurrence_bit) == 0 || plain_count - 1 > ~first_id))
        throw std::runtime_error("archive parameter block: " + std::to_string(plain_count) +
                                 " plain parameters cannot take pointer ids from " + std::to_string(first_id));
    // Filled apart from the output vector, which keeps its old contents when a record throws.
    std::vector<parameter_t> loaded(count);
    std::uint32_t next = 0;
    // The plain ones first, so that the records after them may refer to any of them.
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!plain[i]) continue;
        loaded[i] = parameter_t(std::make_unique<free_parameter_h>("", values[next]));
        // `next` counts values and ids alike, in the order of saving, so each value meets the id
        // under which it was saved.
        ar.record_pointer(first_id + next++, loaded[i].get_shared(), typeid(parameter_t::implementation_type));
        if (PyObject* object = ar.py_object()) loaded[i].getp()->set_py_object(object);
    }
    for (std::uint64_t i = 0; i < count; ++i)
        if (!plain[i]) load_parameter_t(ar, loaded[i]);
    parameters = std::move(loaded);
}

}  // namespace ulvane::core::serialization
