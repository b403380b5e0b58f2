#pragma once

// The differential check of array evaluation over nodes whose members read a second variable T
// (or a coordinate of the point), one driver for a table of rows. T runs over the points in five
// patterns; the node is evaluated over them on one thread and on four, and
// - every array value must lie within the row's tolerance of evaluate() at its point and of a
//   node built afresh with T at the point's value;
// - evaluate() must agree with that fresh node, and with an independent reference at a few points;
// - the run on four threads must give the serial run's bits;
// - a copy of the node the caller holds (the integrand of a nested row), made after the runs,
//   must still follow T;
// - a worker's copy of it (a copy with cells of its own) on another level of T than the caller
//   must leave the caller on its own: each follows its own cells.
// A failure names the row, the pattern, the size, the check, the count of wrong points and the
// first of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"

namespace point_differential {

using ulvane::core::array_t;
using ulvane::core::functor_t;
using ulvane::core::variable_t;

enum class pattern_t { constant, alternating, once_at_half, at_block_boundary, random };

inline const std::vector<pattern_t> every_pattern{pattern_t::constant, pattern_t::alternating, pattern_t::once_at_half,
                                                  pattern_t::at_block_boundary, pattern_t::random};

inline const char* name_of(pattern_t p) {
    switch (p) {
        case pattern_t::constant:
            return "constant";
        case pattern_t::alternating:
            return "alternating";
        case pattern_t::once_at_half:
            return "changing at N/2";
        case pattern_t::at_block_boundary:
            return "changing at a block boundary";
        case pattern_t::random:
            return "random";
    }
    return "?";
}

// One point, a few hundred, and a few thousand that span ten blocks of 256 (six for the rows
// whose points take microseconds).
inline const std::vector<std::size_t> default_sizes{1, 300, 2500};
inline const std::vector<std::size_t> dear_sizes{1, 300, 1500};

// The threads of the parallel run, and the points from which a row's run on them must go to the
// pool: the rows are sized for it.
inline constexpr int parallel_threads = 4;
inline constexpr std::size_t pooled_points = 1500;

// The levels of T in most rows: 5 and 9 for the two-valued patterns, 1 to 13 for the random one.
inline const std::vector<double> t_levels{5, 9, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13};

// The values of the patterned variable at n points: the first level throughout; the first two in
// turn; the first below n/2 and the second from there; the first below a boundary of the blocks
// of 256 points (the fourth, or the last inside the points) and the second from there; a level
// drawn at random for each point.
inline std::vector<double> pattern_values(pattern_t p, std::size_t n, const std::vector<double>& levels) {
    constexpr std::size_t block = ulvane::core::functor::block_capacity;
    std::vector<double> values(n, levels.at(0));
    std::mt19937 random(67);
    std::uniform_int_distribution<std::size_t> level(0, levels.size() - 1);
    const std::size_t boundary = std::min<std::size_t>(4, n > 0 ? (n - 1) / block : 0) * block;
    for (std::size_t i = 0; i < n; ++i) {
        switch (p) {
            case pattern_t::constant:
                break;
            case pattern_t::alternating:
                values[i] = levels.at(i % 2);
                break;
            case pattern_t::once_at_half:
                values[i] = levels.at(i < n / 2 ? 0 : 1);
                break;
            case pattern_t::at_block_boundary:
                values[i] = levels.at(boundary > 0 && i >= boundary ? 1 : 0);
                break;
            case pattern_t::random:
                values[i] = levels[level(random)];
                break;
        }
    }
    return values;
}

// A variable spread over [from, to] by the points, in a sequence that does not repeat (the
// fractional parts of multiples of an irrational step, one step per axis).
struct axis_t {
    std::string name;
    double from, to;
};

// The variables of one node, by name.
class variables_t {
public:
    explicit variables_t(std::vector<std::string> names) : m_names(std::move(names)) {
        for (const std::string& name : m_names) m_variables.emplace_back(name);
    }

    const variable_t& operator[](const std::string& name) const {
        return m_variables.at(
            static_cast<std::size_t>(std::find(m_names.begin(), m_names.end(), name) - m_names.begin()));
    }
    // The index of the variable of this cell, or the count when it is none of them.
    std::size_t index_of(const variable_t& v) const {
        for (std::size_t j = 0; j < m_variables.size(); ++j)
            if (m_variables[j].same_as(v)) return j;
        return m_variables.size();
    }
    void set(const std::vector<double>& values) const {
        for (std::size_t j = 0; j < m_variables.size(); ++j) m_variables[j].set_value(values[j]);
    }

private:
    std::vector<std::string> m_names;
    std::vector<variable_t> m_variables;
};

// The values of the variables at one point, by name.
struct point_t {
    const std::vector<std::string>* names;
    std::vector<double> values;

    double operator[](const std::string& name) const {
        return values.at(static_cast<std::size_t>(std::find(names->begin(), names->end(), name) - names->begin()));
    }
};

// An independent value and the distance from it that the point path may keep.
template <class V>
struct expected_t {
    V value;
    double tolerance;
};

template <class V>
struct row_t {
    std::string name;
    std::vector<axis_t> grid;
    // The variable the pattern drives: T, or one of the grid's, whose grid it replaces.
    std::string second = "T";
    // Its values: the two-valued patterns take the first two, the random one any.
    std::vector<double> levels;
    // The node the caller builds over the variables.
    std::function<functor_t<V>(const variables_t&)> build;
    // A nested row's node over the caller's (an integral or a derivative), or none.
    std::function<functor_t<V>(const functor_t<V>&, const variables_t&)> nest;
    // Whether two values of the node at one point agree, and that tolerance in words.
    std::function<bool(V got, V want)> close;
    std::string tolerance;
    std::function<expected_t<V>(const point_t&)> reference;
    // False for an integral over the second variable, which the node no longer lists.
    bool second_listed = true;
    std::vector<pattern_t> patterns = every_pattern;
    std::vector<std::size_t> sizes = default_sizes;
};

// |got − want| <= relative·|want| + absolute; NaN for NaN.
template <class V>
std::function<bool(V, V)> within(double relative, double absolute = 0.0) {
    return [=](V got, V want) {
        if (std::isnan(std::abs(want))) return std::isnan(std::abs(got));
        return std::abs(got - want) <= relative * std::abs(want) + absolute;
    };
}

inline bool same_bits(double a, double b) {
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}
inline bool same_bits(std::complex<double> a, std::complex<double> b) {
    return same_bits(a.real(), b.real()) && same_bits(a.imag(), b.imag());
}

// The wrong points of one check.
class tally_t {
public:
    explicit tally_t(std::string what) : m_what(std::move(what)) {}

    template <class V>
    void add(bool ok, std::size_t point, V got, V want) {
        ++m_checked;
        if (ok) return;
        if (m_wrong++ > 0) return;
        std::ostringstream text;
        text.precision(17);
        text << "point " << point << ": " << got << " vs " << want;
        m_first = text.str();
    }
    void expect_none(const std::string& where) const {
        if (m_wrong > 0)
            ADD_FAILURE() << where << ": " << m_wrong << " of " << m_checked << " points " << m_what << "; first at "
                          << m_first;
    }

private:
    std::string m_what;
    std::size_t m_checked = 0;
    std::size_t m_wrong = 0;
    std::string m_first;
};

template <class V>
class case_t {
public:
    case_t(const row_t<V>& row, pattern_t pattern, std::size_t n) : m_row(row), m_n(n), m_names(names_of(row)) {
        const std::array<double, 3> steps{0.6180339887498949, 0.7548776662466927, 0.5698402909980532};
        m_values.assign(m_names.size(), std::vector<double>(n));
        for (std::size_t a = 0; a < row.grid.size(); ++a) {
            const axis_t& axis = row.grid[a];
            std::vector<double>& column = m_values[index(axis.name)];
            for (std::size_t i = 0; i < n; ++i) {
                const double phase = 0.5 + static_cast<double>(i) * steps[a % steps.size()];
                column[i] = axis.from + (axis.to - axis.from) * (phase - std::floor(phase));
            }
        }
        m_values[index(row.second)] = pattern_values(pattern, n, row.levels);
        std::ostringstream where;
        where << row.name << ", " << row.second << " " << name_of(pattern) << ", " << n << " points";
        m_where = where.str();
    }

    void run() {
        const variables_t variables(m_names);
        variables.set(point(0).values);
        functor_t<V> caller = m_row.build(variables);
        functor_t<V> node = m_row.nest ? m_row.nest(caller, variables) : caller;
        const array_t<double> coordinates = coordinates_of(node, variables);
        const array_t<V> serial = evaluated(node, coordinates, 1);
        const array_t<V> parallel = evaluated(node, coordinates, parallel_threads);
        if (m_n >= pooled_points) {
            EXPECT_EQ(worker_copies(node), static_cast<std::size_t>(parallel_threads))
                << m_where << ": the run on " << parallel_threads << " threads did not go to the pool";
        }
        tally_t off_point("of the run on 1 thread off evaluate() (" + m_row.tolerance + ")");
        tally_t off_fresh("of the run on 1 thread off a node built afresh (" + m_row.tolerance + ")");
        tally_t point_off_fresh("of evaluate() off a node built afresh (" + m_row.tolerance + ")");
        tally_t bits("of the run on " + std::to_string(parallel_threads) + " threads not the bits of the run on 1");
        tally_t off_reference("of evaluate() off the independent reference");
        const std::size_t stride = std::max<std::size_t>(1, m_n / 12);
        for (std::size_t i = 0; i < m_n; ++i) {
            const point_t at = point(i);
            variables.set(at.values);
            const V value = node.getp()->evaluate();
            const V fresh = fresh_value(at, true);
            off_point.add(m_row.close(serial[i], value), i, serial[i], value);
            off_fresh.add(m_row.close(serial[i], fresh), i, serial[i], fresh);
            point_off_fresh.add(m_row.close(value, fresh), i, value, fresh);
            bits.add(same_bits(parallel[i], serial[i]), i, parallel[i], serial[i]);
            if (i % stride == 0 || i == m_n / 2 || i + 1 == m_n) {
                const expected_t<V> expected = m_row.reference(at);
                off_reference.add(std::abs(value - expected.value) <= expected.tolerance, i, value, expected.value);
            }
        }
        for (const tally_t* t : {&off_point, &off_fresh, &point_off_fresh, &bits, &off_reference})
            t->expect_none(m_where);
        expect_copies_follow(caller, variables);
        expect_worker_apart(caller, variables);
    }

private:
    static std::vector<std::string> names_of(const row_t<V>& row) {
        std::vector<std::string> names;
        for (const axis_t& axis : row.grid) names.push_back(axis.name);
        if (std::find(names.begin(), names.end(), row.second) == names.end()) names.push_back(row.second);
        return names;
    }
    std::size_t index(const std::string& name) const {
        return static_cast<std::size_t>(std::find(m_names.begin(), m_names.end(), name) - m_names.begin());
    }
    point_t point(std::size_t i) const {
        point_t p{&m_names, std::vector<double>(m_names.size())};
        for (std::size_t j = 0; j < m_names.size(); ++j) p.values[j] = m_values[j][i];
        return p;
    }

    // The points laid out in the order of the node's variables; a variable that is none of the
    // row's (a graded material's position, say) gets 0.
    array_t<double> coordinates_of(const functor_t<V>& node, const variables_t& variables) const {
        const std::vector<variable_t> listed = node.get_variables();
        bool second_found = false;
        for (const variable_t& v : listed) second_found |= v.same_as(variables[m_row.second]);
        EXPECT_EQ(second_found, m_row.second_listed)
            << m_where << ": " << m_row.second << (m_row.second_listed ? " is not" : " is") << " among the "
            << listed.size() << " variables of the node";
        std::vector<double> coordinates;
        coordinates.reserve(m_n * listed.size());
        for (std::size_t i = 0; i < m_n; ++i)
            for (const variable_t& v : listed) {
                const std::size_t j = variables.index_of(v);
                coordinates.push_back(j < m_names.size() ? m_values[j][i] : 0.0);
            }
        return array_t<double>::make_from_vector(coordinates);
    }

    array_t<V> evaluated(functor_t<V>& node, const array_t<double>& coordinates, int threads) const {
        node.getp()->set_num_threads(threads);
        array_t<V> out(m_n);
        node.getp()->evaluate_array(coordinates, out, false);
        return out;
    }

    static std::size_t worker_copies(functor_t<V>& node) {
        return dynamic_cast<ulvane::core::functor::abc_functor_h<functor_t<V>>&>(*node.getp()).worker_copies().size();
    }

    // The value of a node built over variables of its own, which hold the point's values from the
    // start (for `nested` the row's node, otherwise the caller's): one node per value of the
    // patterned variable, which it keeps, so that it never sees another.
    V fresh_value(const point_t& at, bool nested) {
        auto& cache = nested ? m_fresh : m_fresh_callers;
        const double key = at[m_row.second];
        auto found = cache.find(key);
        if (found == cache.end()) {
            variables_t variables(m_names);
            variables.set(at.values);
            functor_t<V> node = m_row.build(variables);
            if (nested && m_row.nest) node = m_row.nest(node, variables);
            found = cache.emplace(key, std::make_pair(std::move(variables), std::move(node))).first;
        }
        found->second.first.set(at.values);
        return found->second.second.getp()->evaluate();
    }

    // After the runs, the caller's node and a copy of it made now follow the patterned variable:
    // at the first point with each of the first two levels they give, within the row's tolerance,
    // what a node built afresh gives.
    void expect_copies_follow(functor_t<V>& caller, const variables_t& variables) {
        functor_t<V> copy(ulvane::core::deep_copy, caller);
        const std::string levels = " (point 0 at the first two levels, numbered 0 and 1)";
        tally_t stale_caller("of the caller's node after the runs off a node built afresh" + levels);
        tally_t stale_copy("of a copy of the caller's node made after the runs off a node built afresh" + levels);
        for (std::size_t level = 0; level < 2; ++level) {
            point_t at = point(0);
            at.values[index(m_row.second)] = m_row.levels.at(level);
            const V fresh = fresh_value(at, false);
            variables.set(at.values);
            const V from_caller = caller.getp()->evaluate();
            const V from_copy = copy.getp()->evaluate();
            stale_caller.add(m_row.close(from_caller, fresh), level, from_caller, fresh);
            stale_copy.add(m_row.close(from_copy, fresh), level, from_copy, fresh);
        }
        stale_caller.expect_none(m_where);
        stale_copy.expect_none(m_where);
    }

    // A worker's copy of the caller's node, made as the pool makes one, with cells of its own at
    // the second level while the caller's variables hold the first: the caller, the copy and the
    // caller again give, within the row's tolerance, what a node built afresh at its own level
    // gives. A member that both share and whose variable the copy's cells replace (a source that
    // reads the wavelength, say) must become the copy's own and leave the caller's as it was.
    void expect_worker_apart(functor_t<V>& caller, const variables_t& variables) {
        functor_t<V> worker(ulvane::core::deep_copy, caller);
        worker.getp()->detach_variables();
        std::array<point_t, 2> at{point(0), point(0)};
        for (std::size_t level = 0; level < 2; ++level) at[level].values[index(m_row.second)] = m_row.levels.at(level);
        const V mine = fresh_value(at[0], false), theirs = fresh_value(at[1], false);
        variables.set(at[0].values);
        for (const variable_t& cell : worker.get_variables()) {
            const std::size_t j = index(cell.name());
            cell.set_value(j < m_names.size() ? at[1].values[j] : 0.0);
        }
        tally_t apart(
            "of the caller at the first level, a worker's copy at the second and the caller again off nodes "
            "built afresh");
        const V first = caller.getp()->evaluate();
        const V from_worker = worker.getp()->evaluate();
        const V again = caller.getp()->evaluate();
        apart.add(m_row.close(first, mine), 0, first, mine);
        apart.add(m_row.close(from_worker, theirs), 1, from_worker, theirs);
        apart.add(m_row.close(again, mine), 2, again, mine);
        apart.expect_none(m_where);
    }

    const row_t<V>& m_row;
    std::size_t m_n;
    std::vector<std::string> m_names;
    std::vector<std::vector<double>> m_values;
    std::string m_where;
    std::map<double, std::pair<variables_t, functor_t<V>>> m_fresh, m_fresh_callers;
};

// A row's name as a test name: letters and digits, the rest '_'.
inline std::string test_name(std::string name) {
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Every pattern and size of the row; one point has one value, so only the constant pattern.
template <class V>
void check(const row_t<V>& row) {
    for (pattern_t pattern : row.patterns)
        for (std::size_t n : row.sizes)
            if (n > 1 || pattern == pattern_t::constant) case_t<V>(row, pattern, n).run();
}

}  // namespace point_differential

// The tests of a table: one per entry of rows() (a function of the including file), in the fixture
// Suite, a TestWithParam<std::size_t>, each named after its row.
#define ULVANE_POINT_DIFFERENTIAL_TESTS(Suite)                                                                  \
    TEST_P(Suite, array_values_follow_the_second_variable) { ::point_differential::check(rows()[GetParam()]); } \
    INSTANTIATE_TEST_SUITE_P(rows, Suite, ::testing::Range<std::size_t>(0, rows().size()),                      \
                             [](const ::testing::TestParamInfo<std::size_t>& info) {                            \
                                 return ::point_differential::test_name(rows()[info.param].name);               \
                             })
