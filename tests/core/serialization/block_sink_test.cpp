// An output archive's block sink: the elements of an owning array of min_block_bytes or more go to
// it instead of the stream, kept alive by their owner, and in their place they make the same bytes
// as an archive without a sink writes.
#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/serialization/archive.h"

namespace {

namespace se = ulvane::core::serialization;
using ulvane::core::array_t;

// The blocks an archive hands over, with their place among the stream's bytes.
class collected_blocks_t : public se::abc_block_sink_i {
public:
    explicit collected_blocks_t(const std::ostringstream& stream) : m_stream(stream) {}

    void add_block(std::shared_ptr<const void> owner, const void* data, std::size_t bytes) override {
        m_blocks.push_back({m_stream.str().size(), std::move(owner), static_cast<const char*>(data), bytes});
    }

    // The stream's bytes with the blocks in their places.
    std::string joined(const std::string& stream_bytes) const {
        std::string out;
        std::size_t done = 0;
        for (const auto& block : m_blocks) {
            out += stream_bytes.substr(done, block.offset - done) + std::string(block.data, block.bytes);
            done = block.offset;
        }
        return out + stream_bytes.substr(done);
    }

    std::size_t count() const { return m_blocks.size(); }

private:
    struct block_t {
        std::size_t offset;
        std::shared_ptr<const void> owner;
        const char* data;
        std::size_t bytes;
    };
    const std::ostringstream& m_stream;
    std::vector<block_t> m_blocks;
};

std::vector<double> counting(std::size_t n) {
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = 0.5 * static_cast<double>(i) - 3.0;
    return values;
}

// What an archive writes of one array, and how many blocks of it the sink takes.
struct block_case_t {
    const char* name;
    std::function<void(se::output_archive_t&)> save;
    std::size_t blocks;
};

constexpr std::size_t doubles_in_a_block = se::min_block_bytes / sizeof(double);

std::vector<double> viewed = counting(2 * doubles_in_a_block);

const block_case_t block_cases[] = {
    {"doubles just long enough",
     [](se::output_archive_t& ar) {
         se::save_array_t(ar, array_t<double>::make_from_vector(counting(doubles_in_a_block)));
     },
     1},
    {"doubles a value short",
     [](se::output_archive_t& ar) {
         se::save_array_t(ar, array_t<double>::make_from_vector(counting(doubles_in_a_block - 1)));
     },
     0},
    {"complex values, two reals each",
     [](se::output_archive_t& ar) {
         const auto reals = counting(doubles_in_a_block);
         se::save_array_t(ar, array_t<std::complex<double>>::make_from_vector(
                                  std::vector<std::complex<double>>(reals.begin(), reals.end())));
     },
     1},
    {"flags",
     [](se::output_archive_t& ar) {
         se::save_array_t(ar, array_t<bool>::make_from_vector(std::vector<bool>(se::min_block_bytes, true)));
     },
     1},
    {"a view of a buffer owned elsewhere",
     [](se::output_archive_t& ar) {
         se::save_array_t(ar, array_t<double>::make_from_buffer(viewed.size(), viewed.data()));
     },
     0},
    {"strings",
     [](se::output_archive_t& ar) {
         se::save_array_t(ar, array_t<std::string>::make_from_vector(std::vector<std::string>(10000, "text")));
     },
     0},
};

TEST(block_sink_test, long_runs_of_owning_arrays_go_to_the_sink_in_their_place) {
    for (const auto& c : block_cases) {
        SCOPED_TRACE(c.name);
        const std::string plain = archive_bytes::write(c.save);
        std::ostringstream stream;
        collected_blocks_t sink(stream);
        {
            se::output_archive_t ar(stream);
            ar.set_block_sink(&sink);
            // The arrays are gone once saved: their blocks' owners keep the elements.
            c.save(ar);
        }
        EXPECT_EQ(sink.count(), c.blocks);
        EXPECT_EQ(sink.joined(stream.str()), plain);
    }
}

}  // namespace
