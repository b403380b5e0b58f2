#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/functor/member_variables.h"
#include "ulvane/core/functor/shared_members.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/potential/position_block.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::potential {

// The scattering potential of identical particles at a list of positions:
// 16π · SLD(source) · F(q) · Σ_r exp(−i q·r), F the shape's form factor over the wave-vector
// variables qx, qy, qz, built once by the constructor, SLD the material's complex scattering
// length density.
//
// The variable list is the form factor's; the three wave-vector fields are not children, but the
// variable visit presents them too, so that replacing or detaching a variable (as every worker
// copy of a parallel evaluation does) moves them with the form factor's.
template <class F>
class potentialh_h final
    : public core::member_handler_h<potentialh_h<F>, core::functor::linear_visits_h<core::functor::abc_functor_h<F>>,
                                    core::functor::abc_functor_h<F>> {
public:
    using base_type =
        core::member_handler_h<potentialh_h<F>, core::functor::linear_visits_h<core::functor::abc_functor_h<F>>,
                               core::functor::abc_functor_h<F>>;
    using typename base_type::entity_interface_type;

    // The registry's default instance: default variables, empty handles, no positions.
    potentialh_h();
    // ulvane_exc "form factor has no variable with name <name>" for the first of qx, qy, qz that
    // the shape's form factor lacks (matched by value cell), or for qx when it is empty.
    potentialh_h(core::variable_t qx, core::variable_t qy, core::variable_t qz, shape_t shape, material_t material,
                 source_t source, position_list_t positions);
    // Deep copies of the shape, the form factor (not rebuilt from the copied shape) and the
    // material; the source and the block of positions shared. A copy takes a source of its own
    // once a replacing visit would give one of the source's variables another cell (a worker's
    // copy, an integrand's), so that the replacement never reaches the source of the original; and
    // a block of its own before a parameter replacement reaches the positions of one of them.
    potentialh_h(const potentialh_h& other);
    potentialh_h& operator=(const potentialh_h&) = delete;
    ~potentialh_h() override;

    potentialh_h* clone() const override;
    std::complex<double> evaluate() override;
    // Where the form factor is a closed-form solid times the phase of its position and the material
    // reads no variable that the block lists: the parameters and the SLD read once, then every point
    // in one pass (placed_particle.h). Otherwise the form factor's block, the positions read once,
    // the phase sum as vectors; the SLD read once for each run of points over which the variables
    // the material reads keep their values (once for the block where it reads none that the block
    // lists).
    void evaluate_block(const core::functor::evaluation_block& block, std::complex<double>* out) override;
    // As the base; a visit of all variables may also have replaced those the material reads, and
    // makes a copy's shared source its own first where it would replace one of the source's.
    void visit_variables(std::function<void(core::variable_t&)> visitor, bool all) override;
    // As the functor base; the material may now read other variables.
    void on_state_changed() override;
    // The children, the block of positions standing for its coordinates: the node hears them
    // through the block.
    void iterate_dependencies(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // As the base; a replacing visit first gives a node whose block its copies share one of its own.
    void visit_parameters(std::function<void(core::parameter_t&)> visitor, bool all) override;
    // None kept: the node's own parameter visit goes through its members, and a list of every
    // coordinate would cost each worker copy as much as the positions.
    void update_parameter_cache() override {}

    // The block of positions, which the copies share.
    const position_list_t& positions() const { return m_positions; }

private:
    struct closed_form_graph;

    // The closed-form pass straight from the coordinates, where evaluate_block would take it.
    bool evaluate_in_place(const core::functor::coordinate_columns& coordinates, std::size_t first, std::size_t count,
                           std::complex<double>* out) override;
    void evaluate_graph(const core::functor::evaluation_block& block, std::complex<double>* out);
    void require_variable(const core::variable_t& variable) const;
    // The positions' current values, x, y, z of each (positions().size() of them).
    const double* position_values();
    core::functor::member_variables& material_variables();
    // The form factor's closed-form solid and phase, found again when the form factor's node is
    // another; nullptr where it is some other graph or they read other wave-vector cells than qx,
    // qy, qz, or the material reads one of the `count` variables.
    const closed_form_graph* closed_form(const core::variable_t* listed, std::size_t count);
    // The points of the wave vector q (component axis of point k at q[axis][k * stride[axis]]).
    void evaluate_closed_form(const closed_form_graph& graph, const double* const (&q)[3],
                              const std::size_t (&stride)[3], std::size_t n, std::complex<double>* out);

    core::variable_t m_qx;
    core::variable_t m_qy;
    core::variable_t m_qz;
    shape_t m_shape;
    F m_form_factor;
    material_t m_material;
    source_t m_source;
    position_list_t m_positions;
    core::functor::shared_members<potentialh_h> m_shared;
    core::functor::member_variables m_material_variables;
    core::functor::block_buffer<std::complex<double>> m_form_factor_values;
    core::functor::block_buffer<std::complex<double>> m_slds;
    core::functor::block_buffer<std::complex<double>> m_phase_sums;
    std::array<core::functor::block_buffer<double>, 3> m_unlisted_columns;
    std::array<core::functor::block_buffer<double>, 3> m_sines;
    std::array<core::functor::block_buffer<double>, 3> m_cosines;
    // The closed-form pass's: what it found, the values of unlisted wave-vector variables, the
    // columns and values of a solid computed apart; the positions' values where their parameters
    // are read.
    std::unique_ptr<closed_form_graph> m_closed_form;
    std::array<double, 3> m_q_values{};
    std::array<core::functor::block_buffer<double>, 3> m_q_columns;
    core::functor::block_buffer<double> m_solid_values;
    std::vector<double> m_position_values;

public:
    // Recorded in list order after the functor base part; visited in list order (the variables are
    // no children): the shape, the material, the form factor, the source, then x, y, z of each
    // position.
    using self = potentialh_h;
    using members = core::member_list<core::member<&self::m_qx>, core::member<&self::m_qy>, core::member<&self::m_qz>,
                                      core::member<&self::m_shape>, core::member<&self::m_material>,
                                      core::member<&self::m_form_factor>, core::shared_member<&self::m_source>,
                                      core::shared_member<&self::m_positions>>;
};

// The sum over `count` positions r (x, y, z of each in turn) of exp(−i q·r).
std::complex<double> phase_sum(const double* r, std::size_t count, double qx, double qy, double qz);

}  // namespace ulvane::scattering::potential

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::potential::potentialh_h<ulvane::core::functor_t<std::complex<double>>>,
    ulvane::core::functor::linear_visits_h<
        ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>,
    ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>;
extern template class ulvane::scattering::potential::potentialh_h<ulvane::core::functor_t<std::complex<double>>>;
