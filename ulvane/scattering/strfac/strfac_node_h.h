#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::scattering::strfac {

// A variable of a node's own that its member functors read: the nearest reciprocal-lattice point,
// which the node writes before it evaluates them. Each object has a cell of its own, hidden from
// every variable list, so that neither copies nor callers share it.
struct peak_variable {
    core::variable_t variable;
};

// The real functor node of a structure factor, over a member table `Kind::members` (a std::tuple
// of handles, in field and record order). Each member type has one rule for copying, visiting
// and saving:
//   functor_t<double>  deep-copied; an entity child; its handle record;
//   parameter_t        the parameter copy rule; an entity child; its handle record;
//   setting_t          shared; one of the node's own settings; its handle record;
//   variable_t         a wave-vector component, shared; visited with the node's variables, so
//                      that a replaced or detached variable is still the one read; its variable
//                      record, after every other member (from class version 1 on);
//   peak_variable      fresh and hidden in every copy, the member functors re-linked to it; its
//                      variable record, whose cell the loaded functors share until the load
//                      re-links them.
// The kind gives the rest (the version its records carry is in the class-version table):
//   `name`, `formula_members`  the formula text name(m_i, m_j, ...) of the members listed:
//                    functors write their formula, parameters and variables their names,
//                    settings their values;
//   `value(members...)`, the structure factor at the members' current values.
template <class Kind>
class strfac_node_h final
    : public core::functor::linear_visits_h<core::functor::abc_functor_h<core::functor_t<double>>> {
public:
    using base_type = core::functor::abc_functor_h<core::functor_t<double>>;
    using members_type = typename Kind::members;

    // The registry's default instance: empty handles, default variables.
    strfac_node_h() = default;
    // Takes the members; each peak variable holds the variable that the member functors were
    // built on, from which they are re-linked to the node's own. The wave-vector members start
    // the variable list.
    explicit strfac_node_h(members_type members);
    strfac_node_h(const strfac_node_h& other);
    strfac_node_h& operator=(const strfac_node_h&) = delete;
    ~strfac_node_h() override;

    strfac_node_h* clone() const override { return new strfac_node_h(*this); }
    double evaluate() override;
    std::string get_formula() const override;
    // The functor and parameter members in table order.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The base's settings, then the own settings in table order.
    void visit_settings(std::function<void(core::setting_t&)> visitor, int depth) override;
    // The own list, the wave-vector members, then the children.
    void visit_variables(std::function<void(core::variable_t&)> visitor, bool all) override;
    // The functor base part, then each member's record. A version 0 record has no wave-vector
    // members: they are entries 0 (and 1) of the loaded variable list, internal variables skipped.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

    const members_type& members() const { return m_members; }

private:
    // In every member functor, the variable of `from`'s cell becomes `to`.
    void relink(const core::variable_t& from, const core::variable_t& to);
    void hide_and_relink(peak_variable& peak, const core::variable_t& from);
    void take_wave_vectors_from_list(const std::vector<core::variable_t>& internal);

    members_type m_members;
};

}  // namespace ulvane::scattering::strfac
