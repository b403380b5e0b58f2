/*
 * Provides operations on a single model, two of them as visitors that report through captured
 * references because a visitor returns nothing. The flag or offset behind such a visitor must
 * therefore outlive it, and the caller sets its starting value.
 */
#include "ulvane/core/model/model_visitors.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/cost_t.h"

namespace ulvane::core::model {

void reset_model_cost(model_t& model) {
    cost_t& cost = model.get_cost_function();
    if (!cost.empty()) cost.reset();
}

model_visitor_t detect_gpu_model(bool& found) {
    return [&found](model_t& model) {
        const functor_t<double>& functor = model.get_functor();
        // The flag is raised but never lowered, so over a stack that starts from false it tells
        // whether at least one model matched.
        if (!functor.empty() && functor.getp()->get_device() == "gpu") found = true;
    };
}

model_visitor_t append_model_residuals(std::span<double> buffer, std::size_t& offset) {
    return [buffer, &offset](model_t& model) {
        const array_t<double>& residuals = model.get_residuals();
        // Testing the offset first keeps the unsigned subtraction from wrapping. With a buffer of
        // 10 and an offset of 8, 3 residuals exceed the remaining 2 and throw.
        if (offset > buffer.size() || residuals.size() > buffer.size() - offset)
            throw std::out_of_range("append_model_residuals: " + std::to_string(residuals.size()) +
                                    " residuals at offset " + std::to_string(offset) + " exceed a buffer of " +
                                    std::to_string(buffer.size()));
        std::copy(residuals.begin(), residuals.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
        offset += residuals.size();
    };
}

}  // namespace ulvane::core::model
