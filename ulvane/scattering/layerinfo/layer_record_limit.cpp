#include "ulvane/scattering/layerinfo/layer_record_limit.h"

#include <optional>
#include <utility>
#include <variant>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/layer/abc_layerstack_i.h"
#include "ulvane/scattering/multilayer/abc_multilayer_i.h"

namespace ulvane::scattering::reflectivity {

namespace {

// The value of `count`, or none where it reads an empty handle or a setting that holds no int: the
// flattening meets the same part in the same order and reports it.
template <class Count>
auto counted(Count count) -> std::optional<decltype(count())> {
    try {
        return count();
    } catch (const ulvane_exc&) {
        return std::nullopt;
    } catch (const std::bad_variant_access&) {
        return std::nullopt;
    }
}

// The records a layer's visit makes: one copy, or one per slice of a graded material.
std::uint64_t records_of(const layer_t& layer) {
    const int slices = layer.getp()->get_material().getp()->count_slices();
    return slices <= 1 ? 1 : static_cast<std::uint64_t>(slices);
}

struct stack_count_t {
    std::uint64_t per_repetition = 0;
    std::uint64_t repetitions = 0;
};

// A stack that repeats 0 times or fewer makes nothing, whatever its layers.
stack_count_t count_stack(const layerstack_t& stack) {
    const layer::abc_layerstack_i& layers = *stack.getp();
    const int repetitions = layers.get_repetitions();
    if (repetitions <= 0) return {};
    stack_count_t count{0, static_cast<std::uint64_t>(repetitions)};
    for (std::uint64_t j = 0; j < layers.get_size(); ++j) count.per_repetition += records_of(layers.get_layer(j));
    return count;
}

std::string records(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

std::string named(const std::string& part, const std::string& name) {
    return part + (name.empty() ? "" : " ('" + name + "')");
}

std::string past_the_limit(const std::string& part, const std::string& detail) {
    return part + " takes it past the limit of " + std::to_string(max_layer_records) + " layer records (" + detail +
           ")";
}

// The top medium and the substrate are counted first, since a stack is what makes a sample long,
// then the stacks in the flattening's order, until one cannot be counted.
layer_record_count_t count_sample(const multilayer::abc_multilayer_i& sample) {
    layer_record_count_t count;
    std::uint64_t left = max_layer_records;
    for (const auto& [part, layer] : {std::pair{"the top medium of the sample", sample.get_top_layer()},
                                      std::pair{"the substrate of the sample", sample.get_substrate()}}) {
        const std::uint64_t n = counted([&end = layer] { return records_of(end); }).value_or(0);
        if (n > left) return {count.records, past_the_limit(named(part, layer.get_name()), records(n))};
        left -= n;
        count.records += n;
    }
    for (std::uint64_t i = 0; i < sample.get_size(); ++i) {
        const layerstack_t stack = sample.get_layerstack(i);
        const std::optional<stack_count_t> n = counted([&] { return count_stack(stack); });
        if (!n) break;
        if (n->per_repetition > 0 && n->repetitions > left / n->per_repetition) {
            const std::string part = named("stack " + std::to_string(i) + " of the sample", stack.get_name()) +
                                     " repeated " + std::to_string(n->repetitions) + " times";
            return {count.records, past_the_limit(part, records(n->per_repetition) + " a repetition")};
        }
        left -= n->per_repetition * n->repetitions;
        count.records += n->per_repetition * n->repetitions;
    }
    return count;
}

// Appends the counts of a stack: its repetitions, its size and its layers' slices.
void append_stack_counts(const layerstack_t& stack, std::vector<std::int64_t>& counts) {
    const layer::abc_layerstack_i& layers = *stack.getp();
    counts.push_back(layers.get_repetitions());
    counts.push_back(static_cast<std::int64_t>(layers.get_size()));
    for (std::uint64_t j = 0; j < layers.get_size(); ++j)
        counts.push_back(static_cast<std::int64_t>(records_of(layers.get_layer(j))));
}

// Runs `append`, or appends −1 where it reads a part that cannot be counted: false then.
template <class Append>
bool appended(std::vector<std::int64_t>& counts, Append append) {
    if (counted([&] {
            append();
            return true;
        }))
        return true;
    counts.push_back(-1);
    return false;
}

}  // namespace

std::vector<std::int64_t> flattening_counts(const multilayer_t& multilayer) {
    std::vector<std::int64_t> counts;
    if (multilayer.empty()) return counts;
    const multilayer::abc_multilayer_i& sample = *multilayer.getp();
    const auto end_slices = [&counts](layer_t end) {
        return [&counts, end] { counts.push_back(static_cast<std::int64_t>(records_of(end))); };
    };
    if (!appended(counts, end_slices(sample.get_top_layer())) || !appended(counts, end_slices(sample.get_substrate())))
        return counts;
    for (std::uint64_t i = 0; i < sample.get_size(); ++i)
        if (!appended(counts, [&] { append_stack_counts(sample.get_layerstack(i), counts); })) break;
    return counts;
}

layer_record_count_t count_layer_records(const multilayer_t& multilayer) {
    return multilayer.empty() ? layer_record_count_t{} : count_sample(*multilayer.getp());
}

}  // namespace ulvane::scattering::reflectivity
