/*
 * Implements what entities with a name, notes and constraints have in common, and keeps two lists
 * derived from the entities below: distinct constraints and distinct parameters. The constraint
 * list is built on demand by get_constraints and feeds the check and the penalty sum. The
 * parameter list is built only by update_parameter_cache; until then visit_parameters falls back
 * to the base walk. A flag beside each list, not its contents, tells whether it may be used, and
 * on_state_changed clears both flags.
 */
#include "ulvane/core/entities/constrained_entity_i.h"

#include <cstdint>
#include <unordered_map>

#include "ulvane/core/entities/constrained_entity_interface_t.h"
#include "ulvane/core/entities/open_table.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::entities {

namespace {

// A parameter identity already collected; identities are addresses, so 0 marks a vacant slot.
struct seen_parameter {
    std::uint64_t identity = 0;
    bool vacant() const { return identity == 0; }
};
struct identity_of {
    std::uint64_t operator()(const seen_parameter& entry) const { return entry.identity; }
};

}  // namespace

constrained_entity_i::constrained_entity_i()
    : m_name(setting_t::make_from_strings("Name", "", "")), m_notes(setting_t::make_from_strings("Notes", "", "")) {}

// The constraint cache flag is not copied and starts false, so the copy collects its constraints
// afresh on the first request.
constrained_entity_i::constrained_entity_i(const constrained_entity_i& other)
    : entity_i(other),
      m_name(other.m_name),
      m_notes(other.m_notes),
      m_parameters(other.m_parameters),
      m_parameters_valid(other.m_parameters_valid) {}

constrained_entity_i::~constrained_entity_i() = default;

void constrained_entity_i::on_state_changed() {
    entity_i::on_state_changed();
    // Only the flags are cleared. The old vectors stay in place until the next rebuild, so a loop
    // that is walking the parameter list at this moment is not disturbed.
    m_constraint_cache_valid = false;
    m_parameters_valid = false;
}

void constrained_entity_i::visit_parameters(std::function<void(parameter_t&)> visitor, bool all) {
    if (!m_parameters_valid) {
        // Moving the visitor is fine here because this branch returns; the loop below needs it
        // again for each parameter.
        entity_i::visit_parameters(std::move(visitor), all);
        return;
    }
    // The list was collected with `all` false, so the caller's `all` is handed to each parameter
    // to apply.
    for (auto& parameter : m_parameters) parameter.visit_parameters(visitor, all);
}

void constrained_entity_i::visit_settings(std::function<void(setting_t&)> visitor, int depth) {
    entity_i::visit_settings(visitor, depth);
    visitor(m_name);
    visitor(m_notes);
}

void constrained_entity_i::visit_own_constraints(const std::function<bool(constraint_t&)>& visitor) {
    for (auto& [key, constraint] : m_constraints)
        if (!visitor(constraint)) break;
}

void constrained_entity_i::visit_constraints(std::function<bool(constraint_t&)> visitor) {
    visit_own_constraints(visitor);
    // Entities that are not constrained fail the cast and are skipped. A constraint attached to
    // two entities is reported twice; get_constraints removes such repeats.
    iterate_children(
        [&visitor](entity_interface_type* entity) {
            if (auto* constrained = dynamic_cast<constrained_entity_interface_t*>(entity))
                constrained->visit_constraints(visitor);
        },
        -1);
}

std::vector<constraint_t> constrained_entity_i::get_constraints() {
    if (m_constraint_cache_valid) return m_constraint_cache;
    std::unordered_map<std::uint64_t, constraint_t> collected;
    // Constraints are keyed by identity and emplace keeps the first, so a repeat is dropped. The
    // visitor answers true throughout, because false would cut short the own constraints of the
    // entity being visited. The resulting order is that of the hash map and should not be relied
    // on.
    visit_constraints([&collected](constraint_t& constraint) {
        collected.emplace(constraint.get_hash_int(), constraint);
        return true;
    });
    m_constraint_cache.clear();
    m_constraint_cache.reserve(collected.size());
    for (auto& [identity, constraint] : collected) m_constraint_cache.push_back(std::move(constraint));
    m_constraint_cache_valid = true;
    // The caller gets a copy, so evaluating constraints while looping over it is unaffected by a
    // rebuild of the cache.
    return m_constraint_cache;
}

// With no constraints the loop does not run and the answer is true.
bool constrained_entity_i::check_constraints() {
    for (const auto& constraint : get_constraints())
        if (!constraint.getp()->evaluate()) return false;
    return true;
}

// Violations of 0.5 and 2.0 add up to 2.5; without constraints the sum is 0.
double constrained_entity_i::sum_constraint_violations() {
    double sum = 0.0;
    for (const auto& constraint : get_constraints()) sum += constraint.getp()->get_violation();
    return sum;
}

void constrained_entity_i::update_parameter_cache() {
    if (m_parameters_valid) return;
    m_parameters.clear();
    // An open table: a model with many members has as many parameters, and a node-based set
    // made an allocation and a cache miss for each.
    open_table<seen_parameter, identity_of> seen;
    // Keeps the order of first encounter: identities 7, 9, 7 leave the parameters of 7 and 9 in
    // the list.
    const std::function<void(parameter_t&)> collect = [&](parameter_t& parameter) {
        const std::uint64_t identity = parameter.get_hash_int();
        if (seen.find(identity) != seen.npos) return;
        seen.insert({identity});
        m_parameters.push_back(parameter);
    };
    iterate_children([&collect](entity_interface_type* entity) { entity->visit_parameters(collect, false); }, 1);
    // Set last, so a visit that throws halfway leaves the partial list marked unusable.
    m_parameters_valid = true;
}

void constrained_entity_i::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_setting_t(ar, m_name);
    serialization::save_setting_t(ar, m_notes);
    // The count goes first so that load knows how many entries follow. Their order is the map's
    // and carries no meaning, as load inserts by key.
    serialization::save_value(ar, static_cast<std::uint64_t>(m_constraints.size()));
    for (const auto& [key, constraint] : m_constraints) {
        serialization::save_value(ar, key);
        serialization::save_constraint_t(ar, constraint);
    }
}

void constrained_entity_i::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_setting_t(ar, m_name);
    serialization::load_setting_t(ar, m_notes);
    // An entry is at least a key and a pointer id.
    const auto count = serialization::load_count(ar, 8 + 4);
    // Loaded entries replace the present ones instead of being merged with them.
    m_constraints.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto key = serialization::load_value<std::uint64_t>(ar);
        constraint_t constraint;
        serialization::load_constraint_t(ar, constraint);
        // If a key occurs twice in the archive, emplace keeps the first constraint and the map
        // ends up smaller than the count.
        m_constraints.emplace(key, std::move(constraint));
    }
}

}  // namespace ulvane::core::entities
