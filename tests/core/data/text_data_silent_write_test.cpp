// A silent write of a text data set's setting, as its readers meet it: threads reading the points
// at once, each of which must see the points of the write, and a model over the data set, whose
// results must follow the new count of points.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/data/data_fixture.h"
#include "support/fit_models.h"
#include "ulvane/core/entities/setting_h.h"

namespace {

using namespace data_fixture;
using ulvane::core::setting_t;

// Enough rows that a load lasts far longer than the start of the threads reading with it.
constexpr int file_rows = 50000;

// Row i: x = i, y = 2x + 1 + d(i) with d = -1, 0, 1 in turn, error 1.
int offset(int i) { return i % 3 - 1; }

std::string line_file() {
    std::string text;
    for (int i = 0; i < file_rows; ++i)
        text += std::to_string(i) + ' ' + std::to_string(2 * i + 1 + offset(i)) + " 1\n";
    return text;
}

struct silent_write_row {
    const char* name;
    const char* setting;
    ulvane::core::setting_value_t value;
    int readers;
    // What the file gives after the write: the rows read and the factor of every coordinate.
    int kept;
    int scale;
};

const silent_write_row silent_write_rows[] = {
    {"Max Rows 100, then a model's cost", "Max Rows", 100, 1, 100, 1},
    {"Coord Scale 2, read by four threads at once", "Coord Scale", 2.0, 4, file_rows, 2},
};

// The line 2x + 1 over the data set: at the coordinate s·i it gives 2si + 1, so the residual is
// 2i(1 - s) + d(i) and the cost their sum of squares, all integers, exact in doubles.
void check_row(const silent_write_row& row, const text_settings_t& settings) {
    data_t data = load_text_data(settings);
    ASSERT_EQ(data.count_points(), static_cast<std::size_t>(file_rows));
    const fit_models::variable_t x("x");
    fit_models::model_t model = fit_models::fitting_model(
        fit_models::line(x, fit_models::free_parameter("a", 2.0), fit_models::free_parameter("b", 1.0)), data,
        fit_models::plain_cost());
    model.evaluate_cost(false, false);

    set_setting(data, row.setting, row.value, true);
    std::vector<std::vector<double>> seen(row.readers);
    std::latch start(row.readers);
    std::vector<std::thread> readers;
    for (std::vector<double>& points : seen)
        readers.emplace_back([&] {
            start.arrive_and_wait();
            points = as_vector(data.get_coordinates());
        });
    for (std::thread& reader : readers) reader.join();

    std::vector<double> coordinates, model_values, residuals;
    std::int64_t cost = 0;
    for (int i = 0; i < row.kept; ++i) {
        const std::int64_t residual = 2 * i * (1 - row.scale) + offset(i);
        coordinates.push_back(row.scale * i);
        model_values.push_back(2.0 * row.scale * i + 1);
        residuals.push_back(static_cast<double>(residual));
        cost += residual * residual;
    }
    for (const std::vector<double>& points : seen)
        EXPECT_TRUE(points == coordinates) << points.size() << " points, the second at " << points.at(1);
    ASSERT_EQ(model.count_points(), static_cast<std::size_t>(row.kept));
    // The cost's overflow-safe norm, squared, rounds.
    const double exact = static_cast<double>(cost);
    EXPECT_NEAR(model.evaluate_cost(false, false), exact, 1e-12 * exact);
    EXPECT_TRUE(as_vector(model.get_model_values()) == model_values);
    EXPECT_TRUE(as_vector(model.get_residuals()) == residuals);
    // The degrees of freedom follow the count too: two free parameters.
    EXPECT_NEAR(model.evaluate_cost(true, false), exact / (row.kept - 2), 1e-12 * exact);
}

class text_data_silent_write : public data_files_test {};

TEST_F(text_data_silent_write, every_reader_and_the_model_see_the_points_of_the_write) {
    text_settings_t settings;
    settings.path = write_file("line.txt", line_file());
    for (const silent_write_row& row : silent_write_rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NO_THROW(check_row(row, settings));
    }
}

// A "Delimiter" that lets a reader in each time a load reads it.
class reading_delimiter : public ulvane::core::entities::setting_h<setting_t, std::string> {
public:
    reading_delimiter() : setting_h("Delimiter", " ", "") {}
    ulvane::core::setting_value_t get_value() const override {
        if (reader) reader();
        return setting_h::get_value();
    }
    std::function<void()> reader;
};

// A read of the points on the thread that is loading them, during the load, neither waits for
// that load nor starts another: it sees the points being replaced.
TEST_F(text_data_silent_write, a_read_on_the_loading_thread_during_its_load_returns_at_once) {
    auto delimiter = std::make_unique<reading_delimiter>();
    reading_delimiter& hook = *delimiter;
    text_settings_t settings;
    settings.path = write_file("data.txt", "1 2 3\n4 5 6\n");
    settings.delimiter_setting = setting_t(std::move(delimiter));
    data_t data = load_text_data(settings);
    std::vector<std::size_t> seen;
    hook.reader = [&] { seen.push_back(data.count_points()); };
    set_setting(data, "Max Rows", 1, true);
    EXPECT_EQ(as_vector(data.get_values()), (std::vector<double>{2}));
    EXPECT_EQ(seen, (std::vector<std::size_t>{2}));
}

}  // namespace
