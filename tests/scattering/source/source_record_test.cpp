/*
 * Pins down the saved form of sources and what a load must rebuild from it. One test assembles the
 * expected record byte by byte; the others write a source, read it back and then change a setting,
 * parameter or variable of the loaded copy to see whether the source still reacts. This matters
 * because equal values alone would not show a lost subscription or a shared object split in two.
 * The class names in a record must be registered before a load can create the objects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scattering/source/sources.h"
#include "support/error_of.h"
#include "support/round_trip.h"
#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/scattering/source/source_t.h"

namespace {

using namespace archive_bytes;
using namespace test_sources;
namespace sz = ulvane::core::serialization;

class source_record_test : public ::testing::Test {
protected:
    // Runs before each test, so registration is repeated within one process and has to tolerate
    // that.
    void SetUp() override { register_source_test_classes(); }
};

// Copies the double's bytes as they lie in memory, so the result has the byte order of the machine
// running the test.
bytes_t f64(double v) {
    bytes_t out(8);
    std::memcpy(out.data(), &v, 8);
    return out;
}

// A writable setting without linked setting: name, value, description, read-only flag, link.
bytes_t setting_fields(const std::string& name, const bytes_t& value) {
    return cat({text(name), value, text(""), {0}, u32(0)});
}

TEST_F(source_record_test, fixed_wavelength_record_ends_with_the_kind) {
    const source_t source = make_source(2, 0.5, "nm");
    // The top bit accompanies each object's first appearance and the low bits number the objects:
    // the source is 1 and its four settings are 2 to 5.
    constexpr std::uint32_t first = 0x80000000u;
    // The versions of source_t, source_h and abc_source_i; then "Name" (with the version of
    // setting_t), "Notes", no constraints, the wavelength, its unit and the kind.
    const bytes_t opening = cat({u32(0), u32(first | 1), text("source_handler"), u32(0), u32(0)});
    const bytes_t name =
        cat({u32(0), u32(first | 2), text("setting_handler_string"), u32(0), setting_fields("Name", text(""))});
    // The class name is repeated for this object, but no version follows it, because "Name"
    // already wrote the version of that class. The unit below is shorter for the same reason,
    // while the wavelength is the first double setting and carries its own.
    const bytes_t notes = cat({u32(first | 3), text("setting_handler_string"), setting_fields("Notes", text(""))});
    const bytes_t wavelength =
        cat({u32(first | 4), text("setting_handler_double"), u32(0), setting_fields("Wavelength", f64(0.5))});
    const bytes_t units =
        cat({u32(first | 5), text("setting_handler_string"), setting_fields("Wavelength units", text("nm"))});
    const bytes_t expected = cat({opening, name, notes, u64(0), wavelength, units, u32(2)});
    // Both sides are turned into hex so that a mismatch prints readably.
    EXPECT_EQ(hex(write([&](sz::output_archive_t& ar) { sz::save_source_t(ar, source); })), hex(as_string(expected)));

    const source_t loaded = round_trip(source);
    EXPECT_EQ(loaded.get_radiation_type(), 2);
    EXPECT_EQ(loaded.get_wavelength(), 0.5);
    EXPECT_EQ(loaded.get_wavelength_units(), "nm");
}

TEST_F(source_record_test, a_loaded_source_is_subscribed_to_its_settings) {
    source_t loaded = round_trip(make_source(0, 1.54, "A"));
    std::vector<setting_t> settings;
    // The copies are handles to the source's own settings, so writing through one changes the
    // source. Index 2 is the wavelength, after "Name" and "Notes".
    loaded.visit_settings([&](setting_t& s) { settings.push_back(s); }, 0);
    const event_log log(loaded);
    set(settings.at(2), 1.6);
    // The whole list is compared, so a second subscription that doubled the event would fail here
    // too.
    EXPECT_EQ(log.events, std::vector<int>{100});
    EXPECT_EQ(loaded.get_wavelength(), 1.6);
}

TEST_F(source_record_test, inelastic_source_keeps_its_shared_parameter_shared) {
    const parameter_t p = free_parameter(1.5);
    // The same parameter stands on both sides of the product, giving 1.5 · 1.5 = 2.25.
    const source_t loaded = round_trip(make_inelastic_source(-1, product(p, p), "A"));
    EXPECT_EQ(loaded.get_radiation_type(), -1);
    EXPECT_EQ(loaded.get_wavelength(), 2.25);
    EXPECT_EQ(loaded.get_wavelength_units(), "A");
    const std::vector<parameter_t> parameters = loaded.get_parameters();
    ASSERT_EQ(parameters.size(), 1u);
    // The loaded parameter is a new object, independent of p.
    EXPECT_NE(parameters[0].get_hash_int(), p.get_hash_int());
    set(parameters[0], 2.0);
    // Had the load split the parameter in two, only one factor would change and the result would
    // be 2 · 1.5 = 3 instead of 4.
    EXPECT_EQ(loaded.get_wavelength(), 4.0);
}

TEST_F(source_record_test, inelastic_source_functor_reads_the_loaded_variable) {
    const variable_t x("x");
    x.set_value(0.5);
    const source_t loaded = round_trip(make_inelastic_source(1, times(x, free_parameter(3.0)), "A"));
    // The variable's value travels with the record: 0.5 · 3 = 1.5 before anything is set on the
    // loaded side.
    EXPECT_EQ(loaded.get_wavelength(), 1.5);
    const std::vector<variable_t> variables = loaded.get_variables();
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_EQ(variables[0].name(), "x");
    variables[0].set_value(2.0);
    EXPECT_EQ(loaded.get_wavelength(), 6.0);
    // The loaded functor has its own variable, so setting that one to 2 leaves the original at
    // 0.5.
    EXPECT_EQ(x.value(), 0.5);
}

// The wavelength settings of a default source are saved empty and load back empty: the load wires
// only the settings that have an implementation, here "Name" and "Notes".
TEST_F(source_record_test, a_default_source_loads_with_empty_wavelength_settings) {
    source_t source;
    source.set_shared(std::make_shared<ulvane::scattering::source::source_h<source_t>>());
    const std::string bytes = write([&](sz::output_archive_t& ar) { sz::save_source_t(ar, source); });
    source_t loaded;
    read(bytes, [&](sz::input_archive_t& ar) { sz::load_source_t(ar, loaded); });
    EXPECT_EQ(loaded.get_radiation_type(), 0);
    std::vector<setting_t> settings;
    loaded.visit_settings([&](setting_t& s) { settings.push_back(s); }, 0);
    ASSERT_EQ(settings.size(), 4u);
    EXPECT_EQ(settings[0].get_string_value(), "");
    EXPECT_EQ(settings[1].get_string_value(), "");
    EXPECT_TRUE(settings[2].empty());
    EXPECT_TRUE(settings[3].empty());
    // Only the end of the message is compared, which leaves the text before the colon open.
    EXPECT_TRUE(error_of([&] {
                    loaded.get_wavelength();
                }).ends_with(": attempt to call method of class with empty implementation"));
    // Saving the loaded source again must reproduce the record exactly, empty settings included.
    EXPECT_EQ(hex(write([&](sz::output_archive_t& ar) { sz::save_source_t(ar, loaded); })), hex(bytes));
    const event_log log(loaded);
    set(settings[1], std::string("loaded"));
    EXPECT_EQ(log.events, std::vector<int>{100});
}

TEST_F(source_record_test, registered_names_and_default_instances) {
    for (const char* name : {"source_handler", "inelastic_source_handler"}) {
        std::size_t hash = 0;
        const auto created = sz::create_registered(name, hash);
        auto* source = dynamic_cast<ulvane::scattering::source::abc_source_i*>(created.get());
        ASSERT_NE(source, nullptr) << name;
        EXPECT_EQ(source->get_radiation_type(), 0) << name;
        // The lookup goes by the dynamic type of the created object, so name to class and class to
        // name must agree.
        EXPECT_EQ(sz::registered_name_of(typeid(*source)), name);
    }
    // Registering the source classes a second time must not add names to the table.
    const std::size_t known = sz::handlers().nameToHash.size();
    ulvane::scattering::source::register_source_classes();
    EXPECT_EQ(sz::handlers().nameToHash.size(), known);
}

}  // namespace
