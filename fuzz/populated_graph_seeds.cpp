// Populated graphs for the archive seeds, built with the tests' own builders: the object graph
// of the archive tests, samples, reflectivity and amplitude calculators, shapes, materials over a
// database, integrals, models, stacks and optimisers. Where a test builds its calculator over a
// test-only node, the seed takes a registered node in its place.
#include <memory>
#include <vector>

#include "core/integration/convol_fixture.h"
#include "core/integration/filon_fixture.h"
#include "core/integration/wint_fixture.h"
#include "fuzz/archive_seeds.h"
#include "scattering/reflectivity/magnetic_reflectometry.h"
#include "support/fit_models.h"
#include "ulvane/core/data/datastack_h.h"
#include "ulvane/core/derivative/numderivh_h.h"
#include "ulvane/core/model/modelstack_h.h"
#include "ulvane/core/model/scaling_cost_h.h"
#include "ulvane/core/optimizer/de_optimizer_h.h"
#include "ulvane/core/optimizer/lm_optimizer_h.h"
#include "ulvane/core/optimizer/sa_optimizer_h.h"
#include "ulvane/scattering/profile/profile_sld0_h.h"
#include "ulvane/scattering/reflectivity/pnr_maranville_h.h"
#include "ulvane/scattering/reflectivity/pnr_specrefl_h.h"
#include "ulvane/scattering/reflectivity/specrefl_dynamic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_kinematic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_matrix_lr_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_depth_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_layer_amplitude_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_wavevec_h.h"
#include "ulvane/scattering/reftrans/reftrans_refl_h.h"
#include "ulvane/scattering/reftrans/reftrans_scatvec_h.h"
#include "ulvane/scattering/reftrans/reftrans_trans_h.h"
#include "ulvane/scattering/reftrans/reftrans_wf_h.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/shape/pyramid_shape_h.h"
#include "ulvane/scattering/shape/shape3d_shape_h.h"

namespace archive_seeds {

namespace {

namespace rf = ulvane::scattering::reflectivity;
namespace rt = ulvane::scattering::reftrans;
using integral_fixture::wrap;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using cf_t = ulvane::core::functor_t<std::complex<double>>;

// The seeds, each added under its name.
struct seeds_t {
    std::vector<seed_t> list;

    template <class T>
    void add(std::string name, const T& value) {
        list.push_back(seed(std::move(name), value));
    }
};

setting_t int_setting(const char* name, int value) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>(name, value, ""));
}

// Every handle of the archive tests' graph alone, and the graph as one archive.
void add_object_graph(seeds_t& out) {
    const object_graph::graph_t g = object_graph::make_graph();
    out.add("graph_conditional_parameter", g.chosen);
    out.add("graph_constraint", g.thinner);
    out.add("graph_real_expression", g.scaled);
    out.add("graph_complex_expression", g.shifted);
    out.add("graph_bool_expression", g.below);
    out.add("graph_material", g.material);
    out.add("graph_unit_cell", g.cell);
    out.add("graph_box", g.box);
    out.add("graph_box_form_factor", g.box_ff);
    out.add("graph_lattice", g.lattice);
    out.add("graph_whole", g);
}

// A nickel-titanium bilayer repeated eight times on rough silicon, as the reflectivity tests
// build their samples, and the calculators and amplitudes over it.
void add_samples(seeds_t& out) {
    using namespace reflectometry;
    const slab vacuum{0.0, 0.0}, silicon{si_sld, 0.0, 3.0};
    const std::vector<slab> bilayer{{ni_sld, 40.0, 2.0}, {ti_sld, 60.0, 1.0}};
    const multilayer_t sample = sample_of(vacuum, bilayer, silicon, 8);
    out.add("sample_roughness", roughness(free_parameter(2.0, "sigma")));
    out.add("sample_layer", slab_layer(bilayer.front()));
    out.add("sample_stack", make_stack(8, {slab_layer(bilayer[0]), slab_layer(bilayer[1])}));
    out.add("sample_multilayer", sample);
    // Two stacks whose layers share one thickness parameter and one material.
    const parameter_t d = free_parameter(25.0, "d");
    const material_t nickel = sld(ni_sld);
    const layer_t shared = make_layer(nickel, d, free_parameter(1.0, "sigma"));
    out.add(
        "sample_shared_members",
        make_sample(slab_layer(vacuum), {make_stack(2, {shared, make_layer(nickel, d, d)}), make_stack(3, {shared})},
                    slab_layer(silicon)));

    const variable_t q("Q"), z("z");
    const real_t at_q = fit_models::identity(q), at_z = fit_models::identity(z);
    out.add("reflectivity_parratt", wrap<rf::specrefl_parratt_h<real_t>>(at_q, sample, neutrons()));
    out.add("reflectivity_matrix", wrap<rf::specrefl_matrix_lr_h<real_t>>(at_q, sample, xrays()));
    out.add("reflectivity_dynamic", wrap<rf::specrefl_dynamic_h<real_t>>(at_q, sample, neutrons()));
    // A stack repeated 2^30 times: the load counts its records and leaves it unflattened, to be
    // refused when it is evaluated.
    setting_t many = repetitions(8);
    const real_t deep = wrap<rf::specrefl_parratt_h<real_t>>(
        at_q,
        make_sample(slab_layer(vacuum),
                    {layerstack_t(std::make_unique<layerstack_h>(many, std::vector{slab_layer(bilayer[0])}))},
                    slab_layer(silicon)),
        neutrons());
    many.getp()->set_value(1 << 30, true);
    out.add("reflectivity_many_repetitions", deep);
    out.add("reflectivity_kinematic", wrap<rf::specrefl_kinematic_h<real_t>>(at_q, sample, neutrons()));
    out.add("amplitude_reflected",
            wrap<rt::reftrans_refl_h<cf_t>>(at_q, sample, int_setting("Layer index", 1), neutrons()));
    out.add("amplitude_transmitted",
            wrap<rt::reftrans_trans_h<cf_t>>(at_q, sample, int_setting("Layer index", 2), neutrons()));
    out.add("amplitude_wave_vector",
            wrap<rt::reftrans_scatvec_h<cf_t>>(at_q, sample, int_setting("Layer index", 0), neutrons()));
    out.add("amplitude_wave_function",
            wrap<rt::reftrans_wf_h<cf_t>>(at_q, sample, int_setting("Layer index", 1), neutrons(), at_z));
    // A graded layer of five slices, whose magnetic SLD follows the slice position.
    const material_t graded(std::make_unique<test_materials::m::gradient_amorphous_material_h<material_t>>(
        z, test_mdb_materials::slice_count(5), test_mdb_materials::constant(ni_sld), test_mdb_materials::constant(0.0),
        fit_models::identity(z), true));
    const multilayer_t graded_sample =
        make_sample(slab_layer(vacuum),
                    {make_stack(2, {make_layer(graded, free_parameter(30.0, "d"), free_parameter(1.0, "sigma"))})},
                    slab_layer(silicon));
    out.add("reflectivity_graded", wrap<rf::specrefl_parratt_h<real_t>>(at_q, graded_sample, neutrons()));
    out.add("profile", wrap<ulvane::scattering::profile::profile_sld0_h<cf_t>>(at_z, sample, neutrons()));
}

// 200 Å of Fe on Si magnetised in the plane, as the polarised tests build it, under a field
// along x, with the polarised calculators and amplitudes over it.
void add_polarised(seeds_t& out) {
    using namespace magnetic_reflectometry;
    const multilayer_t sample = make_sample(
        slab_layer({0.0, 0.0}), {make_stack(1, {magnetic_layer(fe_sld, fe_magnetic_sld, 200.0, 0.0, 60.0, 30.0)})},
        slab_layer({si_sld, 0.0}));
    const variable_t q("Q"), z("z");
    const real_t at_q = fit_models::identity(q), at_z = fit_models::identity(z);
    const parameter_t p1 = free_parameter(1.0, "P1"), p2 = free_parameter(-1.0, "P2");
    const auto zeeman =
        setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("Zeeman", true, ""));
    out.add("polarised_reflectivity",
            wrap<rf::pnr_specrefl_h<real_t>>(at_q, sample, neutrons(), field_of(0.5, 0.0, 0.0), p1, p2, zeeman));
    out.add("polarised_reflectivity_4x4",
            wrap<rf::pnr_maranville_h<real_t>>(at_q, sample, neutrons(), field_of(0.0, 0.2, 0.1), p1, p2, zeeman));
    out.add("polarised_amplitude", wrap<rt::polnreftrans_refl_h<cf_t>>(at_q, sample, int_setting("Layer index", 1),
                                                                       field_of(0.5, 0.0, 0.0), p1, p2, neutrons()));
    out.add("polarised_wave_function",
            wrap<rt::polnreftrans_propmat_h<cf_t>>(at_q, sample, int_setting("Layer index", 1), field_of(0.5, 0.0, 0.0),
                                                   p1, p2, neutrons(), at_z));
    out.add("polarised_wave_vector",
            wrap<rt::polnreftrans_wavevec_h<cf_t>>(at_q, sample, int_setting("Layer index", 2), field_of(0.5, 0.0, 0.0),
                                                   p1, p2, neutrons()));
}

// The shapes whose records can be written, over shared parameters: not the sums and differences,
// nor a polyhedral shape over a geometry (one over an empty geometry handle is).
void add_shapes(seeds_t& out) {
    namespace sc = ulvane::scattering;
    using test_sources::free_parameter;
    const auto at = [](double x, double y, double z) {
        return sc::vertex_t(parameter_t::make_from_value(x), parameter_t::make_from_value(y),
                            parameter_t::make_from_value(z));
    };
    const parameter_t width = free_parameter(2.5, "width"), zero = parameter_t::make_from_value(0.0);
    out.add("shape_box", sc::make_box_shape(width, width, free_parameter(1.0, "wz"), zero, zero, zero, "FF0000",
                                            at(1, 0, 0), "box", "a box"));
    out.add("shape_sphere", sc::make_sphere_shape(width, zero, "00FF00", at(0, 0, 0), "sphere", ""));
    out.add("shape_cylinder",
            sc::make_cylinder_shape(width, width, zero, zero, "0000FF", at(0, 0, -1), "cylinder", ""));
    out.add("shape_pyramid",
            sc::make_pyramid_shape(width, free_parameter(1.0, "top"), width, width, at(0, 0, 0), at(0, 0, 2), zero,
                                   zero, zero, "FF0000", at(0, 0, 0), "pyramid", ""));
    out.add("shape_polyhedron",
            sc::make_shape3d_shape(sc::geometry_t(), zero, zero, zero, at(1, 2, 3), "polyhedron", ""));
}

// The tests' database of H, O and Si, materials over it and a strained cell. (A potential cannot
// be saved: the form factor of its shape holds a phase node, which has no registered name.)
void add_materials(seeds_t& out) {
    using namespace test_mdb_materials;
    const mdb_t db = make_database();
    out.add("database", db);
    out.add("database_element", make_element(silicon));
    out.add("database_record", crystal_record("Si2", 2.329, {{0, 0, 0}, {0.25f, 0.25f, 0.25f}}));
    out.add("material_by_formula", by_formula(db, "SiO2"));
    out.add("material_by_id", by_mid_density(db, "water"));
    const unitcell_t cell = strained(free_parameter(0.01, "strain"), cube(5.43));
    out.add("material_database_crystal",
            mdb_crystal(db, crystal_record("Si2", 2.329, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}), cell));
    out.add("material_generic", generic_members{}.make());
}

// Integrals as the integral tests build them: over a functor, nested, a convolution inside a
// Filon-Fourier node, a weighted integral, a whole-line convolution and derivatives.
void add_integrals(seeds_t& out) {
    using namespace convol_fixture;
    const variable_t x("x"), y("y");
    const settings_t s = tolerances(1e-8, 1e-8);
    const P k = free_parameter("k", -1.5);
    out.add("integral", integral<in::agk_f_v_limp_h<15>>(exp(of_parameter(k) * identity(x)), x, P::make_from_value(0.0),
                                                         free_parameter("b", 2.0), s));
    const P t = free_parameter("t", 0.0);
    out.add("integral_of_parameters", integral<in::agk_p_h<21>>(exp(k * t), t, P::make_from_value(0.0), k * k, s));
    out.add("integral_complex", integral<in::agk_cf_v_limp_h>(exp(constant(complex(0.0, 1.0)) * identity(x)), x,
                                                              P::make_from_value(0.0), free_parameter("b", 3.0), s));
    const R inner = integral<in::agk_f_v_limp_h<15>>(identity(y) * identity(x), y, P::make_from_value(0.0),
                                                     P::make_from_value(1.0), s);
    out.add("integral_nested", integral<in::agk_f_v_limp_h<61>>(inner, x, P::make_from_value(0.0), k, s));
    const variable_t u = argument<variable_t>();
    const R smeared = convolution<in::convol_f_f_v_p_h<15>>(gaussian_of<R>(u), operand_of<R>(u), u, x, -1.0, 1.0, s);
    out.add("convolution_in_fourier",
            filon_fixture::fourier<ULVANE_FILON_FOURIER_COS_F(15)>(smeared, x, free_parameter("omega", 2.0),
                                                                   filon_fixture::filon_settings(1e-6)));
    out.add("convolution_whole_line",
            convolution<in::convol_inf_f_f_v_h<31>>(gaussian_of<R>(u, 2.0), gaussian_of<R>(u), u, x, 0.0, 0.0, s));
    out.add("weighted_integral", wint_fixture::weighted<in::wint_f_v_limf_h<21>>(
                                     exp(identity(x)), identity(x) * identity(y), x, constant(0.0), identity(y), s));
    const auto derivative_settings = [] {
        return std::pair{setting_t(std::make_unique<en::setting_h<setting_t, bool>>("estimate error", true, "", false)),
                         setting_t(std::make_unique<en::setting_h<setting_t, double>>("max error", 1e-6, "", false))};
    };
    const auto [estimate, max_error] = derivative_settings();
    out.add("derivative_of_integral", wrap<ulvane::core::derivative::numderiv_fv_h<2>>(inner, x, estimate, max_error));
}

// A model stack over data and the optimisers over it: two models sharing the bounded slope a,
// the second over the expression a + b.
void add_fits(seeds_t& out) {
    using namespace fit_models;
    namespace md = ulvane::core::model;
    namespace op = ulvane::core::optimizer;
    const variable_t x("x"), y("y");
    parameter_t a = free_parameter("a", 1.0), b = free_parameter("b", 0.5), c = free_parameter("c", 2.0, true);
    a.getp()->set_limits(-10.0, 10.0);
    b.getp()->set_limits(0.0, 1.0);
    const data_t line_data = make_data({0, 1, 2, 3}, {0.6, 1.4, 2.6, 3.5}, {0.1, 0.2, 0.1, 0.3}, 1);
    const data_t plane_data = make_data({0, 0, 1, 0, 0, 1, 1, 1}, {2.0, 3.1, 3.9, 5.2}, {0.2, 0.2, 0.2, 0.2}, 2);
    out.add("data", line_data);
    out.add("data_stack",
            ulvane::core::datastack_t(std::make_unique<ulvane::core::data::datastack_h<ulvane::core::datastack_t>>(
                std::vector<data_t>{line_data, plane_data})));
    const model_t first = fitting_model(line(x, a, b), line_data, plain_cost());
    const model_t second =
        optional_data_model(plus(line(x, a, ulvane::core::make_plus_parameter(a, b)), times(identity(y), c)),
                            plane_data, make_cost<md::logq2_scaling_cost_h<cost_t>>(2.0, true));
    out.add("model", second);
    const ulvane::core::modelstack_t stack(
        std::make_unique<md::modelstack_h<ulvane::core::modelstack_t>>(std::vector<model_t>{first, second}));
    out.add("model_stack", stack);
    out.add("optimizer_lm", op::make_lm_optimizer(stack));
    out.add("optimizer_de", op::make_de_optimizer(stack));
    out.add("optimizer_sa", op::make_sa_optimizer(stack));
    const real_t bowl = plus(times(times(identity(x), a), a), b);
    out.add("minimizer_de", op::make_de_minimizer(bowl));
    out.add("minimizer_sa", op::make_sa_minimizer(bowl));
}

}  // namespace

std::vector<seed_t> populated_graphs() {
    seeds_t out;
    add_object_graph(out);
    add_samples(out);
    add_polarised(out);
    add_shapes(out);
    add_materials(out);
    add_integrals(out);
    add_fits(out);
    return std::move(out.list);
}

}  // namespace archive_seeds
