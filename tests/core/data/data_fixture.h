#pragma once

// Helpers of the fitting-data tests: data sets built from plain numbers, text data sets over files
// in a private directory, event counting and archive round trips.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/round_trip.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/scoped_connection_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/setting_value.h"

namespace data_fixture {

using ulvane::core::array_t;
using ulvane::core::data_t;

array_t<double> numbers(std::initializer_list<double> values);
array_t<bool> flags(std::initializer_list<bool> values);
std::vector<double> as_vector(const array_t<double>& array);

// An in-memory data set of D coordinates per point.
data_t make_data(std::initializer_list<double> coordinates, std::initializer_list<double> values,
                 std::initializer_list<double> errors, std::size_t domain_size);

// The nine settings of a text data set, with the values the tests start from.
struct text_settings_t {
    std::string path;
    std::string delimiter = " ";
    int header_lines = 0;
    std::string comment_prefix = "#";
    std::string coord_columns = "0";
    int intensity_column = 1;
    int errors_column = 2;
    int max_rows = 0;
    double coord_scale = 1.0;
    // "File Path" as a file-path setting, which refuses a write naming no readable file, in place
    // of a plain string setting.
    bool checked_path = false;
    // In place of the plain "Delimiter" setting, when set.
    ulvane::core::setting_t delimiter_setting;
};

// Built from the settings; nothing is read until a setting changes.
data_t make_text_data(const text_settings_t& settings, bool raise_errors = false);
// Writes a setting of the data set by its name, announcing the change unless `silent`.
void set_setting(data_t& data, const std::string& name, const ulvane::core::setting_value_t& value,
                 bool silent = false);
// Built, then read once by announcing its path again.
data_t load_text_data(const text_settings_t& settings, bool raise_errors = false);

// Counts event 100 of a handle.
struct state_changes_t {
    explicit state_changes_t(const ulvane::core::event_dispatcher_interface_t& handle);
    int count = 0;
    ulvane::core::scoped_connection_t connection;
};

using archive_bytes::loaded;
using archive_bytes::round_trip;
using archive_bytes::saved;

// A directory of its own for each test, removed afterwards.
class data_files_test : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
    // Writes the file and returns its absolute path.
    std::string write_file(const std::string& name, const std::string& contents) const;

    std::filesystem::path m_directory;
};

}  // namespace data_fixture
