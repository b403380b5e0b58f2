/*
 * Builds the objects the data tests work on and gives a test a directory for its files. A text
 * data set takes its nine settings from a text_settings_t in make_text_data; load_text_data then
 * writes the path once more through set_setting, and that announced change is what starts the
 * reading. The fixture class registers the startup classes once for a suite, then makes the
 * directory before a test body and deletes it after. Files must therefore be written inside a
 * test, before a data set is loaded from them.
 */
#include "core/data/data_fixture.h"

#include <climits>
#include <fstream>
#include <memory>
#include <utility>

#include <unistd.h>

#include "ulvane/core/data/data_h.h"
#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/registry/startup_registration.h"

namespace data_fixture {

using ulvane::core::setting_t;

array_t<double> numbers(std::initializer_list<double> values) { return array_t<double>::make_from_vector(values); }

array_t<bool> flags(std::initializer_list<bool> values) { return array_t<bool>::make_from_vector(values); }

std::vector<double> as_vector(const array_t<double>& array) { return {array.begin(), array.end()}; }

data_t make_data(std::initializer_list<double> coordinates, std::initializer_list<double> values,
                 std::initializer_list<double> errors, std::size_t domain_size) {
    return data_t(std::make_unique<ulvane::core::data::data_h<data_t>>(numbers(coordinates), numbers(values),
                                                                       numbers(errors), domain_size));
}

namespace {

setting_t int_setting(const std::string& name, int value) {
    // The bounds span the whole int range, so a negative header count or a column index of -1
    // stays within them.
    return setting_t::make_bound_int(name, value, INT_MIN, INT_MAX, "", false);
}

}  // namespace

// The settings are told apart by position, so their order here must follow the constructor of
// text_data_h. An empty delimiter_setting handle selects the plain string setting built from
// s.delimiter.
data_t make_text_data(const text_settings_t& s, bool raise_errors) {
    return data_t(std::make_unique<ulvane::core::data::text_data_h<data_t>>(
        s.checked_path ? setting_t(std::make_unique<ulvane::core::entities::file_path_setting_h<setting_t>>(
                             "File Path", s.path, "", false))
                       : setting_t::make_from_strings("File Path", s.path, ""),
        s.delimiter_setting.empty() ? setting_t::make_from_strings("Delimiter", s.delimiter, "") : s.delimiter_setting,
        int_setting("Header Lines", s.header_lines),
        setting_t::make_from_strings("Comment Prefix", s.comment_prefix, ""),
        setting_t::make_from_strings("Coord Columns", s.coord_columns, ""),
        int_setting("Intensity Column", s.intensity_column), int_setting("Errors Column", s.errors_column),
        int_setting("Max Rows", s.max_rows),
        setting_t::make_bound_double("Coord Scale", s.coord_scale, 1e-12, 1e12, "", false), raise_errors));
}

void set_setting(data_t& data, const std::string& name, const ulvane::core::setting_value_t& value, bool silent) {
    bool found = false;
    data.visit_settings(
        [&](setting_t& setting) {
            // The visit goes on after a match, so the flag keeps a second setting of the same name
            // from being written too.
            if (found || setting.getp()->get_name() != name) return;
            found = true;
            setting.getp()->set_value(value, silent);
        },
        0);
    // A failed ASSERT returns from this function only; the caller carries on with the data set
    // unchanged.
    ASSERT_TRUE(found) << "no setting " << name;
}

data_t load_text_data(const text_settings_t& settings, bool raise_errors) {
    data_t data = make_text_data(settings, raise_errors);
    set_setting(data, "File Path", settings.path);
    return data;
}

// The lambda keeps the address of this object, so the counter must stay where it was built while
// it is connected. count is declared before connection and is therefore already zero when the
// binding is made.
state_changes_t::state_changes_t(const ulvane::core::event_dispatcher_interface_t& handle)
    : connection(handle.bind(ulvane::core::state_changed_event, [this] { ++count; })) {}

void data_files_test::SetUpTestSuite() { ulvane::registry::register_startup_classes(); }

void data_files_test::SetUp() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id separates test programs running at the same time, and the suite and test
    // names separate tests within one program.
    m_directory = std::filesystem::temp_directory_path() /
                  ("ulvane_data_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name());
    std::filesystem::create_directories(m_directory);
}

void data_files_test::TearDown() { std::filesystem::remove_all(m_directory); }

std::string data_files_test::write_file(const std::string& name, const std::string& contents) const {
    const std::filesystem::path path = m_directory / name;
    // Binary mode keeps line ends such as "\r\n" exactly as given. The temporary stream is closed
    // at the end of this statement, so the contents have left its buffer before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
}

}  // namespace data_fixture
