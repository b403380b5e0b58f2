#pragma once

#include <functional>

#include "ulvane/core/entities/constrained_entity_interface_t.h"
#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"

namespace ulvane::core::functor {

// The parameter, variable and constraint visits of a functor node whose members are handles:
// each member is visited once, and its own visit reaches what lies below it. A visit of a graph
// is then linear in its size; the entity base's rule, which reaches the members' members again
// at every level, grows like the Fibonacci numbers with the depth of a chain of nodes.
//
// Base is the functor base abc_functor_h<F> or a layer above it (an operand holder and kernel).
template <class Base>
class linear_visits_h : public Base {
public:
    using Base::Base;
    using typename Base::entity_interface_type;

    void visit_parameters(std::function<void(parameter_t&)> visitor, bool all) override {
        this->visit_each_member_parameters(visitor, all);
    }

    // The own variable list first, as the functor base visits it.
    void visit_variables(std::function<void(variable_t&)> visitor, bool all) override {
        this->visit_listed_variables(visitor);
        this->visit_each_member_variables(visitor, all);
    }

    // The own constraints until the visitor answers false, then those of each member below.
    void visit_constraints(std::function<bool(constraint_t&)> visitor) override {
        this->visit_own_constraints(visitor);
        this->iterate_children(
            [&](entity_interface_type* member) {
                if (auto* constrained = dynamic_cast<constrained_entity_interface_t*>(member))
                    constrained->visit_constraints(visitor);
            },
            0);
    }
};

}  // namespace ulvane::core::functor
