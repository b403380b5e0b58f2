// The text data set over real files: when the file is read, what a failed read leaves, the
// paths it opens, and its archive record.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/data/data_fixture.h"
#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace data_fixture;
namespace fs = std::filesystem;

std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

class text_data_test : public data_files_test {
protected:
    text_settings_t settings_for(const std::string& contents) const {
        text_settings_t settings;
        settings.path = write_file("data.txt", contents);
        return settings;
    }
};

TEST_F(text_data_test, header_lines_are_skipped_unread) {
    auto settings = settings_for("a\nb\n1 2 3\n");
    settings.header_lines = 2;
    const data_t data = load_text_data(settings);
    EXPECT_EQ(data.get_error_message(), "");
    EXPECT_EQ(as_vector(data.get_coordinates()), (std::vector<double>{1}));
    EXPECT_EQ(as_vector(data.get_values()), (std::vector<double>{2}));
    EXPECT_EQ(as_vector(data.get_errors()), (std::vector<double>{3}));
    EXPECT_EQ(data.count_points(), 1u);
    EXPECT_EQ(data.count_variables(), 1u);
}

TEST_F(text_data_test, coord_scale_scales_the_coordinates_only_and_no_errors_column_gives_signed_roots) {
    auto settings = settings_for("2 4 1\n6 -9 1\n");
    settings.coord_scale = 0.5;
    settings.errors_column = -1;
    const data_t data = load_text_data(settings);
    EXPECT_EQ(as_vector(data.get_coordinates()), (std::vector<double>{1, 3}));
    EXPECT_EQ(as_vector(data.get_values()), (std::vector<double>{4, -9}));
    EXPECT_EQ(data.get_errors().size(), 0u);
    EXPECT_EQ(as_vector(data.get_masked_errors()), (std::vector<double>{2, -3}));
}

TEST_F(text_data_test, a_failed_read_keeps_the_previous_numbers_and_leaves_its_message) {
    auto settings = settings_for("1 2 3\n4 5 6\n");
    data_t data = load_text_data(settings);
    const fs::path missing = fs::path(settings.path).parent_path() / "missing.txt";
    const std::string directory = fs::path(settings.path).parent_path().string();
    const struct {
        const char* setting;
        ulvane::core::setting_value_t value;
        std::string message;
    } cases[] = {
        {"Coord Columns", std::string("x"), "Coord Columns must specify at least one column index."},
        // A column named again is read into every point again: 10^5 repeats made 10^5 copies of
        // the file's column.
        {"Coord Columns", repeated("0,", 100000),
         "Coord Columns lists 100000 column indices, more than 4 coordinates for each of the 3 numbers read up "
         "to line 1."},
        {"File Path", std::string(""), "File path is empty."},
        {"File Path", missing.string(), "File does not exist: " + missing.string()},
        {"File Path", directory, "Path is not a regular file: " + directory},
        {"File Path", std::string("/dev/zero"), "Path is not a regular file: /dev/zero"},
        {"File Path", settings.path + std::string(1, '\0') + "x", "File path holds a NUL character."},
        {"Intensity Column", 7, "Intensity column index 7 out of range at line 1 (row has 3 columns)."},
    };
    for (const auto& c : cases) {
        set_setting(data, c.setting, c.value);
        EXPECT_EQ(data.get_error_message(), c.message) << c.setting;
        EXPECT_EQ(as_vector(data.get_values()), (std::vector<double>{2, 5})) << c.setting;
        EXPECT_EQ(data.count_points(), 2u);
        // Back to a good state for the next case.
        set_setting(data, "Coord Columns", std::string("0"));
        set_setting(data, "Intensity Column", 1);
        set_setting(data, "File Path", settings.path);
        EXPECT_EQ(data.get_error_message(), "");
    }
}

// Lines ended by a carriage return alone (1e-320 is 2024.02 times the smallest subnormal), and a
// file of one row longer than the read buffer.
TEST_F(text_data_test, carriage_return_line_ends_subnormal_numbers_and_long_rows_load) {
    const data_t data = load_text_data(settings_for("1 2 3\r4 1e-320 6\r7 8 9\r"));
    EXPECT_EQ(data.get_error_message(), "");
    EXPECT_EQ(as_vector(data.get_coordinates()), (std::vector<double>{1, 4, 7}));
    EXPECT_EQ(as_vector(data.get_values()),
              (std::vector<double>{2, 2024 * std::numeric_limits<double>::denorm_min(), 8}));
    EXPECT_EQ(as_vector(data.get_errors()), (std::vector<double>{3, 6, 9}));

    std::string row = "0.5 1.5 2.5";
    for (int i = 0; i < 100000; ++i) row += " 7";
    const data_t wide = load_text_data(settings_for(row));
    EXPECT_EQ(wide.get_error_message(), "");
    EXPECT_EQ(as_vector(wide.get_values()), (std::vector<double>{1.5}));
    EXPECT_EQ(as_vector(wide.get_errors()), (std::vector<double>{2.5}));
}

TEST_F(text_data_test, a_relative_path_is_taken_from_the_current_directory) {
    const auto settings = settings_for("1 2 3\n");
    const fs::path previous = fs::current_path();
    fs::current_path(fs::path(settings.path).parent_path());
    data_t data = make_text_data(settings);
    set_setting(data, "File Path", std::string("data.txt"));
    set_setting(data, "File Path", std::string("absent.txt"));
    fs::current_path(previous);
    EXPECT_EQ(data.get_error_message(),
              "File does not exist: " + (fs::path(settings.path).parent_path() / "absent.txt").string());
    EXPECT_EQ(data.count_points(), 1u);
}

TEST_F(text_data_test, errors_are_raised_to_the_writer_of_the_setting_after_the_subscribers_learned_of_it) {
    auto settings = settings_for("1 2 3\n");
    data_t data = load_text_data(settings, true);
    const state_changes_t changes(data);
    try {
        set_setting(data, "Intensity Column", 3);
        ADD_FAILURE() << "not raised";
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_STREQ(error.what(), "Intensity column index 3 out of range at line 1 (row has 3 columns).");
    }
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(data.count_points(), 1u);
}

TEST_F(text_data_test, a_read_setting_reloads_at_once_and_resets_the_mask) {
    data_t data = load_text_data(settings_for("1 2 3\n4 5 6\n7 8 9\n"));
    data.set_mask(flags({true, false, true}));
    EXPECT_EQ(data.count_points(), 2u);
    set_setting(data, "Intensity Column", 2);
    EXPECT_EQ(as_vector(data.get_values()), (std::vector<double>{3, 6, 9}));
    EXPECT_EQ(data.count_points(), 3u);
}

TEST_F(text_data_test, values_errors_and_masks_set_later_stay_until_a_read_setting_changes) {
    auto settings = settings_for("1 4 1\n2 9 1\n3 16 1\n");
    data_t data = load_text_data(settings);
    const state_changes_t changes(data);
    data.set_mask(flags({false, true, true}));
    EXPECT_EQ(changes.count, 1);
    data.set_values(numbers({0, 100, 200}));
    data.set_errors(numbers({7, 8, 9}));
    data.apply_mask();
    EXPECT_EQ(changes.count, 4);
    // Neither a new name nor a new file on disk is a reason to read it again.
    write_file("data.txt", "1 1 1\n");
    data.set_name("sample A");
    EXPECT_EQ(as_vector(data.get_masked_values()), (std::vector<double>{100, 200}));
    EXPECT_EQ(as_vector(data.get_masked_errors()), (std::vector<double>{8, 9}));
    // The path announced again reads the file as it now is.
    set_setting(data, "File Path", settings.path);
    EXPECT_EQ(as_vector(data.get_masked_values()), (std::vector<double>{1}));
}

TEST_F(text_data_test, a_clone_shares_the_settings_and_both_reload) {
    auto settings = settings_for("1 2 3\n4 5 6\n");
    data_t data = load_text_data(settings);
    const std::unique_ptr<data_t> clone(data.clone());
    EXPECT_EQ(as_vector(clone->get_values()), (std::vector<double>{2, 5}));
    set_setting(data, "Intensity Column", 0);
    EXPECT_EQ(as_vector(clone->get_values()), (std::vector<double>{1, 4}));
    EXPECT_EQ(as_vector(data.get_values()), (std::vector<double>{1, 4}));
}

// Also when "File Path" is a file-path setting: its file test belongs to a write, not to a load.
TEST_F(text_data_test, an_archive_whose_file_is_gone_loads_empty_with_the_message) {
    for (const bool checked_path : {false, true}) {
        auto settings = settings_for("1 2 3\n4 5 6\n");
        settings.checked_path = checked_path;
        data_t data = load_text_data(settings);
        data.set_mask(flags({false, true}));
        const std::string bytes = saved(data);
        const data_t back = loaded<data_t>(bytes);
        EXPECT_EQ(back.count_points(), 2u) << checked_path;
        EXPECT_EQ(as_vector(back.get_values()), (std::vector<double>{2, 5})) << checked_path;

        fs::remove(settings.path);
        data_t gone = loaded<data_t>(bytes);
        EXPECT_EQ(gone.count_points(), 0u) << checked_path;
        EXPECT_EQ(gone.get_error_message(), "File does not exist: " + settings.path) << checked_path;
        EXPECT_EQ(gone.get_mask().size(), 2u) << checked_path;
        EXPECT_EQ(gone.get_domain_size(), 1u) << checked_path;
        EXPECT_EQ(saved(gone), bytes) << checked_path;

        // The file back in place, announcing the path reads it.
        write_file("data.txt", "7 8 9\n");
        set_setting(gone, "File Path", settings.path);
        EXPECT_EQ(gone.get_error_message(), "") << checked_path;
        EXPECT_EQ(as_vector(gone.get_values()), (std::vector<double>{8})) << checked_path;
    }
}

// Coordinate columns in any order give the file's numbers in that order, a column named again
// once more in every point, in a data set saved and loaded and in an archive of the release that
// took repeated columns, more of them than a row has numbers as well. A list that repeats a column
// a thousand times is refused at the first row, before the rest of the file is read.
TEST_F(text_data_test, coordinate_columns_are_read_in_list_order_a_repeated_one_again) {
    const auto settings = settings_for("1 2 3\n4 5 6\n");
    data_t data = load_text_data(settings);
    set_setting(data, "Coord Columns", std::string("2, 0"));
    EXPECT_EQ(data.get_error_message(), "");
    EXPECT_EQ(as_vector(data.get_coordinates()), (std::vector<double>{3, 1, 6, 4}));
    EXPECT_EQ(data.get_domain_size(), 2u);
    EXPECT_EQ(data.count_points(), 2u);
    const std::string bytes = saved(data);
    EXPECT_EQ(as_vector(loaded<data_t>(bytes).get_coordinates()), (std::vector<double>{3, 1, 6, 4}));

    set_setting(data, "Coord Columns", std::string("0,0"));
    EXPECT_EQ(data.get_error_message(), "");
    const data_t back = loaded<data_t>(saved(data));
    using archive_bytes::text;
    const data_t old =
        loaded<data_t>(archive_bytes::with_setting_value(bytes, "Coord Columns", text("2, 0"), text("0,0")));
    for (const data_t* d : std::initializer_list<const data_t*>{&data, &back, &old}) {
        EXPECT_EQ(d->get_error_message(), "");
        EXPECT_EQ(as_vector(d->get_coordinates()), (std::vector<double>{1, 1, 4, 4}));
        EXPECT_EQ(as_vector(d->get_values()), (std::vector<double>{2, 5}));
        EXPECT_EQ(d->get_domain_size(), 2u);
        EXPECT_EQ(d->count_points(), 2u);
    }
    const data_t thrice =
        loaded<data_t>(archive_bytes::with_setting_value(bytes, "Coord Columns", text("2, 0"), text("2,0,2")));
    EXPECT_EQ(as_vector(thrice.get_coordinates()), (std::vector<double>{3, 1, 3, 6, 4, 6}));
    // More columns listed than a row has numbers.
    const data_t four =
        loaded<data_t>(archive_bytes::with_setting_value(bytes, "Coord Columns", text("2, 0"), text("1, 2,0 ,2")));
    EXPECT_EQ(four.get_error_message(), "");
    EXPECT_EQ(four.get_domain_size(), 4u);
    EXPECT_EQ(as_vector(four.get_coordinates()), (std::vector<double>{2, 3, 1, 3, 5, 6, 4, 6}));
    EXPECT_EQ(four.count_points(), 2u);

    set_setting(data, "File Path", write_file("long.txt", repeated("1 2 3\n", 100000)));
    EXPECT_EQ(data.count_points(), 100000u);
    const data_t many = loaded<data_t>(
        archive_bytes::with_setting_value(saved(data), "Coord Columns", text("0,0"), text(repeated("1,", 1000))));
    EXPECT_EQ(many.get_error_message(),
              "Coord Columns lists 1000 column indices, more than 4 coordinates for each of the 3 numbers read up to "
              "line 1.");
    EXPECT_EQ(many.get_coordinates().size(), 0u);
}

TEST_F(text_data_test, a_version_0_record_gets_coord_scale_1) {
    auto settings = settings_for("2 4 1\n");
    // Without "Coord Scale" the record is that of the first version but for the empty ninth
    // setting (a 0 id before the 28 bytes of the empty mask and the 8 of D) and the version 1.
    auto source = std::make_shared<ulvane::core::data::text_data_h<data_t>>(
        ulvane::core::setting_t::make_from_strings("File Path", settings.path, ""),
        ulvane::core::setting_t::make_from_strings("Delimiter", " ", ""),
        ulvane::core::setting_t::make_bound_int("Header Lines", 0, -10, 10, "", false),
        ulvane::core::setting_t::make_from_strings("Comment Prefix", "#", ""),
        ulvane::core::setting_t::make_from_strings("Coord Columns", "0", ""),
        ulvane::core::setting_t::make_bound_int("Intensity Column", 1, -10, 10, "", false),
        ulvane::core::setting_t::make_bound_int("Errors Column", 2, -10, 10, "", false),
        ulvane::core::setting_t::make_bound_int("Max Rows", 0, -10, 10, "", false), ulvane::core::setting_t());
    // Put in a handle without wiring: there is no ninth setting to subscribe to.
    data_t unwired;
    unwired.set_shared(std::move(source));
    std::string bytes = saved(unwired);
    const std::string name = "text_data_handler";
    const std::size_t version_at = bytes.find(name) + name.size();
    ASSERT_EQ(bytes.substr(version_at, 4), std::string("\1\0\0\0", 4));
    bytes[version_at] = 0;
    const std::size_t ninth_at = bytes.size() - 36 - 4;
    ASSERT_EQ(bytes.substr(ninth_at, 4), std::string(4, '\0'));
    bytes.erase(ninth_at, 4);

    data_t back = loaded<data_t>(bytes);
    EXPECT_EQ(back.get_error_message(), "");
    EXPECT_EQ(as_vector(back.get_coordinates()), (std::vector<double>{2}));
    bool found = false;
    back.visit_settings(
        [&](ulvane::core::setting_t& setting) {
            if (setting.getp()->get_name() != "Coord Scale") return;
            found = true;
            EXPECT_EQ(setting.get_double_value(), 1.0);
            const auto [low, high] = setting.getp()->get_limits();
            EXPECT_EQ(std::get<double>(low), 1e-12);
            EXPECT_EQ(std::get<double>(high), 1e12);
            EXPECT_FALSE(setting.getp()->is_read_only());
        },
        0);
    EXPECT_TRUE(found);
    set_setting(back, "Coord Scale", 2.0);
    EXPECT_EQ(as_vector(back.get_coordinates()), (std::vector<double>{4}));
}

TEST_F(text_data_test, nothing_is_read_on_construction_and_the_settings_are_visited_after_name_and_notes) {
    data_t data = make_text_data(settings_for("1 2 3\n"));
    EXPECT_EQ(data.count_points(), 0u);
    std::vector<std::string> names;
    data.visit_settings([&](ulvane::core::setting_t& setting) { names.push_back(setting.getp()->get_name()); }, -1);
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Notes", "File Path", "Delimiter", "Header Lines",
                                               "Comment Prefix", "Coord Columns", "Intensity Column", "Errors Column",
                                               "Max Rows", "Coord Scale"}));
}

}  // namespace
