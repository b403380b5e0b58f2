// Every node that caches values derived from its parameters and settings computes with the values
// they hold, however they were written: silently (set_value, set_raw_value, the optimisers'
// set_parameter_values and restore_initial_values; a setting of any type by its silent write),
// with an event (the control), or by a replacement made through another node that shares the
// sample. One table of rows, a family of nodes times one of its inputs times a way of writing it;
// each row builds the node, evaluates it (point by point, and over an array on 1 thread and on 4,
// so that the main node and the workers' copies hold caches of the old value), writes the input,
// evaluates again and compares the bits of each path with a node built afresh at the new value.
// The families include the database materials keyed by a material id or a formula (plain and
// graded) and a model over a data set read from text files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/optimizer/fit_fixture.h"
#include "scattering/reflectivity/specular_calculators.h"
#include "scattering/reflectivity/variable_samples.h"
#include "support/fit_models.h"
#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/vector_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/optimizer/parameter_vectors.h"
#include "ulvane/scattering/ff/ff_registration.h"
#include "ulvane/scattering/ff/shape3d_ff_h.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/geometry/geometry_registration.h"
#include "ulvane/scattering/potential/potential_builders.h"
#include "ulvane/scattering/potential/potential_registration.h"
#include "ulvane/scattering/profile/profile_registration.h"
#include "ulvane/scattering/profile/profile_sld0_h.h"
#include "ulvane/scattering/reflectivity/reflectivity_registration.h"
#include "ulvane/scattering/reftrans/polnreftrans_depth_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_layer_amplitude_h.h"
#include "ulvane/scattering/reftrans/polnreftrans_registration.h"
#include "ulvane/scattering/reftrans/reftrans_refl_h.h"
#include "ulvane/scattering/reftrans/reftrans_registration.h"
#include "ulvane/scattering/reftrans/reftrans_trans_h.h"
#include "ulvane/scattering/reftrans/reftrans_wf_h.h"
#include "ulvane/scattering/shape/shape_registration.h"

namespace {

using namespace variable_samples;
using test_functors::operator*;
using ulvane::core::array_t;
using ulvane::core::functor_t;
using ulvane::core::vector_t;
using ulvane::scattering::vertex_t;
namespace rt = ulvane::scattering::reftrans;
using cf_t = functor_t<c>;

std::string data_file(int which);

class unheard_writes_test : public ::testing::TestWithParam<std::size_t> {
protected:
    static void TearDownTestSuite() { std::filesystem::remove_all(std::filesystem::path(data_file(0)).parent_path()); }
    static void SetUpTestSuite() {
        namespace sc = ulvane::scattering;
        register_sample_test_classes();
        test_mdb_materials::register_mdb_material_test_classes();
        sc::reflectivity::register_reflectivity_classes();
        rt::register_reftrans_classes();
        rt::register_reftrans_base_version();
        rt::register_polnreftrans_classes();
        sc::profile::register_profile_classes();
        sc::geometry::register_geometry_classes();
        sc::ff::register_ff_classes();
        sc::shape::register_shape_classes();
        sc::potential::register_potential_classes();
    }
};

// ---- The inputs a row writes, each from one value to another.

// What an input is: a free parameter, or a setting of one of the value types.
enum class kind_t { parameter, int_setting, double_setting, text_setting };

// Each input: its name, the value a node is built with, the value written, its kind. A text
// input's values are the indices of its two texts (text_of). The angle of the shapes is the box's
// α in degrees and the lean of the pyramid's top centre in Å.
#define UNHEARD_WRITE_KNOBS(X)                          \
    X(thickness, 120.0, 95.0, parameter)                \
    X(sigma, 3.0, 5.5, parameter)                       \
    X(graded_thickness, 60.0, 75.0, parameter)          \
    X(expression_thickness, 40.0, 52.0, parameter)      \
    X(repetitions, 2, 3, int_setting)                   \
    X(magnetic_sld, fe_magnetic_sld, 2.0e-6, parameter) \
    X(magnetic_angle, 60.0, 15.0, parameter)            \
    X(field_direction, 0.5, 2.0, parameter)             \
    X(polariser, 0.7, 0.3, parameter)                   \
    X(width, 10.0, 13.0, parameter)                     \
    X(angle, 0.0, 2.0, parameter)                       \
    X(position, 0.0, 4.0, parameter)                    \
    X(slices, 6, 9, int_setting)                        \
    X(material_id, 0, 1, text_setting)                  \
    X(formula, 0, 1, text_setting)                      \
    X(file_path, 0, 1, text_setting)                    \
    X(coord_columns, 0, 1, text_setting)                \
    X(intensity_column, 1, 4, int_setting)              \
    X(coord_scale, 1.0, 1.25, double_setting)

#define UNHEARD_WRITE_KNOB_ENUM(name, from, to, kind) name,
enum class knob_t { UNHEARD_WRITE_KNOBS(UNHEARD_WRITE_KNOB_ENUM) };
#undef UNHEARD_WRITE_KNOB_ENUM

struct knob_info {
    const char* name;
    double from, to;
    kind_t kind;
};

const knob_info& info(knob_t k) {
#define UNHEARD_WRITE_KNOB_INFO(name, from, to, kind) {#name, from, to, kind_t::kind},
    static const knob_info table[] = {UNHEARD_WRITE_KNOBS(UNHEARD_WRITE_KNOB_INFO)};
#undef UNHEARD_WRITE_KNOB_INFO
    return table[static_cast<std::size_t>(k)];
}
#undef UNHEARD_WRITE_KNOBS

// The two text files of the data family, in a directory of this process: 4096 rows of Q, R, error,
// a second Q and a second R, the second file's numbers other than the first's.
std::string data_file(int which) {
    static const std::filesystem::path directory = [] {
        const std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("ulvane_unheard_writes_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        for (int file = 0; file < 2; ++file) {
            std::ofstream out(d / ("reflectivity_" + std::to_string(file) + ".txt"));
            out.precision(17);
            for (int i = 0; i < 4096; ++i) {
                const double q = 0.01 + 4.5e-5 * i + 0.0007 * file, r = 1e-3 / (1.0 + 0.01 * i + 3.0 * file);
                out << q << ' ' << r << ' ' << 0.1 * r << ' ' << 1.1 * q + 0.002 << ' ' << 0.5 * r << '\n';
            }
        }
        return d;
    }();
    return (directory / ("reflectivity_" + std::to_string(which) + ".txt")).string();
}

// The texts of a text input, `which` 0 or 1.
std::string text_of(knob_t k, int which) {
    switch (k) {
        case knob_t::material_id:
            return which == 0 ? "water" : "silica";
        case knob_t::formula:
            return which == 0 ? "H2O" : "SiO2";
        case knob_t::file_path:
            return data_file(which);
        case knob_t::coord_columns:
            return which == 0 ? "0" : "3";
        default:
            throw std::logic_error(std::string("no texts for the input ") + info(k).name);
    }
}

// The value of a setting input at `value`, in the setting's type.
ulvane::core::setting_value_t setting_value(knob_t k, double value) {
    switch (info(k).kind) {
        case kind_t::int_setting:
            return static_cast<int>(value);
        case kind_t::double_setting:
            return value;
        case kind_t::text_setting:
            return text_of(k, static_cast<int>(value));
        case kind_t::parameter:
            break;
    }
    throw std::logic_error(std::string("the input is not a setting: ") + info(k).name);
}

// The handle a row writes.
using subject_t = std::variant<parameter_t, setting_t>;

// The value of the input k in a node built with `subject` at `value`.
struct knob_values {
    knob_t subject;
    double value;
    double operator()(knob_t k) const { return k == subject ? value : info(k).from; }
    // The text of a text input.
    std::string text(knob_t k) const { return text_of(k, static_cast<int>((*this)(k))); }
    // A new setting of the input k, named `name`.
    setting_t setting(knob_t k, const char* name) const {
        const ulvane::core::setting_value_t v = setting_value(k, (*this)(k));
        using namespace ulvane::core::entities;
        if (const auto* text = std::get_if<std::string>(&v))
            return setting_t(std::make_unique<setting_h<setting_t, std::string>>(name, *text, ""));
        if (const auto* number = std::get_if<double>(&v))
            return setting_t::make_bound_double(name, *number, 1e-12, 1e12, "", false);
        return setting_t(std::make_unique<setting_h<setting_t, int>>(name, std::get<int>(v), ""));
    }
    // A free parameter whose limits hold both values of the row (a new one's lie within ±50 % of
    // its value, 1e-8 around 0).
    parameter_t parameter(knob_t k, const char* name) const {
        parameter_t p = free_parameter((*this)(k), name);
        p.getp()->set_limits(-1e3, 1e3);
        return p;
    }
};

// ---- A node behind one interface, whatever its value type: its values (a complex one as two
// doubles) at a few points one by one, and over the array on a number of threads.

struct probe_t {
    std::function<std::vector<double>()> points;
    std::function<std::vector<double>(int threads)> array;
    // The implementations of the workers' copies in use.
    std::function<std::vector<const void*>()> worker_copies;
    // The replacement through the other of two nodes sharing the sample (probes made so).
    std::function<void(const parameter_t&, const parameter_t&)> replace_in_other;
};

void append(std::vector<double>& out, double v) { out.push_back(v); }
void append(std::vector<double>& out, c v) {
    out.push_back(v.real());
    out.push_back(v.imag());
}

// A coordinate's range over the points.
struct axis_t {
    const char* name;
    double from, to;
};

// n points laid out in the order of the variables, each spread over its axis without repeating.
std::vector<double> coordinates_of(const std::vector<variable_t>& variables, const std::vector<axis_t>& axes,
                                   std::size_t n) {
    const double steps[] = {0.6180339887498949, 0.7548776662466927, 0.5698402909980532};
    std::vector<double> out;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < variables.size(); ++j) {
            const auto axis =
                std::find_if(axes.begin(), axes.end(), [&](const axis_t& a) { return variables[j].name() == a.name; });
            if (axis == axes.end()) throw std::logic_error("no axis for the variable " + variables[j].name());
            const double phase = 0.5 + static_cast<double>(i) * steps[j % 3];
            out.push_back(axis->from + (axis->to - axis->from) * (phase - std::floor(phase)));
        }
    return out;
}

constexpr std::size_t point_checks = 16;
constexpr int parallel_threads = 4;

template <class V>
std::vector<const void*> worker_copies(functor_t<V>& f) {
    std::vector<const void*> copies;
    for (const functor_t<V>& copy :
         dynamic_cast<ulvane::core::functor::abc_functor_h<functor_t<V>>&>(*f.getp()).worker_copies())
        copies.push_back(copy.getp());
    return copies;
}

// The probe of a functor over n points; with a second functor that shares its sample, the
// replacement is made through that one.
template <class V>
probe_t functor_probe(const functor_t<V>& built, const std::vector<axis_t>& axes, std::size_t n,
                      const functor_t<V>* sharing = nullptr) {
    auto node = std::make_shared<functor_t<V>>(built);
    const std::vector<variable_t> variables = node->get_variables();
    const std::size_t width = variables.size();
    const auto coordinates = std::make_shared<const std::vector<double>>(coordinates_of(variables, axes, n));
    probe_t probe;
    probe.points = [node, coordinates, width, n] {
        std::vector<double> out;
        for (std::size_t i = 0; i < n; i += n / point_checks) {
            const auto first = coordinates->begin() + static_cast<std::ptrdiff_t>(i * width);
            append(out, node->getp()->evaluate_with(std::vector<double>(first, first + width)));
        }
        return out;
    };
    probe.array = [node, coordinates, n](int threads) {
        node->getp()->set_num_threads(threads);
        array_t<V> values(n);
        node->getp()->evaluate_array(array_t<double>::make_from_vector(*coordinates), values, false);
        std::vector<double> out;
        for (std::size_t i = 0; i < n; ++i) append(out, values[i]);
        return out;
    };
    probe.worker_copies = [node] { return worker_copies(*node); };
    if (sharing)
        probe.replace_in_other = [other = *sharing](const parameter_t& old, const parameter_t& replacement) mutable {
            other.replace_parameter(old, replacement);
        };
    return probe;
}

// The probe of the node `make` builds over the sample; `sharing`: of a second node that shares the
// sample with the first, through which the replacement is made. A calculator's clone shares its
// sample; the amplitude functors and the profile own a copy, so the second is built over it.
template <class V>
probe_t sharing_probe(const std::function<functor_t<V>()>& make, bool clones_share, const std::vector<axis_t>& axes,
                      std::size_t n, bool sharing) {
    const functor_t<V> first = make();
    if (!sharing) return functor_probe(first, axes, n);
    const functor_t<V> second = clones_share ? functor_t<V>(deep_copy, first) : make();
    return functor_probe(second, axes, n, &first);
}

// n values of Q over [0.01, 0.21), each R = 1e-4 ± 1e-5.
ulvane::core::data_t regular_data(std::size_t n) {
    std::vector<double> q, values, errors;
    for (std::size_t i = 0; i < n; ++i) {
        q.push_back(0.01 + 0.2 * static_cast<double>(i) / static_cast<double>(n));
        values.push_back(1e-4);
        errors.push_back(1e-5);
    }
    return fit_models::make_data(q, values, errors, 1);
}

// A model's χ² over a calculator and a data set: the model's values and its cost on a number of
// threads; no point path.
probe_t model_probe(const real_t& calculator, const ulvane::core::data_t& data) {
    auto model =
        std::make_shared<fit_models::model_t>(fit_models::fitting_model(calculator, data, fit_models::plain_cost()));
    probe_t probe;
    probe.points = [] { return std::vector<double>{}; };
    probe.array = [model](int threads) {
        model->getp()->get_functor().getp()->set_num_threads(threads);
        const double cost = model->getp()->evaluate_cost(false, true);
        std::vector<double> out = fit_models::as_vector(model->getp()->get_model_values());
        out.push_back(cost);
        return out;
    };
    probe.worker_copies = [model] { return worker_copies(model->getp()->get_functor()); };
    return probe;
}

// ---- The samples and the nodes over them.

struct built_t {
    probe_t probe;
    subject_t subject;
    layer_t layer;                    // a layer of the sample, which the replacement path announces a change of
    knob_t knob = knob_t::thickness;  // the input the subject is (set by the driver)
};

// The handle of the input k among a sample's.
subject_t pick(knob_t k, std::initializer_list<std::pair<knob_t, subject_t>> subjects) {
    for (const auto& [knob, subject] : subjects)
        if (knob == k) return subject;
    throw std::logic_error(std::string("the sample has no input ") + info(k).name);
}

layer_t layer_of(material_t material, parameter_t thickness, parameter_t sigma,
                 parameter_t phi = free_parameter(0.0, "phi")) {
    return layer_t(std::make_unique<layer_h>(std::move(material), free_parameter(0.0, "theta"), std::move(phi),
                                             free_parameter(0.0, "gamma"), std::move(thickness),
                                             roughness(std::move(sigma))));
}

// Vacuum; twice (the repetitions) Ni, 4 slices graded from Si to Ti, and Ti of thickness q + 30;
// rough silicon.
struct scalar_sample {
    setting_t repetitions;
    parameter_t thickness, sigma, graded_thickness, q;
    layer_t film;
    multilayer_t sample;

    explicit scalar_sample(const knob_values& v)
        : repetitions(test_samples::repetitions(static_cast<int>(v(knob_t::repetitions)))),
          thickness(v.parameter(knob_t::thickness, "d")),
          sigma(v.parameter(knob_t::sigma, "sigma")),
          graded_thickness(v.parameter(knob_t::graded_thickness, "d graded")),
          q(v.parameter(knob_t::expression_thickness, "q")),
          film(layer_of(sld(ni_sld), thickness, sigma)) {
        const material_t graded_film =
            graded(4, [](const real_t& z) { return constant(si_sld) + constant(ti_sld - si_sld) * z; });
        const layer_t graded_layer = layer_of(graded_film, graded_thickness, free_parameter(1.0, "sigma"));
        const parameter_t expression = ulvane::core::make_plus_parameter(q, parameter_t::make_from_value(30.0));
        const layer_t titanium = layer_of(sld(ti_sld, 1e-8), expression, free_parameter(2.0, "sigma"));
        const layerstack_t stack(
            std::make_unique<layerstack_h>(repetitions, std::vector<layer_t>{film, graded_layer, titanium}));
        sample = make_sample(slab_layer({0.0, 0.0}), {stack}, slab_layer({si_sld, 0.0, 4.0}));
    }
    subject_t subject(knob_t k) const {
        return pick(k, {{knob_t::thickness, thickness},
                        {knob_t::sigma, sigma},
                        {knob_t::graded_thickness, graded_thickness},
                        {knob_t::expression_thickness, q},
                        {knob_t::repetitions, repetitions}});
    }
};

// Vacuum; a magnetic Fe film at φ in the plane and a fixed magnetic film; rough silicon. The field
// (Hx, 0, 3), P1 and P2 = −0.7.
struct magnetic_sample {
    parameter_t thickness, sigma, magnetic, phi, hx, p1;
    layer_t film;
    multilayer_t sample;
    vector_t field;

    explicit magnetic_sample(const knob_values& v)
        : thickness(v.parameter(knob_t::thickness, "d")),
          sigma(v.parameter(knob_t::sigma, "sigma")),
          magnetic(v.parameter(knob_t::magnetic_sld, "magnetic")),
          phi(v.parameter(knob_t::magnetic_angle, "phi")),
          hx(v.parameter(knob_t::field_direction, "Hx")),
          p1(v.parameter(knob_t::polariser, "P1")),
          film(layer_of(amorphous(free_parameter(fe_sld, "re"), free_parameter(0.0, "im"), magnetic, true), thickness,
                        sigma, phi)),
          sample(make_sample(slab_layer({0.0, 0.0}),
                             {make_stack(1, {film, magnetic_layer(c(3.0e-6, 1e-8), 2.0e-6, 80.0, 20.0, -30.0)})},
                             slab_layer({si_sld, 0.0, 2.0}))),
          field(hx, free_parameter(0.0, "Hy"), free_parameter(3.0, "Hz")) {}
    subject_t subject(knob_t k) const {
        return pick(k, {{knob_t::thickness, thickness},
                        {knob_t::sigma, sigma},
                        {knob_t::magnetic_sld, magnetic},
                        {knob_t::magnetic_angle, phi},
                        {knob_t::field_direction, hx},
                        {knob_t::polariser, p1}});
    }
};

// The widths, the angle and the position of a particle.
struct shape_inputs {
    parameter_t width, angle, position;

    explicit shape_inputs(const knob_values& v)
        : width(v.parameter(knob_t::width, "width")),
          angle(v.parameter(knob_t::angle, "angle")),
          position(v.parameter(knob_t::position, "position")) {}
    subject_t subject(knob_t k) const {
        return pick(k, {{knob_t::width, width}, {knob_t::angle, angle}, {knob_t::position, position}});
    }
    // A width × 8 × 6 box at (position, 0, 0), turned by α = angle.
    ulvane::scattering::geometry_t box() const {
        const auto f = [](double x) { return free_parameter(x); };
        return ulvane::scattering::geometry::make_box_geometry(width, f(8), f(6), "FF0000", "Box", "",
                                                               vertex_t(position, f(0), f(0)), angle, f(0), f(0));
    }
};

const std::vector<axis_t> q_axis{{"Q", 0.005, 0.25}};
const std::vector<axis_t> k_and_z{{"k", 0.002, 0.12}, {"z", -40.0, 420.0}};
const std::vector<axis_t> depth{{"z", -40.0, 900.0}};
const std::vector<axis_t> wave_vector{{"qx", -0.5, 0.5}, {"qy", -0.5, 0.5}, {"qz", -0.5, 0.5}};

setting_t layer_index(int index) {
    return setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Layer index", index, ""));
}

using family_build = std::function<built_t(const knob_values&, bool sharing)>;

template <class H>
family_build calculator() {
    return [](const knob_values& v, bool sharing) {
        const scalar_sample s(v);
        const variable_t q("Q");
        const auto make = [&] { return real_t(std::make_unique<H>(identity(q), s.sample, neutrons())); };
        return built_t{sharing_probe<double>(make, true, q_axis, 2048, sharing), s.subject(v.subject), s.film};
    };
}

template <class H>
family_build amplitude(int index) {
    return [index](const knob_values& v, bool sharing) {
        const scalar_sample s(v);
        const variable_t k("k"), z("z");
        const auto make = [&] {
            if constexpr (std::is_same_v<H, rt::reftrans_wf_h<cf_t>>)
                return cf_t(std::make_unique<H>(identity(k), s.sample, layer_index(index), neutrons(), identity(z)));
            else
                return cf_t(std::make_unique<H>(identity(k), s.sample, layer_index(index), neutrons()));
        };
        return built_t{sharing_probe<c>(make, false, k_and_z, 2048, sharing), s.subject(v.subject), s.film};
    };
}

family_build depth_profile() {
    return [](const knob_values& v, bool sharing) {
        const scalar_sample s(v);
        const variable_t z("z");
        const auto make = [&] {
            return cf_t(
                std::make_unique<ulvane::scattering::profile::profile_sld0_h<cf_t>>(identity(z), s.sample, neutrons()));
        };
        return built_t{sharing_probe<c>(make, false, depth, 16384, sharing), s.subject(v.subject), s.film};
    };
}

family_build chi_squared() {
    return [](const knob_values& v, bool) {
        const scalar_sample s(v);
        variable_t q("Q");
        const real_t node(std::make_unique<parratt_h>(identity(q), s.sample, neutrons()));
        return built_t{model_probe(node, regular_data(2048)), s.subject(v.subject), s.film};
    };
}

template <class H>
family_build polarised(int index) {
    return [index](const knob_values& v, bool) {
        const magnetic_sample s(v);
        variable_t k("k"), z("z");
        const parameter_t p2 = free_parameter(-0.7, "P2");
        cf_t node;
        if constexpr (std::is_constructible_v<H, real_t, multilayer_t, setting_t, vector_t, parameter_t, parameter_t,
                                              source_t, real_t>)
            node = cf_t(std::make_unique<H>(identity(k), s.sample, layer_index(index), s.field, s.p1, p2, neutrons(),
                                            identity(z)));
        else
            node = cf_t(std::make_unique<H>(identity(k), s.sample, layer_index(index), s.field, s.p1, p2, neutrons()));
        return built_t{functor_probe(node, k_and_z, 1024), s.subject(v.subject), s.film};
    };
}

const auto no_width = [] { return free_parameter(0.0, "sw"); };

family_build polyhedral_form_factor() {
    return [](const knob_values& v, bool) {
        const shape_inputs s(v);
        variable_t qx("qx"), qy("qy"), qz("qz");
        const cf_t node(std::make_unique<ulvane::scattering::ff::shape3d_ff_h<cf_t>>(
            qx, qy, qz, s.box(), no_width(), no_width(), free_parameter(0.5, "swz")));
        return built_t{functor_probe(node, wave_vector, 1024), s.subject(v.subject), {}};
    };
}

const c particle_sld(2.07e-6, -2.4e-8);

family_build polyhedral_potential() {
    return [](const knob_values& v, bool) {
        const shape_inputs s(v);
        variable_t qx("qx"), qy("qy"), qz("qz");
        const cf_t node = ulvane::scattering::potential::make_shape_potential(
            qx, qy, qz, amorphous(free_parameter(particle_sld.real()), free_parameter(particle_sld.imag())), s.box(),
            no_width(), no_width(), no_width(), {vertex_t(free_parameter(0), free_parameter(0), free_parameter(0))},
            "Potential", "");
        return built_t{functor_probe(node, wave_vector, 1024), s.subject(v.subject), {}};
    };
}

// The frustum from width × 8 at the bottom (0, position, 0) to 2 × 1 at the top (angle, position,
// 6): one parameter moves both centres sideways.
family_build pyramid_potential() {
    return [](const knob_values& v, bool) {
        const shape_inputs s(v);
        const auto f = [](double x) { return free_parameter(x); };
        variable_t qx("qx"), qy("qy"), qz("qz");
        const cf_t node = ulvane::scattering::potential::make_pyramid_potential(
            qx, qy, qz, amorphous(f(particle_sld.real()), f(particle_sld.imag())), source_t(), s.width, f(2), f(8),
            f(1), vertex_t(f(0), s.position, f(0)), vertex_t(s.angle, s.position, f(6)), f(0.2), f(0), f(0.1),
            {vertex_t(f(0), f(0), f(0))}, "Pyramid", "");
        return built_t{functor_probe(node, wave_vector, 1024), s.subject(v.subject), {}};
    };
}

// A graded material of one of the non-keyed classes over its position z in [0, 1], its SLD (or
// its density) growing with z, under Parratt: vacuum, 150 Å of the material, silicon.
using graded_make = std::function<material_t(const test_mdb_materials::graded_materials&)>;

family_build graded_slices(graded_make make) {
    return [make](const knob_values& v, bool) {
        test_mdb_materials::graded_materials g(static_cast<int>(v(knob_t::slices)));
        // The position is the material's own, not a coordinate of the points.
        g.z.set_visible(false);
        const layer_t film = layer_of(make(g), free_parameter(150.0, "d"), free_parameter(0.0, "sigma"));
        const multilayer_t sample =
            make_sample(slab_layer({0.0, 0.0}), {make_stack(1, {film})}, slab_layer({si_sld, 0.0}));
        variable_t q("Q");
        const real_t node(std::make_unique<parratt_h>(identity(q), sample, neutrons()));
        return built_t{functor_probe(node, q_axis, 4096), g.slices, film};
    };
}

real_t rising(double base, double slope, const test_mdb_materials::graded_materials& g) {
    return constant(base) + constant(slope) * g.position();
}

const graded_make graded_amorphous = [](const test_mdb_materials::graded_materials& g) {
    return g.make<m::gradient_amorphous_material_h<material_t>>(rising(si_sld, ni_sld - si_sld, g), constant(0.0),
                                                                real_t(), false);
};
const graded_make graded_generic = [](const test_mdb_materials::graded_materials& g) {
    return g.make<m::gradient_generic_material_h<material_t>>(
        rising(si_sld, ni_sld - si_sld, g), constant(0.0), constant(0.0), constant(0.0), constant(0.0),
        phase_setting(0.25), constant(0.0), constant(0.0), constant(0.0), false);
};
const graded_make graded_crystal = [](const test_mdb_materials::graded_materials& g) {
    return g.make<m::gradient_crystal_material_h<material_t>>(
        rising(si_sld, ni_sld - si_sld, g), constant(0.0), constant(0.0), constant(0.0), constant(0.0),
        phase_setting(0.25), test_mdb_materials::cube(5.0), false);
};
const graded_make graded_mdb_crystal = [](const test_mdb_materials::graded_materials& g) {
    using namespace test_mdb_materials;
    return g.make<m::gradient_mdb_crystal_material_h<material_t>>(
        g.db, crystal_record("Si2", 2.329, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}), rising(2.329, 2.329, g), constant(1.0),
        constant(1.0), constant(1.0), constant(1.0), constant(0.0), cube(5.0), false);
};
const graded_make graded_mdb_amorphous = [](const test_mdb_materials::graded_materials& g) {
    using namespace test_mdb_materials;
    return g.make<m::gradient_mdb_amorphous_material_h<material_t>>(
        g.db, amorphous_record("w", 1.0, {entry(hydrogen, 2), entry(oxygen, 1)}), rising(1.0, 1.0, g), constant(1.0),
        constant(1.0), constant(0.0), false);
};

// A film of a database material whose record a setting names, under Parratt: vacuum, 200 Å of
// the material, silicon.
using keyed_make = std::function<material_t(setting_t key, ulvane::scattering::mdb_t db)>;

family_build keyed_film(knob_t key_knob, const char* key_name, keyed_make make) {
    return [=](const knob_values& v, bool) {
        const setting_t key = v.setting(key_knob, key_name);
        const layer_t film = layer_of(make(key, test_mdb_materials::make_database()), free_parameter(200.0, "d"),
                                      free_parameter(0.0, "sigma"));
        const multilayer_t sample =
            make_sample(slab_layer({0.0, 0.0}), {make_stack(1, {film})}, slab_layer({si_sld, 0.0}));
        variable_t q("Q");
        const real_t node(std::make_unique<parratt_h>(identity(q), sample, neutrons()));
        return built_t{functor_probe(node, q_axis, 16384), key, film};
    };
}

template <class H>
keyed_make keyed_with_density() {
    return [](setting_t key, ulvane::scattering::mdb_t db) {
        const test_mdb_materials::mdb_members p;
        return material_t(std::make_unique<H>(key, db, p.density, p.re_scale, p.im_scale, p.magnetic, p.flag));
    };
}

const keyed_make by_mid_with_record_density = [](setting_t key, ulvane::scattering::mdb_t db) {
    const test_mdb_materials::mdb_members p;
    return material_t(
        std::make_unique<test_mdb_materials::by_mid_sld_h>(key, db, p.re_scale, p.im_scale, p.magnetic, p.flag));
};

// A keyed graded material over its position z in [0, 1] under Parratt, as graded_slices: its
// density (its real SLD scale, for the one that takes the record's density) growing with z.
using keyed_graded_make = std::function<material_t(const test_mdb_materials::graded_materials&, setting_t key)>;

family_build keyed_graded(knob_t key_knob, const char* key_name, keyed_graded_make make) {
    return [=](const knob_values& v, bool) {
        test_mdb_materials::graded_materials g(static_cast<int>(v(knob_t::slices)));
        g.z.set_visible(false);
        const setting_t key = v.setting(key_knob, key_name);
        const layer_t film = layer_of(make(g, key), free_parameter(150.0, "d"), free_parameter(0.0, "sigma"));
        const multilayer_t sample =
            make_sample(slab_layer({0.0, 0.0}), {make_stack(1, {film})}, slab_layer({si_sld, 0.0}));
        variable_t q("Q");
        const real_t node(std::make_unique<parratt_h>(identity(q), sample, neutrons()));
        return built_t{functor_probe(node, q_axis, 8192), v.subject == knob_t::slices ? g.slices : key, film};
    };
}

template <class H>
keyed_graded_make graded_keyed_with_density() {
    return [](const test_mdb_materials::graded_materials& g, setting_t key) {
        return g.make<H>(key, g.db, rising(1.0, 1.0, g), constant(1.0), constant(1.0), constant(0.0), false);
    };
}

const keyed_graded_make graded_by_mid_with_record_density = [](const test_mdb_materials::graded_materials& g,
                                                               setting_t key) {
    return g.make<m::gradient_mdb_amorphous_by_mid_sld_material_h<material_t>>(key, g.db, rising(1.0, 0.5, g),
                                                                               constant(1.0), constant(0.0), false);
};

// A model's χ² over Parratt and a data set read from the text files (data_file): Q, R and its
// error from the columns its settings name, Q scaled. Read once before the row begins, by
// announcing the path it names.
family_build text_data_model() {
    return [](const knob_values& v, bool) {
        using ulvane::core::entities::setting_h;
        const auto text = [](const char* name, const char* value) {
            return setting_t(std::make_unique<setting_h<setting_t, std::string>>(name, value, ""));
        };
        const auto integer = [](const char* name, int value) {
            return setting_t(std::make_unique<setting_h<setting_t, int>>(name, value, ""));
        };
        const setting_t path = v.setting(knob_t::file_path, "File Path");
        const setting_t columns = v.setting(knob_t::coord_columns, "Coord Columns");
        const setting_t intensity = v.setting(knob_t::intensity_column, "Intensity Column");
        const setting_t scale = v.setting(knob_t::coord_scale, "Coord Scale");
        using ulvane::core::data_t;
        const data_t data(std::make_unique<ulvane::core::data::text_data_h<data_t>>(
            path, text("Delimiter", " "), integer("Header Lines", 0), text("Comment Prefix", "#"), columns, intensity,
            integer("Errors Column", 2), integer("Max Rows", 0), scale, true));
        setting_t(path).getp()->set_value(path.getp()->get_value(), false);
        const scalar_sample s(knob_values{knob_t::thickness, info(knob_t::thickness).from});
        variable_t q("Q");
        const real_t node(std::make_unique<parratt_h>(identity(q), s.sample, neutrons()));
        const subject_t subjects[] = {path, columns, intensity, scale};
        const knob_t knobs[] = {knob_t::file_path, knob_t::coord_columns, knob_t::intensity_column,
                                knob_t::coord_scale};
        const auto at = std::find(std::begin(knobs), std::end(knobs), v.subject) - std::begin(knobs);
        return built_t{model_probe(node, data), subjects[at], s.film};
    };
}

// ---- The ways of writing an input.

enum class path_t {
    silent_set_value,
    silent_set_raw_value,
    silent_parameter_values,
    restore_initial_values,
    plain,
    replacement
};

const char* name_of(path_t p) {
    switch (p) {
        case path_t::silent_set_value:
            return "silent_set_value";
        case path_t::silent_set_raw_value:
            return "silent_set_raw_value";
        case path_t::silent_parameter_values:
            return "set_parameter_values_silent";
        case path_t::restore_initial_values:
            return "restore_initial_values";
        case path_t::plain:
            return "plain_write";
        case path_t::replacement:
            return "replaced_through_a_sharing_calculator";
    }
    return "?";
}

// The write of the subject from `from` to `to` by the path; what it needs is made now, before the
// node's first evaluation. The optimiser's start is captured at `to`, the parameter then set back
// to `from` with events.
std::function<void()> prepare_write(path_t path, built_t& built, double from, double to) {
    if (const auto* setting = std::get_if<setting_t>(&built.subject)) {
        return [s = *setting, value = setting_value(built.knob, to), silent = path != path_t::plain]() mutable {
            s.getp()->set_value(value, silent);
        };
    }
    parameter_t p = std::get<parameter_t>(built.subject);
    switch (path) {
        case path_t::silent_set_value:
            return [p, to]() mutable { p.getp()->set_value(to, false, true); };
        case path_t::silent_set_raw_value:
            return [p, to]() mutable { p.getp()->set_raw_value(to, true); };
        case path_t::silent_parameter_values:
            return [p, to] { ulvane::core::optimizer::set_parameter_values({p}, fit_models::numbers({to}), true); };
        case path_t::restore_initial_values: {
            set(p, to);
            variable_t x("x");
            const fit_models::model_t line = fit_models::fitting_model(
                fit_models::line(x, p, fit_models::free_parameter("b", 0.0)),
                fit_models::make_data({0.0, 1.0, 2.0}, {0.0, 1.0, 2.0}, {1.0, 1.0, 1.0}, 1), fit_models::plain_cost());
            auto optimizer =
                std::make_shared<ulvane::core::optimizer_t>(fit_fixture::make_lm(fit_fixture::make_stack({line})));
            EXPECT_TRUE(fit_fixture::implementation(*optimizer).initialize());
            set(p, from);
            return [optimizer] { optimizer->getp()->restore_initial_values(); };
        }
        case path_t::plain:
            return [p, to] { set(p, to); };
        case path_t::replacement:
            return [p, to, layer = built.layer, replace = built.probe.replace_in_other] {
                layer.dispatch_state_changed();
                replace(p, free_parameter(to, "replacement"));
            };
    }
    return {};
}

// ---- The table and its driver.

struct family_t {
    const char* name;
    family_build build;
    std::vector<knob_t> knobs;
    // Whether two nodes of the family may share a sample (the replacement path).
    bool shared = false;
};

const std::vector<knob_t> layer_knobs{knob_t::thickness, knob_t::sigma, knob_t::graded_thickness,
                                      knob_t::expression_thickness, knob_t::repetitions};
const std::vector<knob_t> magnetic_knobs{knob_t::thickness, knob_t::sigma, knob_t::magnetic_sld, knob_t::magnetic_angle,
                                         knob_t::field_direction};
const std::vector<knob_t> shape_knobs{knob_t::width, knob_t::angle, knob_t::position};
const std::vector<knob_t> slice_knob{knob_t::slices};

const std::vector<family_t>& families() {
    static const std::vector<family_t> table{
        {"Parratt", calculator<parratt_h>(), layer_knobs, true},
        {"kinematic", calculator<kinematic_h>(), layer_knobs, true},
        {"dynamic", calculator<dynamic_h>(), layer_knobs, true},
        {"matrix_lr", calculator<matrix_lr_h>(), layer_knobs, true},
        {"refl", amplitude<rt::reftrans_refl_h<cf_t>>(0), layer_knobs, true},
        {"trans", amplitude<rt::reftrans_trans_h<cf_t>>(1), layer_knobs, true},
        {"wf", amplitude<rt::reftrans_wf_h<cf_t>>(0), layer_knobs, true},
        {"depth_profile", depth_profile(), layer_knobs, true},
        {"chi2_over_Parratt", chi_squared(), layer_knobs},
        {"polarised_refl", polarised<rt::polnreftrans_refl_h<cf_t>>(0), magnetic_knobs},
        {"polarised_trans", polarised<rt::polnreftrans_trans_h<cf_t>>(1), magnetic_knobs},
        {"polarised_propmat", polarised<rt::polnreftrans_propmat_h<cf_t>>(0), magnetic_knobs},
        {"polarised_wfnorm",
         polarised<rt::polnreftrans_wfnorm_h<cf_t>>(0),
         {knob_t::thickness, knob_t::sigma, knob_t::magnetic_sld, knob_t::magnetic_angle, knob_t::field_direction,
          knob_t::polariser}},
        {"shape3d_ff", polyhedral_form_factor(), shape_knobs},
        {"polyhedral_potential", polyhedral_potential(), shape_knobs},
        {"pyramid_potential", pyramid_potential(), shape_knobs},
        {"graded_amorphous", graded_slices(graded_amorphous), slice_knob},
        {"graded_generic", graded_slices(graded_generic), slice_knob},
        {"graded_crystal", graded_slices(graded_crystal), slice_knob},
        {"graded_mdb_crystal", graded_slices(graded_mdb_crystal), slice_knob},
        {"graded_mdb_amorphous", graded_slices(graded_mdb_amorphous), slice_knob},
        {"by_mid_density",
         keyed_film(knob_t::material_id, "Material", keyed_with_density<test_mdb_materials::by_mid_density_h>()),
         {knob_t::material_id}},
        {"by_mid_sld", keyed_film(knob_t::material_id, "Material", by_mid_with_record_density), {knob_t::material_id}},
        {"by_formula_density",
         keyed_film(knob_t::formula, "Formula", keyed_with_density<test_mdb_materials::by_formula_density_h>()),
         {knob_t::formula}},
        {"by_formula_sld",
         keyed_film(knob_t::formula, "Formula", keyed_with_density<test_mdb_materials::by_formula_sld_h>()),
         {knob_t::formula}},
        {"graded_by_mid_density",
         keyed_graded(knob_t::material_id, "Material",
                      graded_keyed_with_density<m::gradient_mdb_amorphous_by_mid_density_material_h<material_t>>()),
         {knob_t::slices, knob_t::material_id}},
        {"graded_by_mid_sld",
         keyed_graded(knob_t::material_id, "Material", graded_by_mid_with_record_density),
         {knob_t::slices, knob_t::material_id}},
        {"graded_by_formula_density",
         keyed_graded(knob_t::formula, "Formula",
                      graded_keyed_with_density<m::gradient_mdb_amorphous_by_formula_density_material_h<material_t>>()),
         {knob_t::slices, knob_t::formula}},
        {"graded_by_formula_sld",
         keyed_graded(knob_t::formula, "Formula",
                      graded_keyed_with_density<m::gradient_mdb_amorphous_by_formula_sld_material_h<material_t>>()),
         {knob_t::slices, knob_t::formula}},
        {"chi2_over_text_data",
         text_data_model(),
         {knob_t::file_path, knob_t::coord_columns, knob_t::intensity_column, knob_t::coord_scale}},
    };
    return table;
}

struct row_t {
    const family_t* family;
    knob_t knob;
    path_t path;
    std::string name() const { return std::string(family->name) + "__" + info(knob).name + "__" + name_of(path); }
};

// Every family, each of its inputs, each path that writes it: a setting silently and with its
// event; a parameter by all but the replacement, which only the thickness of a shared sample takes.
const std::vector<row_t>& rows() {
    static const std::vector<row_t> table = [] {
        std::vector<row_t> all;
        for (const family_t& family : families())
            for (knob_t knob : family.knobs) {
                if (info(knob).kind != kind_t::parameter) {
                    for (path_t path : {path_t::silent_set_value, path_t::plain}) all.push_back({&family, knob, path});
                    continue;
                }
                for (path_t path : {path_t::silent_set_value, path_t::silent_set_raw_value,
                                    path_t::silent_parameter_values, path_t::restore_initial_values, path_t::plain})
                    all.push_back({&family, knob, path});
                if (family.shared && knob == knob_t::thickness) all.push_back({&family, knob, path_t::replacement});
            }
        return all;
    }();
    return table;
}

// The values of a node by each path, and the workers' copies that made those on 4 threads.
struct evaluation_t {
    std::vector<double> parallel, serial, points;
    std::vector<const void*> copies;
};

// The main node point by point and over the array on 1 thread, then on 4, which makes the workers'
// copies; each then holds caches of the values it was made at.
evaluation_t evaluate_all(probe_t& probe) {
    evaluation_t e;
    e.serial = probe.array(1);
    e.points = probe.points();
    e.parallel = probe.array(parallel_threads);
    e.copies = probe.worker_copies();
    return e;
}

// Again after the write, the copies first: an unchanged thread count keeps them, so that they
// follow the write by the block path. Then the main node, which follows it by the point path first.
evaluation_t evaluate_again(probe_t& probe) {
    evaluation_t e;
    e.parallel = probe.array(parallel_threads);
    e.copies = probe.worker_copies();
    e.points = probe.points();
    e.serial = probe.array(1);
    return e;
}

bool same_bits(double a, double b) {
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

// The values not bit for bit those of the node built afresh: the count and the first.
void expect_bits(const std::vector<double>& got, const std::vector<double>& want, const std::string& where) {
    ASSERT_EQ(got.size(), want.size()) << where;
    std::size_t wrong = 0, first = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!same_bits(got[i], want[i]) && wrong++ == 0) first = i;
    if (wrong == 0) return;
    std::ostringstream text;
    text.precision(17);
    text << where << ": " << wrong << " of " << got.size() << " values not those of a node built afresh; first ["
         << first << "] " << got[first] << " vs " << want[first];
    ADD_FAILURE() << text.str();
}

TEST_P(unheard_writes_test, a_node_computes_with_the_values_written_however_they_were_written) {
    const row_t& row = rows()[GetParam()];
    const knob_info& k = info(row.knob);
    built_t built = row.family->build({row.knob, k.from}, row.path == path_t::replacement);
    built.knob = row.knob;
    const std::function<void()> write = prepare_write(row.path, built, k.from, k.to);
    const evaluation_t before = evaluate_all(built.probe);
    write();
    const evaluation_t after = evaluate_again(built.probe);
    built_t fresh = row.family->build({row.knob, k.to}, false);
    const evaluation_t expected = evaluate_all(fresh.probe);
    // A row whose write changes nothing computed could not tell a stale cache.
    ASSERT_NE(before.serial, expected.serial) << "the new " << k.name << " changes no value";
    EXPECT_EQ(before.copies.size(), static_cast<std::size_t>(parallel_threads)) << "the run did not go to the pool";
    // A silent write tells no one, so the copies that ran before it run again; an event may drop them.
    if (row.path != path_t::plain && row.path != path_t::replacement)
        EXPECT_EQ(after.copies, before.copies) << "the run after the write was not on the copies of the one before";
    else
        EXPECT_EQ(after.copies.size(), before.copies.size()) << "the run after the write did not go to the pool";
    expect_bits(after.parallel, expected.serial, "on 4 threads");
    expect_bits(after.serial, expected.serial, "on 1 thread");
    expect_bits(after.points, expected.points, "point by point");
}

INSTANTIATE_TEST_SUITE_P(rows, unheard_writes_test, ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return rows()[i.param].name(); });

}  // namespace
