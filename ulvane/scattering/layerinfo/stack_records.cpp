/*
 * Flattens a sample's stacks into one run of records without holding the records itself. It only
 * counts them, and tells the caller through two callbacks when to append a new record and when to
 * copy a range. One map of visited layers serves all stacks, so a layer met again in a later stack
 * is copied too.
 */
#include "ulvane/scattering/layerinfo/stack_records.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "ulvane/scattering/layer/abc_layerstack_i.h"
#include "ulvane/scattering/multilayer/abc_multilayer_i.h"

namespace ulvane::scattering::reflectivity {

namespace {

struct record_range_t {
    std::size_t first = 0;
    std::size_t count = 0;
};

// The list being made: its size, and the records of each layer implementation visited so far.
class stack_flattening_t {
public:
    stack_flattening_t(const layer::layer_visitor_t& make, const record_repeater_t& repeat)
        : m_make(make), m_repeat(repeat) {}

    // The records of one position of a stack.
    void add(const layer_t& layer) {
        // An empty handle skips the lookup, so that visit_layers below is what meets it.
        if (!layer.empty()) {
            if (const auto made = m_made.find(layer.get_hash_int()); made != m_made.end()) {
                repeat(made->second);
                return;
            }
        }
        const std::size_t first = m_size;
        layer.visit_layers([this](std::unique_ptr<layer::abc_layer_i> made) {
            m_make(std::move(made));
            ++m_size;
        });
        // Stored only after the visit, when the number of slices is known.
        m_made.emplace(layer.get_hash_int(), record_range_t{first, m_size - first});
    }

    void add(const layer::abc_layerstack_i& stack) {
        const int repetitions = stack.get_repetitions();
        if (repetitions <= 0) return;
        const std::size_t first = m_size;
        for (std::uint64_t j = 0; j < stack.get_size(); ++j) add(stack.get_layer(j));
        const record_range_t pass{first, m_size - first};
        if (pass.count == 0) return;
        // With A of two slices and B of one, the stack A, B, A repeated 3 times makes records 0 to
        // 2, copies {0, 2}, then copies the pass {0, 5} twice: 15 records.
        for (int i = 1; i < repetitions; ++i) repeat(pass);
    }

private:
    void repeat(const record_range_t& range) {
        m_repeat(range.first, range.count);
        m_size += range.count;
    }

    const layer::layer_visitor_t& m_make;
    const record_repeater_t& m_repeat;
    // Must equal the length of the caller's list, counted from its start, or the ranges name the
    // wrong records.
    std::size_t m_size = 0;
    std::unordered_map<std::uint64_t, record_range_t> m_made;
};

}  // namespace

void visit_stack_records(const multilayer_t& multilayer, const layer::layer_visitor_t& make,
                         const record_repeater_t& repeat) {
    const multilayer::abc_multilayer_i& sample = *multilayer.getp();
    stack_flattening_t flattening(make, repeat);
    for (std::uint64_t i = 0; i < sample.get_size(); ++i) flattening.add(*sample.get_layerstack(i).getp());
}

}  // namespace ulvane::scattering::reflectivity
