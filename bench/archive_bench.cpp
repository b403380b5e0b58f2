#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ios>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/serialization/member_records.h"

// Loading the record of a long array of doubles (a std::vector or an array_t) through a seekable
// stream, which vouches for its count, and through one that cannot seek (a pipe), over which the
// array is made in growing runs as its bytes arrive. The reference is what any load costs at
// least: a new vector of the count, filled from the record's bytes by one copy.
namespace {

namespace sz = ulvane::core::serialization;
using ulvane::core::array_t;

constexpr std::size_t doubles = 10000000;

// The record of `doubles` values in a Values.
template <class Values>
const std::string& record() {
    static const std::string bytes = [] {
        Values values(doubles);
        for (std::size_t i = 0; i < doubles; ++i) values.data()[i] = 1e-3 * static_cast<double>(i);
        return archive_bytes::write([&](sz::output_archive_t& ar) { sz::save_record(ar, values); });
    }();
    return bytes;
}

// A buffer over the bytes, without a copy of them, that can seek.
class seekable_buf_t : public std::streambuf {
public:
    explicit seekable_buf_t(const std::string& bytes) {
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios::seekdir from, std::ios::openmode) override {
        const off_type base = from == std::ios::beg ? 0 : from == std::ios::cur ? gptr() - eback() : egptr() - eback();
        return seekpos(base + offset, std::ios::in);
    }
    pos_type seekpos(pos_type position, std::ios::openmode) override {
        if (position < 0 || position > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + position, egptr());
        return position;
    }
};

void set_bytes(benchmark::State& state, const std::string& bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void reference_copy(benchmark::State& state) {
    const std::string& bytes = record<std::vector<double>>();
    for (auto _ : state) {
        std::vector<double> values(doubles);
        std::memcpy(values.data(), bytes.data() + 8, doubles * sizeof(double));
        benchmark::DoNotOptimize(values.data());
    }
    set_bytes(state, bytes);
}

template <class Values, class Buffer>
void load(benchmark::State& state) {
    const std::string& bytes = record<Values>();
    for (auto _ : state) {
        Buffer buffer(bytes);
        Values values;
        archive_bytes::read_from(buffer, [&](sz::input_archive_t& ar) { sz::load_record(ar, values); });
        benchmark::DoNotOptimize(values.data());
    }
    set_bytes(state, bytes);
}

BENCHMARK(reference_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(load<std::vector<double>, seekable_buf_t>)->Unit(benchmark::kMillisecond);
BENCHMARK(load<std::vector<double>, archive_bytes::pipe_buf_t>)->Unit(benchmark::kMillisecond);
BENCHMARK(load<array_t<double>, seekable_buf_t>)->Unit(benchmark::kMillisecond);
BENCHMARK(load<array_t<double>, archive_bytes::pipe_buf_t>)->Unit(benchmark::kMillisecond);

}  // namespace
