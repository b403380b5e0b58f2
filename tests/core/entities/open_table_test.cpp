#include "ulvane/core/entities/open_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace {

using ulvane::core::entities::open_table;

struct entry {
    std::uint64_t key = 0;
    int value = 0;
    bool used = false;
    bool vacant() const { return !used; }
};
struct key_of {
    std::uint64_t operator()(const entry& e) const { return e.key; }
};
using table_t = open_table<entry, key_of>;
using model_t = std::multimap<std::uint64_t, int>;
using pairs_t = std::multiset<std::pair<std::uint64_t, int>>;

std::size_t find_pair(const table_t& table, std::uint64_t key, int value) {
    return table.find(key, [value](const entry& e) { return e.value == value; });
}

// Every entry of the model is found under its key, and the table holds nothing else.
void expect_same(const table_t& table, const model_t& model) {
    ASSERT_EQ(table.size(), model.size());
    for (const auto& [key, value] : model) ASSERT_NE(find_pair(table, key, value), table.npos) << key << " " << value;
    // Entries of one key come in any order.
    pairs_t seen;
    table.for_each([&seen](const entry& e) { seen.emplace(e.key, e.value); });
    ASSERT_EQ(seen, pairs_t(model.begin(), model.end()));
}

// Random insertions and erasures against an ordered multimap: a few keys shared by many
// entries, so that probe runs are long, wrap around the end and are cut by the erasures, and
// keys over the full range.
TEST(open_table, follows_a_multimap_through_insertions_and_erasures) {
    std::mt19937_64 engine(20261215);
    for (const std::uint64_t key_range : {std::uint64_t{7}, std::uint64_t{200}, ~std::uint64_t{0}}) {
        SCOPED_TRACE(key_range);
        table_t table;
        model_t model;
        int next_value = 0;
        for (int step = 0; step < 4000; ++step) {
            const bool insert = model.empty() || engine() % 5 < 3;
            if (insert) {
                const std::uint64_t key = std::uniform_int_distribution<std::uint64_t>(0, key_range)(engine);
                table.insert({key, next_value, true});
                model.emplace(key, next_value++);
            } else {
                auto victim = model.begin();
                std::advance(victim, static_cast<long>(engine() % model.size()));
                const std::size_t position = find_pair(table, victim->first, victim->second);
                ASSERT_NE(position, table.npos);
                table.erase_at(position);
                model.erase(victim);
            }
            if (step % 97 == 0) expect_same(table, model);
        }
        expect_same(table, model);
        EXPECT_LE(4 * table.size(), 3 * table.capacity());
    }
}

TEST(open_table, absent_keys_and_an_empty_table) {
    table_t table;
    EXPECT_EQ(table.find(5, [](const entry&) { return true; }), table.npos);
    table.insert({5, 1, true});
    EXPECT_EQ(table.find(6, [](const entry&) { return true; }), table.npos);
    EXPECT_EQ(find_pair(table, 5, 2), table.npos);
    EXPECT_NE(find_pair(table, 5, 1), table.npos);
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(find_pair(table, 5, 1), table.npos);
}

}  // namespace
