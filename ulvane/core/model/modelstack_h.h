#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "ulvane/core/entities/handle_list_h.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/model/abc_modelstack_i.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"

namespace ulvane::core::model {

// The models fitted together, in list order. The stack adds their costs and point counts, runs
// operations over all of them, re-emits 100 and 101 of its models and emits 100 after every
// change of the list. The models are shared with their other holders.
template <class S>
class modelstack_h : public entities::handle_list_h<abc_modelstack_i, modelstack_h<S>, model_t> {
    using edits = entities::handle_list_h<abc_modelstack_i, modelstack_h<S>, model_t>;

public:
    using entity_interface_type = abc_modelstack_i::entity_interface_type;

    // The registry's default instance: no models.
    modelstack_h() = default;
    // Refuses a model without implementation; the handle subscribes the stack to the models.
    explicit modelstack_h(std::vector<model_t> models);
    // The same models as the source, without subscriptions.
    modelstack_h(const modelstack_h& other);
    modelstack_h& operator=(const modelstack_h&) = delete;
    ~modelstack_h() override;

    modelstack_h* clone() const override;

    // The sum of the models' costs: with `per_dof` each divided by its own degrees of freedom.
    double evaluate_cost(bool per_dof, bool scaled) override;
    std::size_t count_points() const override;
    model_t get_model(std::size_t index) const override;
    // std::bad_function_call for an empty visitor unless the stack is empty.
    void visit_models(std::function<void(model_t&)> visitor) override;
    void cancel() override;
    void clear_cancel() override;
    void store_results() override;

private:
    std::vector<model_t> m_models;

public:
    // The models, shared by a copy, visited in order (depth as for every entity) and written after
    // the abc_modelstack_i part as a counted list of model_t records.
    using self = modelstack_h;
    using members = core::member_list<core::member<&self::m_models, core::copy_rule::share>>;
    // The edits (add, replace, remove, clear): a model without implementation is refused, an
    // index not below the size is std::out_of_range "invalid vector subscript", and clear keeps
    // the subscriptions, so a former model that lives on elsewhere still reaches the stack.
    static constexpr auto edited_list = &self::m_models;
    static constexpr const char* empty_entry_message = "modelstack: empty model is not allowed";
    static constexpr bool clear_releases = false;
    [[noreturn]] static void index_error();
};

}  // namespace ulvane::core::model

extern template class ulvane::core::member_handler_h<ulvane::core::model::modelstack_h<ulvane::core::modelstack_t>,
                                                     ulvane::core::model::abc_modelstack_i>;
extern template class ulvane::core::model::modelstack_h<ulvane::core::modelstack_t>;
