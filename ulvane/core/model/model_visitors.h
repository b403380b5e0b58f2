#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "ulvane/core/model/model_t.h"

// Operations over one model of a stack, run through `visit_models` by the optimisers.
namespace ulvane::core::model {

using model_visitor_t = std::function<void(model_t&)>;

// The next normalised cost of the model's cost function takes a new reference; a model without
// cost function is skipped.
void reset_model_cost(model_t& model);

// Sets `found` when the model's functor runs on the device "gpu"; leaves it alone otherwise and
// for a model without functor.
model_visitor_t detect_gpu_model(bool& found);

// Copies the model's residuals into `buffer` from `offset` on and advances `offset` past them.
// std::out_of_range when they do not fit, before anything is written: over a stack, a buffer of
// count_points() elements and an offset from 0 give every residual in list order.
model_visitor_t append_model_residuals(std::span<double> buffer, std::size_t& offset);

}  // namespace ulvane::core::model
