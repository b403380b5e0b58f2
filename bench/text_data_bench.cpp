#include <benchmark/benchmark.h>

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/setting_t.h"

// Loading text data files: rows of q, I(q), dI, and one long line of single digits. Each load
// reports its peak resident memory (the process's high-water mark, reset before the load) next to
// the file's size; a plain strtod loop over the same file is the reference of its time.
namespace {

using ulvane::core::data_t;
using ulvane::core::setting_t;

// A file written once per process and removed at its exit.
class bench_file {
public:
    bench_file(const std::string& name, const std::function<void(std::ofstream&)>& write)
        : m_path(std::filesystem::temp_directory_path() /
                 ("ulvane_bench_" + std::to_string(::getpid()) + "_" + name + ".txt")) {
        std::ofstream out(m_path, std::ios::binary);
        write(out);
    }
    bench_file(const bench_file&) = delete;
    bench_file& operator=(const bench_file&) = delete;
    ~bench_file() { std::filesystem::remove(m_path); }
    std::string path() const { return m_path.string(); }
    double megabytes() const { return static_cast<double>(std::filesystem::file_size(m_path)) / 1e6; }

private:
    std::filesystem::path m_path;
};

const bench_file& rows_file(std::int64_t rows) {
    static std::map<std::int64_t, std::unique_ptr<bench_file>> files;
    auto& file = files[rows];
    if (!file)
        file = std::make_unique<bench_file>(std::to_string(rows) + "_rows", [rows](std::ofstream& out) {
            out << "# q I dI\n";
            char line[96];
            for (std::int64_t i = 0; i < rows; ++i) {
                const double q = 1e-3 * static_cast<double>(i + 1);
                std::snprintf(line, sizeof line, "%.9g %.9g %.6g\n", q, 1.0 / (1.0 + q * q), 0.01 / (1.0 + q));
                out << line;
            }
        });
    return *file;
}

// 100 MB: "1 2 3 ... 9 1 2 ..." without a line end, 5e7 numbers in one row.
const bench_file& long_line_file() {
    static const bench_file file("long_line", [](std::ofstream& out) {
        std::string block;
        for (int i = 0; i < 1 << 20; ++i) block += static_cast<char>('1' + i % 9), block += ' ';
        for (int i = 0; i < 50; ++i) out << block;
    });
    return file;
}

// The high-water mark of the resident set: reset, then read from /proc/self.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double status_megabytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1e3;
    return 0.0;
}

// Peak resident memory of the measured loop, above what was resident before it, next to the file.
class peak_memory {
public:
    explicit peak_memory(double file_megabytes) : m_file(file_megabytes) {
        reset_peak_memory();
        m_before = status_megabytes("VmRSS:");
    }
    void report(benchmark::State& state) const {
        const double peak = status_megabytes("VmHWM:");
        state.counters["file_MB"] = m_file;
        state.counters["peak_MB"] = peak;
        state.counters["peak_above_start_per_file"] = (peak - m_before) / m_file;
    }

private:
    double m_file;
    double m_before = 0.0;
};

setting_t int_setting(const char* name, int value) {
    return setting_t::make_bound_int(name, value, INT_MIN, INT_MAX, "", false);
}

data_t text_data(const std::string& path, const char* coord_columns, int intensity, int errors) {
    return data_t(std::make_unique<ulvane::core::data::text_data_h<data_t>>(
        setting_t::make_from_strings("File Path", path, ""), setting_t::make_from_strings("Delimiter", " ", ""),
        int_setting("Header Lines", 0), setting_t::make_from_strings("Comment Prefix", "#", ""),
        setting_t::make_from_strings("Coord Columns", coord_columns, ""), int_setting("Intensity Column", intensity),
        int_setting("Errors Column", errors), int_setting("Max Rows", 0),
        setting_t::make_bound_double("Coord Scale", 1.0, 1e-12, 1e12, "", false)));
}

// Loads the file on every iteration, through a change of "File Path" as a user would.
void load_repeatedly(benchmark::State& state, const bench_file& file, std::size_t points) {
    data_t data = text_data(file.path(), "0", 1, 2);
    setting_t file_path;
    data.visit_settings(
        [&](setting_t& setting) {
            if (setting.getp()->get_name() == "File Path") file_path = setting;
        },
        0);
    const peak_memory memory(file.megabytes());
    for (auto _ : state) {
        file_path.getp()->set_value(file.path(), false);
        benchmark::DoNotOptimize(data.count_points());
    }
    memory.report(state);
    if (data.count_points() != points) state.SkipWithError(data.get_error_message().c_str());
}

// Reading the whole file and converting every white-space separated token with strtod.
void strtod_repeatedly(benchmark::State& state, const bench_file& file) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const peak_memory memory(file.megabytes());
    for (auto _ : state) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        double sum = 0.0;
        char* end = nullptr;
        for (const char* p = text.c_str(); *p != '\0'; p = end) {
            sum += strtod_l(p, &end, c_locale);
            if (end == p) end = const_cast<char*>(p) + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    memory.report(state);
}

// The time per row must stay flat as the file grows.
void bm_load_text_data(benchmark::State& state) {
    load_repeatedly(state, rows_file(state.range(0)), static_cast<std::size_t>(state.range(0)));
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(bm_load_text_data)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

void bm_strtod_rows(benchmark::State& state) { strtod_repeatedly(state, rows_file(state.range(0))); }
BENCHMARK(bm_strtod_rows)->Arg(1000000)->Unit(benchmark::kMillisecond);

void bm_load_long_line(benchmark::State& state) { load_repeatedly(state, long_line_file(), 1); }
BENCHMARK(bm_load_long_line)->Unit(benchmark::kMillisecond)->Iterations(3);

void bm_strtod_long_line(benchmark::State& state) { strtod_repeatedly(state, long_line_file()); }
BENCHMARK(bm_strtod_long_line)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
