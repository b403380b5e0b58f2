/*
 * Checks settings, which are handles to a typed value with a name, a description and rules about
 * what may be written. The tests cover the exact message of each refusal, the events that a write
 * sends, typed reading, and how copies, clones and rebuilt settings relate to their source.
 * Factory helpers make a fresh setting on each call, and write() passes a value straight to the
 * handler. Some tests depend on files and on the current directory, which the whole process
 * shares, so they set these up before use and restore them afterwards.
 */
#include "ulvane/core/entities/setting_h.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "support/error_of.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using ulvane::core::array_t;
using ulvane::core::setting_t;
using ulvane::core::setting_value_t;
using file_path_h = ulvane::core::entities::file_path_setting_h<setting_t>;
namespace fs = std::filesystem;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

setting_t file_path_setting() { return setting_t(std::make_unique<file_path_h>("File", "", "", false)); }

// Starts at 1 within 0 to 10, so the values 11 and -1 used below lie one step outside either end.
setting_t bound_int(bool readonly = false) { return setting_t::make_bound_int("n", 1, 0, 10, "", readonly); }

// The factory takes no initial value, and the setting starts at 0. The list therefore has to
// contain 0, or the factory itself throws, as the row with {1, 2} shows.
setting_t int_option(std::vector<int> options) {
    return setting_t::make_int_option("o", array_t<int>::make_from_vector(options), "");
}

// The value must be "a" or "b"; with another one the factory throws before a setting exists.
setting_t string_option(std::string value) {
    return setting_t::make_string_option("s", std::move(value), array_t<std::string>::make_from_vector({"a", "b"}), "");
}

// Takes the variant type, so a test can pass a value of the wrong alternative and see how the
// handler answers. The false asks for a normal write, one that is not silent.
void write(const setting_t& setting, setting_value_t value) { setting.get_shared()->set_value(value, false); }

// A regular file that cannot be opened for reading: a file without permissions, or, for a user
// that ignores permissions, a write-only kernel attribute. Empty when there is none.
std::string unreadable_file() {
    const fs::path locked = fs::temp_directory_path() / "ulvane_setting_test_locked";
    // The temporary stream is closed at the end of this statement, so the content is written
    // before the permissions are taken away.
    std::ofstream(locked) << "x";
    fs::permissions(locked, fs::perms::none);
    // Opening the file is the real test: a user who ignores permissions can still read it, and
    // then the search goes on below.
    if (!std::ifstream(locked).is_open()) return locked.string();
    fs::remove(locked);
    std::error_code error;
    // With the error_code overload a missing /sys/bus gives an end iterator instead of an
    // exception, so the loop is skipped and the function returns an empty string.
    for (const auto& bus : fs::directory_iterator("/sys/bus", error)) {
        const fs::path attribute = bus.path() / "uevent";
        if (fs::is_regular_file(attribute, error) && !std::ifstream(attribute).is_open()) return attribute.string();
    }
    return {};
}

TEST(setting, every_message) {
    // The file messages contain absolute paths, so the expected texts are put together at run time
    // from the current and the temporary directory.
    const std::string cwd = fs::current_path().string();
    const std::string directory = fs::temp_directory_path().string();
    const std::string locked = unreadable_file();
    // An action runs only in the loop at the end and makes its own setting, so no row depends on
    // what another one did.
    struct row {
        const char* what;
        std::function<void()> action;
        std::string message;
    };
    // Some rows fix the order of the checks: 50 is out of range for a read-only setting, and the
    // read-only message wins. The double in "value 2.500000" shows six decimals, the form that
    // std::to_string gives.
    std::vector<row> rows = {
        {"read-only", [] { write(bound_int(true), 5); }, "Attempt to set value of a readonly setting."},
        {"read-only before range", [] { write(bound_int(true), 50); }, "Attempt to set value of a readonly setting."},
        {"default instance",
         [] {
             // A default-constructed handler refuses writes as if it were read-only, even with a
             // value of the right type.
             setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>())
                 .getp()
                 ->set_value(1, false);
         },
         "Attempt to set value of a readonly setting."},
        {"int range", [] { write(bound_int(), 11); }, "value 11 is out of boundaries"},
        {"int range below", [] { write(bound_int(), -1); }, "value -1 is out of boundaries"},
        {"double range", [] { write(setting_t::make_bound_double("d", 1.0, 0.0, 2.0, "", false), 2.5); },
         "value 2.500000 is out of boundaries"},
        {"int option",
         [] {
             write(int_option({0, 1, 2}), 3);
         },
         "option_setting: wrong value 3"},
        {"string option", [] { write(string_option("a"), std::string("c")); }, "option_setting: wrong value c"},
        {"missing file", [] { write(file_path_setting(), std::string("no_such_file")); },
         "File does not exist: " + (fs::path(cwd) / "no_such_file").string()},
        {"directory", [directory] { write(file_path_setting(), directory); },
         "Path is not a regular file: " + directory},
        {"min > max", [] { setting_t::make_bound_int("n", 0, 2, 1, "", false); },
         "Setting n: Wrong boundaries min > max"},
        {"double min > max", [] { setting_t::make_bound_double("d", 0, 2, 1, "", false); },
         "Setting d: Wrong boundaries min > max"},
        {"initial int", [] { setting_t::make_bound_int("n", 5, 0, 1, "", false); },
         "Setting n: Initial value is out of boundaries"},
        {"initial double", [] { setting_t::make_bound_double("d", -0.5, 0, 1, "", false); },
         "Setting d: Initial value is out of boundaries"},
        {"string option factory", [] { string_option("z"); }, "option_setting: wrong value z"},
        {"int option without 0",
         [] {
             // No write takes place here. The refused value in the message is the 0 that the
             // setting would start with.
             int_option({1, 2});
         },
         "option_setting: wrong value 0"},
        {"rebuild int",
         [] { ulvane::core::rebuild_bound_int_setting(setting_t::make_bound_int("t", 2000, 0, 5000, "", false)); },
         "Setting t: Initial value is out of boundaries"},
        {"rebuild double",
         [] {
             // The value 0.5 was valid in 0 to 1, but the new minimum is 0.6, so the rebuilt
             // setting is refused. The row above works the same way: 2000 fits 0 to 5000 but not
             // the rebuilt range, which ends at 1000.
             ulvane::core::rebuild_bound_double_setting(setting_t::make_bound_double("t", 0.5, 0, 1, "", false), 0.6,
                                                        1);
         },
         "Setting t: Initial value is out of boundaries"},
        {"NaN value", [] { write(setting_t::make_bound_double("d", 1.0, 0.0, 2.0, "", false), nan); },
         "value NaN is not allowed"},
        {"NaN initial value", [] { setting_t::make_bound_double("d", nan, 0, 1, "", false); },
         "Setting d: Initial value NaN is not allowed"},
        {"NaN minimum", [] { setting_t::make_bound_double("d", 0, nan, 1, "", false); },
         "Setting d: NaN boundaries are not allowed"},
        {"NaN maximum",
         [] {
             // Comparisons with NaN are false, so neither min > max nor a range test would catch
             // it. NaN therefore has messages of its own, for a value and for either boundary.
             ulvane::core::rebuild_bound_double_setting(setting_t::make_bound_double("d", 0.5, 0, 1, "", false), 0,
                                                        nan);
         },
         "Setting d: NaN boundaries are not allowed"},
    };
    // The row is added only when an unreadable file was found; otherwise the skip is printed, so
    // the gap shows in the output.
    if (!locked.empty())
        rows.push_back(
            {"unreadable file", [locked] { write(file_path_setting(), locked); }, "Could not open file: " + locked});
    else
        std::cout << "no unreadable regular file on this machine: the \"Could not open file\" row is left out\n";
    for (const auto& r : rows) EXPECT_EQ(error_of(r.action), r.message) << r.what;
    // Runs after the rows, because the file must exist while its row is checked. A path under
    // /sys/ belongs to the kernel and stays; just the temporary file is deleted.
    if (!locked.empty() && locked.find("/sys/") != 0) fs::remove(locked);
}

TEST(setting, a_refused_write_changes_nothing_and_dispatches_nothing) {
    const setting_t s = bound_int();
    int events = 0;
    const auto listener = s.bind(101, [&] { ++events; });
    EXPECT_THROW(write(s, 11), ulvane::ulvane_exc);
    // Values are not converted between alternatives: a double for an int setting, or an int for a
    // string setting, throws std::bad_variant_access instead of ulvane_exc.
    EXPECT_THROW(write(s, 2.0), std::bad_variant_access);
    EXPECT_THROW(write(setting_t::make_from_strings("n", "", ""), 2), std::bad_variant_access);
    EXPECT_EQ(s.get_int_value(), 1);
    EXPECT_EQ(events, 0);
}

TEST(setting, every_accepted_write_dispatches_101_unless_silent) {
    const setting_t s = setting_t::make_from_strings("Name", "box", "a name");
    int changes = 0, state = 0;
    const auto on_value = s.bind(101, [&] { ++changes; });
    const auto on_state = s.bind(100, [&] { ++state; });
    // The copy shares its handler with s, so writes through it reach the listeners that were bound
    // through s.
    setting_t copy = s;
    copy.set_string_value("box");
    // Writing the value already held still counts as a change. These two writes give the expected
    // 2, and the silent write below stores "quiet" without adding a third.
    copy.set_string_value("box");
    s.get_shared()->set_value(std::string("quiet"), true);
    EXPECT_EQ(changes, 2);
    // A value write sends 101 and not 100.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(s.get_string_value(), "quiet");
}

TEST(setting, accessors_read_one_alternative) {
    const setting_t b(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("b", true, "", false));
    EXPECT_TRUE(b.get_bool_value());
    // Reading follows the same rule as writing: a bool is not turned into an int.
    EXPECT_THROW(b.get_int_value(), std::bad_variant_access);
    EXPECT_EQ(bound_int().get_int_value(), 1);
    EXPECT_THROW(bound_int().get_double_value(), std::bad_variant_access);
    EXPECT_EQ(setting_t::make_bound_double("d", 0.25, 0, 1, "", false).get_double_value(), 0.25);
    EXPECT_EQ(setting_t::make_from_string_value("v").get_string_value(), "v");
    EXPECT_THROW(setting_t::make_from_string_value("v").get_bool_value(), std::bad_variant_access);
    // An empty handle has no handler to ask, and this is reported as ulvane_exc rather than as a
    // variant error.
    EXPECT_THROW(setting_t().get_int_value(), ulvane::ulvane_exc);
    EXPECT_THROW(setting_t().set_string_value("x"), ulvane::ulvane_exc);
}

TEST(setting, descriptive_fields_limits_and_options) {
    const setting_t s = setting_t::make_from_strings("Name", "box", "the name");
    const auto* impl = s.getp();
    EXPECT_EQ(impl->get_name(), "Name");
    EXPECT_EQ(impl->get_description(), "the name");
    EXPECT_FALSE(impl->is_read_only());
    // A setting without a range reports two false values as its limits, not an empty or numeric
    // pair.
    EXPECT_EQ(impl->get_limits(), std::make_pair(setting_value_t(false), setting_value_t(false)));
    EXPECT_TRUE(impl->get_options().empty());
    // The variant compares the held type as well as the number, so the limits of an int setting
    // must be ints; 0.0 and 10.0 would not match.
    EXPECT_EQ(bound_int().getp()->get_limits(), std::make_pair(setting_value_t(0), setting_value_t(10)));
    EXPECT_EQ(string_option("b").getp()->get_options(),
              (std::vector<setting_value_t>{std::string("a"), std::string("b")}));
    EXPECT_EQ(int_option({0, 4}).getp()->get_options(), (std::vector<setting_value_t>{0, 4}));
}

TEST(setting, edge_values_that_are_accepted) {
    // A range of a single point is valid, since only min > max is refused. The lines below show
    // that both ends of a range belong to it: 0 is accepted as the initial value and 1.0 as a new
    // one.
    const setting_t point = setting_t::make_bound_int("p", 3, 3, 3, "", false);
    write(point, 3);
    const setting_t d = setting_t::make_bound_double("d", 0, 0, 1, "", false);
    write(d, 1.0);
    EXPECT_EQ(d.get_double_value(), 1.0);
    write(string_option("a"), std::string("b"));
}

TEST(setting, clone_copies_and_copies_share) {
    const setting_t source = setting_t::make_bound_double("tol", 0.5, 0, 1, "tolerance", false);
    // clone() returns a raw pointer that the caller owns, hence the unique_ptr.
    const std::unique_ptr<setting_t> clone(source.clone());
    EXPECT_NE(clone->get_hash_int(), source.get_hash_int());
    EXPECT_EQ(clone->get_double_value(), 0.5);
    EXPECT_EQ(clone->getp()->get_limits(), source.getp()->get_limits());
    EXPECT_EQ(clone->getp()->get_description(), "tolerance");
    write(*clone, 0.75);
    EXPECT_EQ(source.get_double_value(), 0.5);
    // The limits come along with the clone and are enforced there, not just reported.
    EXPECT_THROW(write(*clone, 1.5), ulvane::ulvane_exc);

    const setting_t shared = source;
    write(shared, 0.25);
    EXPECT_EQ(source.get_double_value(), 0.25);
    // Cloning an empty handle gives a new empty handle, not a null pointer.
    EXPECT_TRUE(std::unique_ptr<setting_t>(setting_t().clone())->empty());

    const setting_t options = string_option("a");
    const std::unique_ptr<setting_t> option_clone(options.clone());
    EXPECT_EQ(option_clone->getp()->get_options(), options.getp()->get_options());
    // check() reports a refusal through its result and this text instead of throwing. That the
    // clone refuses a missing path shows that it is still a file setting and not a plain string
    // one.
    std::string message;
    EXPECT_FALSE(
        std::unique_ptr<setting_t>(file_path_setting().clone())->getp()->check(std::string("no_such"), message));
}

TEST(setting, rebuilt_settings_are_independent_copies) {
    // The value 40 fits both the old range and the rebuilt range of 0 to 1000. Being read-only
    // does not prevent the rebuild, since a new setting is made and nothing is written to this
    // one; the flag is carried over.
    const setting_t limit = setting_t::make_bound_int("Iterations", 40, 0, 5000, "limit", true);
    const setting_t rebuilt = ulvane::core::rebuild_bound_int_setting(limit);
    EXPECT_NE(rebuilt.get_hash_int(), limit.get_hash_int());
    EXPECT_EQ(rebuilt.get_int_value(), 40);
    EXPECT_EQ(rebuilt.getp()->get_name(), "Iterations");
    EXPECT_TRUE(rebuilt.getp()->is_read_only());
    EXPECT_EQ(rebuilt.getp()->get_limits(), std::make_pair(setting_value_t(0), setting_value_t(1000)));
    const setting_t tolerance = ulvane::core::rebuild_bound_double_setting(
        setting_t::make_bound_double("Tolerance", 1e-3, 0, 10, "", false), 0, 1);
    EXPECT_EQ(tolerance.getp()->get_limits(), std::make_pair(setting_value_t(0.0), setting_value_t(1.0)));
    EXPECT_THROW(ulvane::core::rebuild_bound_int_setting(setting_t::make_from_string_value("x")),
                 std::bad_variant_access);
}

// The check resolves a relative path against the current directory; the setting keeps the text
// it was given, as a string setting would.
TEST(setting, a_relative_file_path_is_checked_in_the_current_directory_and_stored_as_given) {
    const fs::path directory = fs::temp_directory_path() / "ulvane_setting_test_dir";
    fs::create_directories(directory / "sub");
    std::ofstream(directory / "data.txt") << "1 2 3\n";
    // Remembered because the current directory belongs to the whole process, and it is put back at
    // the end.
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    setting_t file = file_path_setting();
    file.set_string_value("data.txt");
    EXPECT_EQ(file.get_string_value(), "data.txt");
    // The path is resolved for the check only; the stored text keeps its "sub/.." part.
    file.set_string_value("sub/../data.txt");
    EXPECT_EQ(file.get_string_value(), "sub/../data.txt");
    // The same text "data.txt" is now looked up in sub, where no such file exists, so a path
    // accepted before is refused here and the earlier value stays.
    fs::current_path(directory / "sub");
    EXPECT_EQ(error_of([&] { file.set_string_value("data.txt"); }),
              "File does not exist: " + (directory / "sub" / "data.txt").string());
    EXPECT_EQ(file.get_string_value(), "sub/../data.txt");
    // An empty text is accepted without a file check, which lets a setting go back to naming no
    // file.
    file.set_string_value("");
    EXPECT_EQ(file.get_string_value(), "");
    // Leaves the directory before the next line deletes it, so the process is not left in a
    // removed directory.
    fs::current_path(previous);
    fs::remove_all(directory);
}

}  // namespace
