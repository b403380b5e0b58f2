/*
 * Exercises sources in memory, both those with a fixed wavelength and those whose wavelength is a
 * functor of variables and parameters. Values are read through the source handle, while changes
 * are made through the settings, parameters and variables it was built from, so the tests show
 * which parts are shared and which are copied. The event log records what the source announces:
 * 100 for a changed state, 101 for a changed value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "scattering/source/sources.h"
#include "support/error_of.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/source/source_t.h"

namespace {

using namespace test_sources;
using ulvane::ulvane_exc;
using ulvane::core::deep_copy;
using ulvane::scattering::source_impl_exc;

// Collects handles in visiting order, which the tests index by position. They refer to the live
// settings, so a write through one reaches the source.
std::vector<setting_t> settings_of(source_t& source) {
    std::vector<setting_t> settings;
    source.visit_settings([&](setting_t& s) { settings.push_back(s); }, 0);
    return settings;
}

std::vector<std::string> setting_names(source_t& source) {
    std::vector<std::string> names;
    for (const setting_t& s : settings_of(source)) names.push_back(s.getp()->get_name());
    return names;
}

// Asks only whether the event occurred; other events and repetitions are accepted.
bool has_event(const event_log& log, int event) {
    return std::find(log.events.begin(), log.events.end(), event) != log.events.end();
}

TEST(source, an_empty_source_answers_nothing) {
    const source_t empty;
    const std::string message = "source has not been initialized or provided";
    EXPECT_EQ(error_of([&] { empty.get_wavelength(); }), message);
    EXPECT_EQ(error_of([&] { empty.get_wavelength_units(); }), message);
    EXPECT_EQ(error_of([&] { empty.get_radiation_type(); }), message);
    // It leaves as its ulvane_exc part, so only a handler of that base catches it.
    try {
        empty.get_wavelength();
    } catch (const source_impl_exc&) {
        // Handlers are tried in order, so the derived type has to stand before its base; otherwise
        // this branch could never be reached.
        ADD_FAILURE() << "caught as source_impl_exc";
    } catch (const ulvane_exc&) {
    }
    EXPECT_EQ(std::string(source_impl_exc().what()), message);
}

TEST(source, returns_kind_wavelength_and_unit_as_stored) {
    struct row {
        int kind;
        double wavelength;
        std::string units;
    };
    // Only the users convert "nm"; kinds other than 0 and 1 are kept as they are.
    for (const row& r : {row{0, 1.54, "A"}, row{1, 0.18, "nm"}, row{2, 1.0, "NM"}, row{-1, 0.5, " nm"}}) {
        const source_t source = make_source(r.kind, r.wavelength, r.units);
        EXPECT_EQ(source.get_radiation_type(), r.kind);
        EXPECT_EQ(source.get_wavelength(), r.wavelength);
        EXPECT_EQ(source.get_wavelength_units(), r.units);
    }
}

TEST(source, a_wavelength_setting_of_another_kind_is_refused) {
    // The names are right but the value types are swapped: text for the wavelength and a number
    // for the unit. Construction accepts this, and the mismatch surfaces only when a getter reads
    // the value.
    const source_t source(std::make_unique<ulvane::scattering::source::source_h<source_t>>(
        0, string_setting("Wavelength", "1.54"), double_setting("Wavelength units", 1.0)));
    EXPECT_THROW(source.get_wavelength(), std::bad_variant_access);
    EXPECT_THROW(source.get_wavelength_units(), std::bad_variant_access);
}

TEST(source, settings_are_visited_after_name_and_notes_and_shared_by_clones) {
    source_t source = make_source(1, 1.8, "A");
    EXPECT_EQ(setting_names(source), (std::vector<std::string>{"Name", "Notes", "Wavelength", "Wavelength units"}));
    const std::unique_ptr<source_t> clone(source.clone());
    // The clone is a separate object, so the agreement below comes from shared settings and not
    // from a second handle to the same source.
    ASSERT_NE(clone->get_hash_int(), source.get_hash_int());
    set(settings_of(source)[2], 4.0);
    set(settings_of(source)[3], std::string("nm"));
    EXPECT_EQ(clone->get_wavelength(), 4.0);
    EXPECT_EQ(clone->get_wavelength_units(), "nm");
    EXPECT_EQ(clone->get_radiation_type(), 1);
}

TEST(source, a_setting_change_reaches_the_source) {
    source_t source = make_source(0, 1.54, "A");
    const event_log log(source);
    set(settings_of(source)[2], 1.6);
    EXPECT_TRUE(has_event(log, 100));
}

// The source is declared last because its initializer uses x and p, and members are initialized in
// order of declaration.
class inelastic_source_test : public ::testing::Test {
protected:
    variable_t x{"x"};
    parameter_t p = free_parameter(2.0);
    source_t source = make_inelastic_source(1, times(x, p), "A");
};

TEST_F(inelastic_source_test, wavelength_follows_the_functor) {
    x.set_value(0.9);
    // 0.9 · 2 = 1.8. After p becomes 3 the same source gives 2.7, so the functor is evaluated on
    // reading and no earlier result is kept.
    EXPECT_EQ(source.get_wavelength(), 1.8);
    set(p, 3.0);
    EXPECT_EQ(source.get_wavelength(), 2.7);
    EXPECT_EQ(source.get_radiation_type(), 1);
    EXPECT_EQ(source.get_wavelength_units(), "A");
    // The functor takes the place of the wavelength setting, which moves the unit from index 3 to
    // index 2.
    EXPECT_EQ(setting_names(source), (std::vector<std::string>{"Name", "Notes", "Wavelength units"}));
}

TEST_F(inelastic_source_test, the_functor_belongs_to_the_source) {
    const std::vector<variable_t> variables = source.get_variables();
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_TRUE(variables[0].same_as(x));
    const std::vector<parameter_t> parameters = source.get_parameters();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].get_hash_int(), p.get_hash_int());
    const event_log log(source);
    set(p, 5.0);
    // A parameter of the functor announces a changed value, 101, where a changed setting of a
    // source announces a changed state, 100.
    EXPECT_TRUE(has_event(log, 101));
}

TEST_F(inelastic_source_test, a_clone_has_its_own_functor_and_shares_the_unit) {
    // The clone is taken before any change, so whatever it shows afterwards has reached it through
    // something shared.
    const source_t clone(deep_copy, source);
    x.set_value(1.0);
    source.replace_parameter(p, free_parameter(7.0, "q"));
    EXPECT_EQ(source.get_wavelength(), 7.0);
    // The variable is shared, so x = 1 applies to both, but the replacement touched only the
    // source's functor: the clone still computes 1 · 2 while the source gives 1 · 7.
    EXPECT_EQ(clone.get_wavelength(), 2.0);
    set(settings_of(source)[2], std::string("nm"));
    EXPECT_EQ(clone.get_wavelength_units(), "nm");
}

}  // namespace
