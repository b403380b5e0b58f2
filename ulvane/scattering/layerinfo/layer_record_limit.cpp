#include "ulvane/scattering/layerinfo/layer_record_limit.h"

#include <exception>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/layer/abc_layerstack_i.h"
#include "ulvane/scattering/multilayer/abc_multilayer_i.h"

namespace ulvane::scattering::reflectivity {

namespace {

// The records a layer's visit makes: one copy, or one per slice of a graded material.
std::uint64_t records_of(const layer_t& layer) {
    const int slices = layer.getp()->get_material().getp()->count_slices();
    return slices <= 1 ? 1 : static_cast<std::uint64_t>(slices);
}

std::string records(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " record" : " records"); }

std::string named(const std::string& part, const std::string& name) {
    return part + (name.empty() ? "" : " ('" + name + "')");
}

std::string past_the_limit(const std::string& part, const std::string& detail) {
    return part + " takes it past the limit of " + std::to_string(max_layer_records) + " layer records (" + detail +
           ")";
}

// The records of the top medium or the substrate, 0 where they cannot be counted.
std::uint64_t end_records(const layer_t& layer) {
    try {
        return records_of(layer);
    } catch (const std::exception&) {
        return 0;
    }
}

// The refusal: the top medium and the substrate are counted first, since a stack is what makes a
// sample long, then the stacks in the flattening's order. Throws at a stack that cannot be counted.
std::string counted_refusal(const multilayer::abc_multilayer_i& sample) {
    std::uint64_t left = max_layer_records;
    for (const auto& [part, layer] : {std::pair{"the top medium of the sample", sample.get_top_layer()},
                                      std::pair{"the substrate of the sample", sample.get_substrate()}}) {
        const std::uint64_t count = end_records(layer);
        if (count > left) return past_the_limit(named(part, layer.get_name()), records(count));
        left -= count;
    }
    for (std::uint64_t i = 0; i < sample.get_size(); ++i) {
        const layerstack_t stack = sample.get_layerstack(i);
        const layer::abc_layerstack_i& layers = *stack.getp();
        const int repetitions = layers.get_repetitions();
        if (repetitions <= 0) continue;
        std::uint64_t per_repetition = 0;
        for (std::uint64_t j = 0; j < layers.get_size(); ++j) per_repetition += records_of(layers.get_layer(j));
        const auto times = static_cast<std::uint64_t>(repetitions);
        if (per_repetition > left / times)
            return past_the_limit(named("stack " + std::to_string(i) + " of the sample", stack.get_name()) +
                                      " repeated " + std::to_string(repetitions) + " times",
                                  records(per_repetition) + " a repetition");
        left -= per_repetition * times;
    }
    return {};
}

}  // namespace

std::string layer_record_refusal(const multilayer_t& multilayer) {
    if (multilayer.empty()) return {};
    try {
        return counted_refusal(*multilayer.getp());
    } catch (const std::exception&) {
        return {};
    }
}

void require_layer_record_limit(const multilayer_t& multilayer) {
    if (std::string refusal = layer_record_refusal(multilayer); !refusal.empty()) throw_ulvane_exc(refusal);
}

}  // namespace ulvane::scattering::reflectivity
