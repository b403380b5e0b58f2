/*
 * Checks when a recorded list of inputs counts as current. One list is filled with a parameter, a
 * setting and an expression, then a table of writes runs against it in order. After each write the
 * list is asked twice, and made_now is called so that the next step starts from a current list.
 * The steps share the same parameters and settings, so each one begins with the values left by
 * those before it.
 */
#include "ulvane/core/entities/input_revisions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/entities/test_entities.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"

namespace {

using namespace test_entities;
using ulvane::core::setting_t;
using ulvane::core::entities::input_revisions;

// Both settings in the test get the same name and text from here, so a write to one can be told
// from a write to the other only by which object it is.
setting_t text_setting(std::string value) {
    return setting_t(
        std::make_unique<ulvane::core::entities::setting_h<setting_t, std::string>>("Key", std::move(value), ""));
}

// One list of a free parameter, a setting and an expression (which has no value of its own) over
// the parameter; each step writes one value and says whether the list is still current.
TEST(input_revisions, a_list_is_stale_after_a_write_of_its_own_inputs_only) {
    parameter_t read = parameter_t::make_from_name("read"), other = parameter_t::make_from_name("other");
    setting_t key = text_setting("water"), other_key = text_setting("water");
    input_revisions inputs;
    // A list that was never started answers false, so a cache with no recorded inputs is not taken
    // as up to date.
    EXPECT_FALSE(inputs.current()) << "nothing listed yet";
    inputs.start();
    inputs.add(read);
    inputs.add(key);
    inputs.add(ulvane::core::make_plus_parameter(read, parameter_t::make_from_value(1.0)));
    // Filling the list between start and the first question is enough; made_now is not needed
    // here.
    EXPECT_TRUE(inputs.current());

    struct step_t {
        const char* write;
        std::function<void()> run;
        bool stale;
    };
    // The order matters: writing 0.0 is no change only while the parameter still holds its first
    // value, so that step comes before 5e-9. The later numbers all differ, and the setting goes
    // from water to silica and back, so each of those writes is a real change.
    const step_t steps[] = {
        {"another parameter silently", [&] { other.getp()->set_value(1e-9, true, true); }, false},
        {"another parameter with its event", [&] { other.getp()->set_value(2e-9, true, false); }, false},
        {"another setting silently", [&] { other_key.getp()->set_value(std::string("silica"), true); }, false},
        {"a new parameter made", [] { parameter_t::make_from_name("new"); }, false},
        {"the parameter to the value it holds", [&] { read.getp()->set_value(0.0, true, true); }, false},
        {"the parameter silently", [&] { read.getp()->set_value(5e-9, true, true); }, true},
        {"the parameter's raw value silently", [&] { read.getp()->set_raw_value(6e-9, true); }, true},
        {"the parameter with its event", [&] { read.getp()->set_value(7e-9, true, false); }, true},
        {"the parameter's scale", [&] { read.getp()->set_scale(2.0); }, true},
        {"the setting silently", [&] { key.getp()->set_value(std::string("silica"), true); }, true},
        {"the setting with its event", [&] { key.getp()->set_value(std::string("water"), false); }, true},
    };
    for (const step_t& step : steps) {
        step.run();
        EXPECT_EQ(inputs.current(), !step.stale) << step.write;
        // A stale answer stays until the cache is made again.
        EXPECT_EQ(inputs.current(), !step.stale) << step.write << ", asked again";
        // Without this the list would stay stale after the first counted write and the later steps
        // would prove nothing.
        inputs.made_now();
        EXPECT_TRUE(inputs.current()) << step.write << ", made again";
    }
    // The source is current at this point, so the false answer comes from the copying itself.
    input_revisions copy(inputs);
    EXPECT_FALSE(copy.current()) << "a copy knows no inputs";
}

}  // namespace
