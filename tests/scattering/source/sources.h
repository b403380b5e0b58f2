#pragma once

// Settings, parameters, small registered functor nodes and sources for the tests of sources,
// materials and the database.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/functor/test_functors.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/scoped_connection_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_registration.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/source/inelastic_source_h.h"
#include "ulvane/scattering/source/source_h.h"
#include "ulvane/scattering/source/source_registration.h"

namespace test_sources {

using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using ulvane::scattering::source_t;
using real_t = ulvane::core::functor_t<double>;
// x and x·p: nodes with a variable; p·q is a node over parameters only.
using probe_h = test_functors::probe_node_h<double>;
using times_parameter_h = test_functors::multiply_node_h<real_t, parameter_t>;

}  // namespace test_sources

#define TEST_SOURCE_FUNCTOR_CLASSES(X)                     \
    X(test_sources::probe_h, "test_probe_functor_handler") \
    X(test_sources::times_parameter_h, "test_multiply_functor_par_handler")

namespace ulvane::core::serialization {
TEST_SOURCE_FUNCTOR_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}  // namespace ulvane::core::serialization

namespace test_sources {

// The entity model's families, the functor family, the sources and the test nodes.
inline void register_source_test_classes() {
    ulvane::core::entities::register_setting_classes();
    ulvane::core::entities::register_constraint_classes();
    ulvane::core::entities::register_parameter_classes();
    ulvane::core::functor::register_functor_classes();
    ulvane::scattering::source::register_source_classes();
    TEST_SOURCE_FUNCTOR_CLASSES(ULVANE_REGISTER_CLASS_ROW)
}

inline parameter_t free_parameter(double value, std::string name = "p") {
    return parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
}

// Writes a free parameter's value without limits and announces it.
inline void set(parameter_t parameter, double value) { parameter.getp()->set_value(value, true, false); }

// Writes a setting's value and announces it.
inline void set(setting_t setting, ulvane::core::setting_value_t value) { setting.getp()->set_value(value, false); }

inline setting_t double_setting(std::string name, double value) {
    return setting_t(
        std::make_unique<ulvane::core::entities::setting_h<setting_t, double>>(std::move(name), value, ""));
}

inline setting_t string_setting(std::string name, std::string value) {
    return setting_t::make_from_strings(std::move(name), std::move(value), "");
}

inline source_t make_source(int kind, double wavelength, std::string units) {
    return source_t(std::make_unique<ulvane::scattering::source::source_h<source_t>>(
        kind, double_setting("Wavelength", wavelength), string_setting("Wavelength units", std::move(units))));
}

// x·p: a functor of the variable x over the parameter p.
inline real_t times(variable_t x, parameter_t p) {
    return real_t(std::make_unique<times_parameter_h>(test_functors::probe(std::move(x)), std::move(p)));
}

// p·q: a functor over two parameters.
inline real_t product(parameter_t p, parameter_t q) {
    real_t left(std::make_unique<ulvane::core::functor::parameter_functor_h<real_t>>(std::move(p)));
    return real_t(std::make_unique<times_parameter_h>(std::move(left), std::move(q)));
}

inline source_t make_inelastic_source(int kind, real_t wavelength, std::string units) {
    return source_t(std::make_unique<ulvane::scattering::source::inelastic_source_h<source_t>>(
        kind, std::move(wavelength), string_setting("Wavelength units", std::move(units))));
}

// The events a handle dispatches, in order.
struct event_log {
    explicit event_log(const ulvane::core::event_dispatcher_interface_t& handle)
        : state(handle.bind(ulvane::core::state_changed_event, [this] { events.push_back(100); })),
          value(handle.bind(ulvane::core::value_changed_event, [this] { events.push_back(101); })) {}
    std::vector<int> events;
    ulvane::core::scoped_connection_t state, value;
};

}  // namespace test_sources

#undef TEST_SOURCE_FUNCTOR_CLASSES
