/*
 * Drives a structure-factor node from its kind's tuple of members: one walk over the tuple, with
 * the member's type choosing the rule at compile time, serves copying, visiting, formula text and
 * records. Evaluation hands the members to the kind, which reads the wave vectors and, for
 * discrete peaks, writes the peak variables before it reads the functors that depend on them. That
 * works only while those functors share the node's own peak cells, so construction, copying and
 * loading each end by re-linking them. Table order is also record order, so reordering a kind's
 * members changes its stored format.
 */
#pragma once

// Member definitions of strfac_node_h; included by the .cpp files that instantiate the kinds.
#include <algorithm>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/node_text.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/value_records.h"
#include "ulvane/scattering/strfac/strfac_node_h.h"

namespace ulvane::scattering::strfac {

namespace member_rules {

using real_functor = core::functor_t<double>;
namespace sz = core::serialization;

// Deep, since the copy's functors are re-linked to another peak variable afterwards, and that must
// not reach into the functors of the source.
inline real_functor copied(const real_functor& f) { return real_functor(core::deep_copy, f); }
inline core::parameter_t copied(const core::parameter_t& p) { return core::parameter_t(core::deep_copy, p); }
inline core::setting_t copied(const core::setting_t& s) { return s; }
// The handle still refers to the same value cell, so a node and its copies follow one qx.
inline core::variable_t copied(const core::variable_t& v) { return v; }
// The copy constructor makes the fresh one and re-links the functors to it.
inline peak_variable copied(const peak_variable&) { return {}; }

inline void save(sz::output_archive_t& ar, const real_functor& f) { sz::save_functor_t(ar, f); }
inline void save(sz::output_archive_t& ar, const core::parameter_t& p) { sz::save_parameter_t(ar, p); }
inline void save(sz::output_archive_t& ar, const core::setting_t& s) { sz::save_setting_t(ar, s); }
inline void save(sz::output_archive_t& ar, const peak_variable& v) { sz::save_variable_t(ar, v.variable); }

// There is no overload for a peak variable, because the node's load reads those into temporaries
// instead of into the member.
inline void load(sz::input_archive_t& ar, real_functor& f) { sz::load_functor_t(ar, f); }
inline void load(sz::input_archive_t& ar, core::parameter_t& p) { sz::load_parameter_t(ar, p); }
inline void load(sz::input_archive_t& ar, core::setting_t& s) { sz::load_setting_t(ar, s); }

// Formula text: a setting writes its value (nothing when empty).
inline void write(std::ostream& out, const real_functor& f) {
    write_operand(out, f, core::functor::parameter_name_writer());
}
inline void write(std::ostream& out, const core::parameter_t& p) {
    write_operand(out, p, core::functor::parameter_name_writer());
}
inline void write(std::ostream& out, const core::variable_t& v) { out << v.name(); }
inline void write(std::ostream& out, const peak_variable& v) { write(out, v.variable); }
inline void write(std::ostream& out, const core::setting_t& s) {
    // An empty setting has no object behind getp() to read the value from.
    if (s.empty()) return;
    std::visit(
        [&](const auto& value) {
            // A stream prints a bool as 1 or 0 by default, hence the words. The other branch is
            // compiled for every other alternative of the variant, so each of them needs an output
            // operator.
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
                out << (value ? "true" : "false");
            else
                out << value;
        },
        s.getp()->get_value());
}

// Calls f on every member, in table order.
template <class Tuple, class F>
void for_each_member(Tuple& members, F&& f) {
    // The comma fold runs strictly left to right. Saving and loading depend on this to meet the
    // members in the same order.
    std::apply([&](auto&... member) { (f(member), ...); }, members);
}

// Whether a member (as the type of its reference) is an M.
template <class M, class T>
inline constexpr bool is = std::is_same_v<std::decay_t<T>, M>;
template <class T>
inline constexpr bool is_entity = is<real_functor, T> || is<core::parameter_t, T>;

// One entry per value cell, as in every variable list.
template <class Members>
std::vector<core::variable_t> wave_vectors_of(const Members& members) {
    std::vector<core::variable_t> wave_vectors;
    // Kinds without variable_t members, such as polycrystal, give an empty list. A 2D lattice
    // built with one variable as both qx and qy gives one entry, though both members remain.
    for_each_member(members, [&](const auto& m) {
        if constexpr (is<core::variable_t, decltype(m)>)
            if (std::none_of(wave_vectors.begin(), wave_vectors.end(), [&](const auto& v) { return v.same_as(m); }))
                wave_vectors.push_back(m);
    });
    return wave_vectors;
}

}  // namespace member_rules

// The base is initialized before m_members, so the wave vectors are collected before the tuple is
// moved from.
template <class Kind>
strfac_node_h<Kind>::strfac_node_h(members_type members)
    : linear_visits_h(member_rules::wave_vectors_of(members)), m_members(std::move(members)) {
    // The exchange puts a fresh variable in the member and passes on the caller's one, which is
    // what the functors still refer to and hence what relink has to look for.
    member_rules::for_each_member(m_members, [&](auto& m) {
        if constexpr (member_rules::is<peak_variable, decltype(m)>)
            hide_and_relink(m, std::exchange(m.variable, core::variable_t()));
    });
}

template <class Kind>
strfac_node_h<Kind>::strfac_node_h(const strfac_node_h& other)
    : linear_visits_h(other),
      m_members(
          std::apply([](const auto&... m) { return members_type{member_rules::copied(m)...}; }, other.m_members)) {
    // Walks both tuples in step: the deep-copied functors still read the source's peak cell, so
    // each new peak needs its counterpart in the source as the variable to replace.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (
            [&](auto& m, const auto& from) {
                if constexpr (member_rules::is<peak_variable, decltype(m)>) hide_and_relink(m, from.variable);
            }(std::get<I>(m_members), std::get<I>(other.m_members)),
            ...);
    }
    (std::make_index_sequence<std::tuple_size_v<members_type>>{});
}

template <class Kind>
strfac_node_h<Kind>::~strfac_node_h() = default;

// Hidden first, so that the functors' copies of it are hidden too.
template <class Kind>
void strfac_node_h<Kind>::hide_and_relink(peak_variable& peak, const core::variable_t& from) {
    peak.variable.set_visible(false);
    relink(from, peak.variable);
}

template <class Kind>
void strfac_node_h<Kind>::relink(const core::variable_t& from, const core::variable_t& to) {
    // Goes through all functors for each peak, since one may read several: the amplitude of
    // descrete_lattice2d depends on both Gx and Gy.
    member_rules::for_each_member(m_members, [&](auto& m) {
        if constexpr (member_rules::is<member_rules::real_functor, decltype(m)>)
            if (!m.empty()) m.replace_variable(from, to);
    });
}

// Evaluation may write to the node: for descrete_lattice1d with a = 2 and q = 3, the kind sets the
// peak variable to pi * floor(0.955 + 0.5) = 3.14159, and only then reads amplitude and width.
template <class Kind>
double strfac_node_h<Kind>::evaluate() {
    return std::apply([](const auto&... m) { return Kind::value(m...); }, m_members);
}

template <class Kind>
std::string strfac_node_h<Kind>::get_formula() const {
    std::ostringstream out;
    out << Kind::name << '(';
    const char* separator = "";
    // The text order is the kind's own, not table order: {2, 0, 1} of continuous_lattice_1d writes
    // qx, period, count.
    for (const std::size_t index : Kind::formula_members) {
        out << separator;
        separator = ", ";
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            // The fold stops at the member found; only its side effect is wanted.
            static_cast<void>(((I == index ? (member_rules::write(out, std::get<I>(m_members)), true) : false) || ...));
        }
        (std::make_index_sequence<std::tuple_size_v<members_type>>{});
    }
    out << ')';
    return out.str();
}

template <class Kind>
void strfac_node_h<Kind>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    member_rules::for_each_member(m_members, [&](auto& m) {
        if constexpr (member_rules::is_entity<decltype(m)>) m.visit_entities(visitor, depth);
    });
}

template <class Kind>
void strfac_node_h<Kind>::visit_settings(std::function<void(core::setting_t&)> visitor, int depth) {
    base_type::visit_settings(visitor, depth);
    member_rules::for_each_member(m_members, [&](auto& m) {
        if constexpr (member_rules::is<core::setting_t, decltype(m)>) visitor(m);
    });
}

template <class Kind>
void strfac_node_h<Kind>::visit_variables(std::function<void(core::variable_t&)> visitor, bool all) {
    this->visit_listed_variables(visitor);
    // The list and the member hold separate handles to one cell. A visitor that replaces variables
    // must get both, or evaluation would go on reading the old one; a visitor may thus meet the
    // same variable more than once.
    member_rules::for_each_member(m_members, [&](auto& m) {
        if constexpr (member_rules::is<core::variable_t, decltype(m)>) visitor(m);
    });
    iterate_children([&](entity_interface_type* member) { member->visit_variables(visitor, all); }, 0);
}

template <class Kind>
void strfac_node_h<Kind>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    core::serialization::save_base_part<base_type>(ar, *this);
    // Wave vectors are held back to a second pass, which keeps the leading part of the record laid
    // out as in version 0. A descrete_lattice1d record runs: base part, peak, amplitude, width,
    // period, count, qx.
    member_rules::for_each_member(m_members, [&](const auto& m) {
        if constexpr (!member_rules::is<core::variable_t, decltype(m)>) member_rules::save(ar, m);
    });
    member_rules::for_each_member(m_members, [&](const auto& m) {
        if constexpr (member_rules::is<core::variable_t, decltype(m)>) core::serialization::save_variable_t(ar, m);
    });
}

// The stored peak variables are read into temporaries, which the functors read next share; the
// functors are then re-linked to the node's own.
template <class Kind>
void strfac_node_h<Kind>::load(core::serialization::input_archive_t& ar, std::uint32_t version) {
    core::serialization::load_base_part<base_type>(ar, *this);
    std::vector<core::variable_t> stored_peaks;
    member_rules::for_each_member(m_members, [&](auto& m) {
        if constexpr (member_rules::is<peak_variable, decltype(m)>)
            core::serialization::load_variable_t(ar, stored_peaks.emplace_back());
        else if constexpr (!member_rules::is<core::variable_t, decltype(m)>)
            member_rules::load(ar, m);
    });
    if (version == 0)
        take_wave_vectors_from_list(stored_peaks);
    else
        member_rules::for_each_member(m_members, [&](auto& m) {
            if constexpr (member_rules::is<core::variable_t, decltype(m)>) core::serialization::load_variable_t(ar, m);
        });
    // Peaks are matched by position, as both passes follow table order. This waits until all
    // functors are loaded, because relink changes every one of them; the node keeps its own peak
    // cells and the stored ones are dropped.
    std::size_t next = 0;
    member_rules::for_each_member(m_members, [&](auto& m) {
        if constexpr (member_rules::is<peak_variable, decltype(m)>) hide_and_relink(m, stored_peaks[next++]);
    });
}

template <class Kind>
void strfac_node_h<Kind>::take_wave_vectors_from_list(const std::vector<core::variable_t>& internal) {
    std::vector<core::variable_t> candidates;
    // Peak variables are recognized by their cell, not by name: a list of Gx and qx with Gx among
    // the stored peaks leaves qx as candidate 0.
    for (const core::variable_t& listed : this->variable_list())
        if (std::none_of(internal.begin(), internal.end(), [&](const auto& v) { return v.same_as(listed); }))
            candidates.push_back(listed);
    std::size_t next = 0;
    member_rules::for_each_member(m_members, [&](auto& m) {
        if constexpr (member_rules::is<core::variable_t, decltype(m)>) {
            // Checked per member, so a kind without wave vectors accepts an empty list, while a 2D
            // lattice with a single candidate throws at qy. Surplus candidates are ignored.
            if (next == candidates.size())
                throw_ulvane_exc("structure factor record of class version 0: " +
                                 std::to_string(member_rules::wave_vectors_of(m_members).size()) +
                                 " wave-vector components expected in its variable list, found " +
                                 std::to_string(candidates.size()));
            m = candidates[next++];
        }
    });
}

}  // namespace ulvane::scattering::strfac
