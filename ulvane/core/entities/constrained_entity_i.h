#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"

namespace ulvane::core::entities {

// Base of the implementations of functors, data, models, optimizers and the scattering objects:
// the "Name" and "Notes" settings, the attached constraints with their cached list, and the cached
// list of the entity's distinct parameters. Both lists are invalidated by the entity's own 100,
// after its Python hook has run.
class constrained_entity_i : public entity_i<parameter_t, variable_t, setting_t> {
public:
    // "Name" and "Notes": empty string settings, not read-only.
    constrained_entity_i();
    // Shares "Name" and "Notes" with the source and keeps its parameter list; no constraints.
    constrained_entity_i(const constrained_entity_i& other);
    constrained_entity_i& operator=(const constrained_entity_i&) = delete;
    ~constrained_entity_i() override;

    // Counts invalid, the Python hook, then both lists invalid (they stay when the hook fails).
    void on_state_changed() override;
    // The cached parameters while the list is valid, otherwise the members' parameters.
    void visit_parameters(std::function<void(parameter_t&)> visitor, bool all) override;
    // The members' settings (by depth), then "Name", then "Notes".
    void visit_settings(std::function<void(setting_t&)> visitor, int depth) override;
    // "Name", "Notes", the u64 number of constraints, then each key (u64) and constraint record.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
    // The own constraints in map order until the visitor answers false; then, regardless, the
    // constraints of every constrained entity below.
    virtual void visit_constraints(std::function<bool(constraint_t&)> visitor);

    // Every constraint reached, once per identity (cached).
    std::vector<constraint_t> get_constraints();
    // True when every constraint holds (stops at the first that fails).
    bool check_constraints();
    // The sum of the constraints' violations: the optimizers' penalty.
    double sum_constraint_violations();
    // Fills the parameter list from the members (once per identity) unless it is valid. A node
    // whose own visit never reads the list (linear_visits_h) may keep none.
    virtual void update_parameter_cache();

    setting_t& name_setting() { return m_name; }
    setting_t& notes_setting() { return m_notes; }

protected:
    // Constraints are attached under 64-bit keys that save and load keep.
    std::unordered_map<std::uint64_t, constraint_t>& constraint_map() { return m_constraints; }
    // The first part of `visit_constraints`: the own constraints in map order until the visitor
    // answers false. Entities that reach the constraints below them in their own way call it first.
    void visit_own_constraints(const std::function<bool(constraint_t&)>& visitor);

private:
    setting_t m_name;
    setting_t m_notes;
    std::unordered_map<std::uint64_t, constraint_t> m_constraints;
    std::vector<constraint_t> m_constraint_cache;
    bool m_constraint_cache_valid = false;
    std::vector<parameter_t> m_parameters;
    bool m_parameters_valid = false;
};

}  // namespace ulvane::core::entities
