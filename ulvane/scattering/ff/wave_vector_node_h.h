#pragma once

#include <array>
#include <complex>
#include <functional>

#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::scattering::ff {

// The base of the complex nodes that are functions of the wave vector q = (qx, qy, qz): the
// form factors and the phase factor. They read q from the three variables they were built with,
// never by position in the name-sorted variable list, so that variables whose names do not
// sort as x, y, z still map to the right axes. Visits that replace variables (the worker copies'
// private cells) reach the three as well.
class wave_vector_node_h
    : public core::functor::linear_visits_h<core::functor::abc_functor_h<core::functor_t<std::complex<double>>>> {
public:
    using base_type =
        core::functor::linear_visits_h<core::functor::abc_functor_h<core::functor_t<std::complex<double>>>>;

    void visit_variables(std::function<void(core::variable_t&)> visitor, bool all) override;
    // Whether the node has its wave vector and reads it from these three variables' cells.
    bool reads(const core::variable_t& qx, const core::variable_t& qy, const core::variable_t& qz) const {
        return m_has_wave_vector && m_q[0].same_as(qx) && m_q[1].same_as(qy) && m_q[2].same_as(qz);
    }

protected:
    // The registry's default instance: no wave vector yet (an empty variable list), three unnamed
    // variables of its own in its place until a load gives it one.
    wave_vector_node_h() = default;
    // Throws ulvane_exc unless qx, qy and qz are three distinct variables (value cells).
    wave_vector_node_h(core::variable_t qx, core::variable_t qy, core::variable_t qz);
    wave_vector_node_h(const wave_vector_node_h&) = default;

    // Throws the ulvane_exc of a list of 0 variables unless the node has its wave vector: the
    // evaluations call it before they read q.
    void require_wave_vector() const;
    double qx() const { return m_q[0].value(); }
    double qy() const { return m_q[1].value(); }
    double qz() const { return m_q[2].value(); }
    // The columns of qx, qy, qz in the block (a variable it does not list at its cell's value).
    std::array<const double*, 3> wave_vector_columns(const core::functor::evaluation_block& block);

    // The functor base part with the variable list in the order qx, qy, qz, marked as not built
    // (the next use sorts it again), so that a load can tell the axes apart whatever the names.
    void save_base(core::serialization::output_archive_t& ar) const;
    // The functor base part; the first three variables of its list become qx, qy, qz. An empty
    // list, a default instance's, leaves the node without a wave vector; a list of one or two
    // distinct variables is refused with ulvane_exc.
    void load_base(core::serialization::input_archive_t& ar);

private:
    std::array<core::variable_t, 3> m_q;
    bool m_has_wave_vector = false;
    std::array<core::functor::block_buffer<double>, 3> m_unlisted_columns;
};

}  // namespace ulvane::scattering::ff
