// A fit of a measured reflectivity: film_data.txt beside this file holds Q (1/Å), R and its error
// dR, one point a line. The model is the nickel film of film.h, its reflectivity smeared by a
// Gaussian Q resolution of fixed width, times a scale, plus a background; Levenberg-Marquardt
// fits the film's thickness and surface roughness, the scale and the background, and the program
// prints each with its uncertainty, then chi^2.
//
//   fit_film film_data.txt             fits the data
//   fit_film --make-data film_data.txt writes the data: the model at the known values of
//                                      `truth` below, with Gaussian noise of dR (seeded)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "film.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/distribution_nodes.h"
#include "ulvane/core/integration/convol_h.h"
#include "ulvane/core/model/abc_cost_h.h"
#include "ulvane/core/model/functor_model_h.h"
#include "ulvane/core/model/modelstack_h.h"
#include "ulvane/core/model/scaling_cost_h.h"
#include "ulvane/core/optimizer/lm_optimizer_h.h"
#include "ulvane/core/optimizer/optimizer_t.h"

namespace {

using namespace film;
namespace core = ulvane::core;
namespace fn = ulvane::core::functor;

// The values the data were made with; the fit starts elsewhere.
struct values_t {
    double thickness, roughness, scale, background;
};
constexpr values_t truth{100.0, 5.0, 0.95, 2e-6}, start{90.0, 2.0, 1.0, 1e-6};
constexpr double resolution_fwhm = 0.002;  // 1/Å, the Gaussian's full width at half maximum

real_t plus(real_t f, parameter_t p) {
    return real_t(std::make_unique<fn::plus_functor_h<real_t, real_t, parameter_t>>(std::move(f), std::move(p)));
}
real_t times(real_t f, parameter_t p) {
    return real_t(std::make_unique<fn::multiply_functor_h<real_t, real_t, parameter_t>>(std::move(f), std::move(p)));
}

// The model and the parameters a fit varies.
struct model_t {
    film_t film;
    parameter_t scale = parameter("scale", start.scale), background = parameter("background", start.background);
    core::variable_t q{"Q"};
    real_t value;

    model_t() {
        set(film.thickness, start.thickness);
        set(film.surface_sigma, start.roughness);
        // (R * G)(Q) = integral of R(t) G(Q - t) dt over Q +- 3 FWHM (7 standard deviations), G
        // the normal density of mean 0 and the resolution's FWHM; R and G are functors of t.
        core::variable_t t("t");
        real_t gaussian(std::make_unique<fn::normal_distribution_functor_h<real_t, parameter_t, parameter_t>>(
            identity(t), parameter_t::make_from_value(0.0), parameter_t::make_from_value(resolution_fwhm)));
        real_t smeared(std::make_unique<core::integration::convol_f_f_v_f_h<21>>(
            parratt(t, film.sample()), gaussian, t, q,
            plus(identity(q), parameter_t::make_from_value(-3 * resolution_fwhm)),
            plus(identity(q), parameter_t::make_from_value(3 * resolution_fwhm)),
            setting_t::make_bound_double("epsabs", 0.0, 0.0, 1.0, "", false),
            setting_t::make_bound_double("epsrel", 1e-10, 0.0, 1.0, "", false),
            setting_t::make_bound_int("maxiter", 200, 0, 1000, "", false)));
        value = plus(times(smeared, scale), background);
    }
    double at(double q_value) {
        q.set_value(q_value);
        return value.getp()->evaluate();
    }
};

// The three columns of a text file (space-delimited, '#' comments) as a data set: Q, R, dR.
core::data_t read_data(const std::string& path) {
    auto text = [](const char* name, std::string value) { return setting_t::make_from_strings(name, value, ""); };
    auto integer = [](const char* name, int value) {
        return setting_t::make_bound_int(name, value, 0, 1 << 30, "", false);
    };
    core::data_t data(std::make_unique<core::data::text_data_h<core::data_t>>(
        text("File Path", ""), text("Delimiter", " "), integer("Header Lines", 0), text("Comment Prefix", "#"),
        text("Coord Columns", "0"), integer("Intensity Column", 1), integer("Errors Column", 2), integer("Max Rows", 0),
        setting_t::make_bound_double("Coord Scale", 1.0, 1e-12, 1e12, "", false),
        /*raise_errors=*/true));
    // A data set reads its file when its path is set.
    data.visit_settings(
        [&](setting_t& s) {
            if (s.getp()->get_name() == "File Path") s.getp()->set_value(path, false);
        },
        0);
    return data;
}

int make_data(const char* path) {
    model_t model;
    set(model.film.thickness, truth.thickness);
    set(model.film.surface_sigma, truth.roughness);
    set(model.scale, truth.scale);
    set(model.background, truth.background);
    std::mt19937 random(20240611);
    std::normal_distribution<double> noise;
    std::ofstream out(path);
    out << "# Q (1/A)  R  dR: made by `fit_film --make-data` from the known values in fit_film.cpp\n";
    char line[128];
    for (int i = 0; i < 100; ++i) {
        const double q = 0.01 + 0.24 * i / 99, r = model.at(q), error = 0.05 * r + 1e-7;
        std::snprintf(line, sizeof line, "%.6f %.6e %.3e\n", q, r + error * noise(random), error);
        out << line;
    }
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make-data") == 0) return make_data(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fit_film <data file> | fit_film --make-data <data file>\n");
        return 2;
    }
    model_t model;
    core::data_t data = read_data(argv[1]);
    // The residuals (R_data - R_model) / dR, so that the cost is chi^2.
    core::cost_t chi2(std::make_unique<core::model::no_scaling_cost_h<core::cost_t>>(
        core::model::make_weight_setting(1.0), core::model::make_normalize_setting(false),
        core::model::make_error_weighting_setting("data")));
    core::model_t fit(
        std::make_unique<core::model::functor_model_h<core::model_t, core::data_t>>(model.value, data, chi2));
    core::modelstack_t models(std::make_unique<core::model::modelstack_h<core::modelstack_t>>(std::vector{fit}));

    // The four parameters to fit, freed; every other one of the model stays fixed.
    const std::vector<parameter_t> fitted{model.film.thickness, model.film.surface_sigma, model.scale,
                                          model.background};
    for (parameter_t p : fitted) p.getp()->set_fixed(false);
    // Each within the range a fit may search.
    model.film.thickness.getp()->set_limits(50.0, 150.0);
    model.film.surface_sigma.getp()->set_limits(0.0, 20.0);
    model.scale.getp()->set_limits(0.5, 1.5);
    model.background.getp()->set_limits(0.0, 1e-4);
    core::optimizer_t lm(std::make_unique<core::optimizer::lm_optimizer_h<core::optimizer_t>>(
        models, setting_t::make_bound_int("Maximum Iterations", 200, 0, 1 << 30, "", false),
        setting_t::make_bound_int("Maximum Evaluations", 0, 0, 1 << 30, "", false),
        setting_t::make_bound_int("Report Interval", 0, 0, 1 << 30, "", false),
        setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("Raise", true, "")),
        setting_t::make_bound_double("ftol", 1e-10, 0.0, 1.0, "", false),
        setting_t::make_bound_double("xtol", 1e-10, 0.0, 1.0, "", false),
        setting_t::make_bound_double("gtol", 1e-10, 0.0, 1.0, "", false)));
    const bool converged = lm.minimize();
    std::printf("Levenberg-Marquardt: %s (status %lld) after %zu evaluations\n", lm.get_message().c_str(),
                static_cast<long long>(lm.get_status()), lm.get_num_evaluations());
    // Each value with its standard uncertainty from the covariance of the fit.
    for (const parameter_t& p : fitted)
        std::printf("%s = %.6g +- %.2g\n", p.getp()->get_name().c_str(), p.getp()->get_value(), p.getp()->get_error());
    std::printf("chi2 = %.4g for %zu points, %zu parameters\n", lm.get_cost(), data.getp()->count_points(),
                fitted.size());
    return converged ? 0 : 1;
}
