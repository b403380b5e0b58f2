/*
 * Computes the polarised reflection and transmission of a magnetic layer stack, with spin matrices
 * in place of scalar coefficients. setup_polarised_layers fills the records from the field,
 * polariser and layer inputs, and compute_reflection_matrices calls it again only when they are
 * dirty or a value read has changed. That method then climbs from the substrate, leaving an
 * interface and a layer reflection in each upper record. propagate_amplitudes goes back down, one
 * record per call, starting from the identity put in the top record, so the climb must come before
 * the descent.
 */
#include "ulvane/scattering/reftrans/abc_polreftrans_h.h"

#include <complex>
#include <utility>
#include <variant>

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/reflectivity/pnr_reflection_matrix.h"

namespace ulvane::scattering::reftrans {

namespace {

using reflectivity::magnetic_layerinfo_t;
using reflectivity::spin_matrix_t;

// The roughness matrix of the interface between q (above) and s (below), σ that of s: the
// Névot-Croce factor of each spin state along q's polarisation axis, or along s's where q has none
// (q not magnetic, or magnetized across the axis), both records' states taken along it, so that a
// collinear sample splits into its two scalar problems.
spin_matrix_t roughness_matrix(const magnetic_layerinfo_t& q, const magnetic_layerinfo_t& s) {
    // A smooth interface returns the identity at once, so c drops out of the recursion as a factor
    // of 1.
    const double sigma2 = s.m_sigma * s.m_sigma;
    if (sigma2 == 0.0) return reflectivity::spin_identity();
    const bool q_has_axis = reflectivity::dot(q.m_polarisation_axis, q.m_polarisation_axis) > 0.0;
    return reflectivity::spin_roughness(q, q.m_polarisation_axis, s, s.m_polarisation_axis,
                                        q_has_axis ? q.m_polarisation_axis : s.m_polarisation_axis, sigma2);
}

}  // namespace

template <class F, class R>
abc_polreftrans_h<F, R>::abc_polreftrans_h(core::functor_t<double> k, multilayer_t multilayer,
                                           core::setting_t layer_index, core::vector_t field,
                                           core::parameter_t polariser, core::parameter_t analyser, source_t source)
    : base_type(std::move(multilayer), std::move(source)),
      m_k(std::move(k)),
      m_layer_index(std::move(layer_index)),
      m_field(std::move(field)),
      m_polariser(std::move(polariser)),
      m_analyser(std::move(analyser)) {}

template <class F, class R>
abc_polreftrans_h<F, R>::abc_polreftrans_h(const abc_polreftrans_h& other) : base_type(other) {
    core::copy_members(*this, other);
    // The records are rebuilt last, once the copy has its members; load keeps the same order.
    this->rebuild_layerinfo();
}

template <class F, class R>
abc_polreftrans_h<F, R>::~abc_polreftrans_h() = default;

template <class F, class R>
void abc_polreftrans_h<F, R>::visit_inputs(const std::function<void(entity_interface_type*)>& visitor, int depth) {
    m_k.visit_entities(visitor, depth);
    this->m_multilayer.visit_entities(visitor, depth);
    for (core::parameter_t* p : {&m_field.x, &m_field.y, &m_field.z, &m_polariser, &m_analyser})
        p->visit_entities(visitor, depth);
    this->m_source.visit_entities(visitor, depth);
}

template <class F, class R>
void abc_polreftrans_h<F, R>::iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) {
    visit_inputs(visitor, depth);
    core::visit_handles(this->m_layers, visitor, depth);
}

template <class F, class R>
void abc_polreftrans_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    this->rebuild_layerinfo();
}

// Returns the unit field direction and also sets the two axes and the polariser norm. A field (0,
// 0, 2) with a polariser of −0.5 gives the direction (0, 0, 1), the polariser axis (0, 0, −0.5)
// and the norm 0.5, so the norm loses the sign. The field must be non-zero, because its length is
// a divisor.
template <class F, class R>
reflectivity::spin_vector_t abc_polreftrans_h<F, R>::read_polarisation() {
    const reflectivity::spin_vector_t h =
        reflectivity::nonzero_field(m_field, "pnr_specrefl: external magnetic field must be non-zero");
    const reflectivity::spin_vector_t direction = reflectivity::scaled(h, 1.0 / reflectivity::length(h));
    m_polariser_axis = reflectivity::scaled(direction, polariser());
    m_analyser_axis = reflectivity::scaled(direction, analyser());
    m_polariser_norm = reflectivity::length(m_polariser_axis);
    return direction;
}

template <class F, class R>
void abc_polreftrans_h<F, R>::record_inputs(const std::function<void(core::parameter_t&)>& add) {
    base_type::record_inputs(add);
    // setup_polarised_layers reads these besides the layers and the source; m_k is not added, as
    // the set-up does not use it.
    for (core::parameter_t* p : {&m_field.x, &m_field.y, &m_field.z, &m_polariser, &m_analyser})
        p->visit_parameters(add, true);
}

template <class F, class R>
double abc_polreftrans_h<F, R>::wave_number() const {
    return reflectivity::floored_magnitude(core::operand_value(m_k));
}

template <class F, class R>
std::size_t abc_polreftrans_h<F, R>::checked_layer_index() {
    // std::get throws std::bad_variant_access if the setting holds anything but an int.
    return this->checked_record_index(std::get<int>(m_layer_index.getp()->get_value()));
}

template <class F, class R>
double abc_polreftrans_h<F, R>::polariser() const {
    return core::operand_value(m_polariser);
}

template <class F, class R>
double abc_polreftrans_h<F, R>::analyser() const {
    return core::operand_value(m_analyser);
}

template <class F, class R>
void abc_polreftrans_h<F, R>::setup_polarised_layers() {
    // Reflection-matrix records only: the wave-number node, with records of another kind, never calls it.
    if constexpr (std::same_as<R, magnetic_layerinfo_t>) {
        // Comes first because it sets the axis and norm used below. A polariser of 0 leaves an
        // axis without direction, so the field direction, of length 1, is used instead.
        const reflectivity::spin_vector_t direction = read_polarisation();
        const bool polarised = m_polariser_norm > 0.0;
        const reflectivity::spin_vector_t& axis = polarised ? m_polariser_axis : direction;
        const double axis_length = polarised ? m_polariser_norm : 1.0;
        const int sign = reflectivity::spin_sign(polariser());
        for (std::size_t i = 0; i < this->m_layers.size(); ++i) {
            magnetic_layerinfo_t& record = this->m_layers[i];
            reflectivity::take_layer_inputs(record, i, this->m_source);
            record.m_polariser_sign = sign;
            record.m_field = {};
            record.m_zeeman = false;
            record.update_magnetization(axis, axis_length);
        }
        this->m_dirty = false;
    }
}

template <class F, class R>
void abc_polreftrans_h<F, R>::compute_reflection_matrices(double x) {
    // Reflection-matrix records only: the wave-number node, with records of another kind, never calls it.
    if constexpr (std::same_as<R, magnetic_layerinfo_t>) {
        this->require_records();
        // The magnetic SLDs are read by the set-up alone; a variable they read may have changed
        // since, which raises no event.
        core::functor::member_variables& read = this->record_variables();
        if (this->m_dirty || read.values_changed()) setup_polarised_layers();
        std::vector<magnetic_layerinfo_t>& layers = this->m_layers;
        magnetic_layerinfo_t& top = layers.front();
        // The top goes first, since its record is passed to the other updates. The substrate
        // follows here because the loop updates only the upper record of each pair.
        top.update_wave_vectors(x, top);
        layers.back().update_wave_vectors(x, top);
        const spin_matrix_t identity = reflectivity::spin_identity();
        // The test precedes the decrement: three records give s = 2, then 1, and no step at 0.
        // Going upwards, the lower record's layer reflection is final when it is read.
        for (std::size_t s = layers.size(); s-- > 1;) {
            const std::size_t q = s - 1;
            if (q > 0) layers[q].update_wave_vectors(x, top);
            magnetic_layerinfo_t &upper = layers[q], &lower = layers[s];
            const spin_matrix_t c = roughness_matrix(upper, lower);
            // The factors are matrices that need not commute, so their order matters. Read as
            // numbers, a/b is (r + X)/(1 + r X) with r = c(1 − j)/(1 + j) and X the lower layer
            // reflection: j = 0.5, c = 1, X = 0 give a = 0.5, b = 1.5 and the result 1/3.
            const spin_matrix_t j = upper.m_inverse_wave * lower.m_wave;
            const spin_matrix_t a = (identity - j) * c + (identity + j) * lower.m_layer_reflection;
            const spin_matrix_t b = (identity + j) + (identity - j) * c * lower.m_layer_reflection;
            upper.m_interface_reflection = a * b.inverse();
            // The phase stands on both sides, once for the way down through the layer and once for
            // the way back.
            upper.m_layer_reflection = upper.m_phase * upper.m_interface_reflection * upper.m_phase;
        }
        top.m_transmitted = identity;
        top.m_reflected = top.m_layer_reflection;
        // Comes last, so that a call cut short by an exception does not mark the current values as
        // used.
        read.remember_values();
    }
}

// Needs j ≥ 1 and record j − 1 already done, so calls go j = 1, 2, 3 and so on. It equates the sum
// of down-going and up-going amplitudes on both sides of the interface and solves for the
// transmitted one: an interface reflection of 1/3, a phase of 1, an incoming 1 and no layer
// reflection give 4/3.
template <class F, class R>
void abc_polreftrans_h<F, R>::propagate_amplitudes(std::size_t j) {
    // Reflection-matrix records only: the wave-number node, with records of another kind, never calls it.
    if constexpr (std::same_as<R, magnetic_layerinfo_t>) {
        const spin_matrix_t identity = reflectivity::spin_identity();
        const magnetic_layerinfo_t& above = this->m_layers[j - 1];
        magnetic_layerinfo_t& layer = this->m_layers[j];
        layer.m_transmitted = (identity + layer.m_layer_reflection).inverse() *
                              (identity + above.m_interface_reflection) * above.m_phase * above.m_transmitted;
        layer.m_reflected = layer.m_layer_reflection * layer.m_transmitted;
    }
}

}  // namespace ulvane::scattering::reftrans

// The base for each record kind, with its visits and record.
#define ULVANE_POLREFTRANS_BASE(R)                                                                                \
    template class ulvane::scattering::reftrans::abc_polreftrans_h<ulvane::core::functor_t<std::complex<double>>, \
                                                                   ulvane::scattering::reflectivity::R>;          \
    template class ulvane::core::member_handler_h<                                                                \
        ulvane::scattering::reftrans::abc_polreftrans_h<ulvane::core::functor_t<std::complex<double>>,            \
                                                        ulvane::scattering::reflectivity::R>,                     \
        ulvane::scattering::reflectivity::abc_layered_functor_h<ulvane::core::functor_t<std::complex<double>>,    \
                                                                ulvane::scattering::reflectivity::R>,             \
        ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>;
// Explicit instantiation compiles every member for both record kinds, which is why the
// reflection-matrix methods guard their bodies with if constexpr. A further record kind needs its
// own line here, beside the member definitions.
ULVANE_POLREFTRANS_BASE(magnetic_layerinfo_t)
ULVANE_POLREFTRANS_BASE(magnetic_wvinfo_t)
#undef ULVANE_POLREFTRANS_BASE
