#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/setting_t.h"

namespace {

using ulvane::core::data_t;
using ulvane::core::setting_t;

// A file of q, I(q), dI rows, written once per size.
std::string data_file(std::int64_t rows) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("ulvane_bench_" + std::to_string(::getpid()) + "_" + std::to_string(rows) + ".txt");
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path);
        out << "# q I dI\n";
        char line[96];
        for (std::int64_t i = 0; i < rows; ++i) {
            const double q = 1e-3 * static_cast<double>(i + 1);
            std::snprintf(line, sizeof line, "%.9g %.9g %.6g\n", q, 1.0 / (1.0 + q * q), 0.01 / (1.0 + q));
            out << line;
        }
    }
    return path.string();
}

setting_t int_setting(const char* name, int value) {
    return setting_t::make_bound_int(name, value, INT_MIN, INT_MAX, "", false);
}

// Loading a whole file; the time per row must stay flat as the file grows.
void bm_load_text_data(benchmark::State& state) {
    const std::string path = data_file(state.range(0));
    data_t data(std::make_unique<ulvane::core::data::text_data_h<data_t>>(
        setting_t::make_from_strings("File Path", path, ""), setting_t::make_from_strings("Delimiter", " ", ""),
        int_setting("Header Lines", 0), setting_t::make_from_strings("Comment Prefix", "#", ""),
        setting_t::make_from_strings("Coord Columns", "0", ""), int_setting("Intensity Column", 1),
        int_setting("Errors Column", 2), int_setting("Max Rows", 0),
        setting_t::make_bound_double("Coord Scale", 1.0, 1e-12, 1e12, "", false)));
    setting_t file_path;
    data.visit_settings(
        [&](setting_t& setting) {
            if (setting.getp()->get_name() == "File Path") file_path = setting;
        },
        0);
    for (auto _ : state) {
        file_path.getp()->set_value(path, false);
        benchmark::DoNotOptimize(data.count_points());
    }
    if (data.count_points() != static_cast<std::size_t>(state.range(0))) state.SkipWithError(data.get_error_message().c_str());
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_load_text_data)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
