#include "ulvane/core/integration/extrapolation_table_t.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ulvane::core::integration {

namespace {

constexpr double eps = DBL_EPSILON;

// Keeps the newest count entries that the table actually holds, moved to the front.
void keep_newest(extrapolation_table_t& table, std::size_t count) {
    const std::size_t held = std::min(table.n, extrapolation_table_t::max_entries + 2);
    const std::size_t dropped = held - count;
    for (std::size_t i = 0; i < count; ++i) table.rlist2[i] = table.rlist2[dropped + i];
    table.n = count;
}

struct diagonal_t {
    bool converged;       // three neighbours agreed to machine accuracy: result is final
    std::size_t m_final;  // index of the last entry worth keeping
};

// Computes the new diagonal of the epsilon table in place from the newest entry, at index m,
// keeping the best element in result and its error in abserr; stops where neighbouring
// elements agree or the scheme turns irregular.
diagonal_t extend_diagonal(double* rlist2, std::size_t m, double& result, double& abserr) {
    rlist2[m + 2] = rlist2[m];
    rlist2[m] = DBL_MAX;
    for (std::size_t i = 0; i < m / 2; ++i) {
        const std::size_t p = m - 2 * i;
        const double e0 = rlist2[p - 2], e1 = rlist2[p - 1], e2 = rlist2[p + 2];
        const double delta2 = e2 - e1, err2 = std::fabs(delta2);
        const double tol2 = eps * std::max(std::fabs(e2), std::fabs(e1));
        const double delta3 = e1 - e0, err3 = std::fabs(delta3);
        const double tol3 = eps * std::max(std::fabs(e1), std::fabs(e0));
        if (err2 <= tol2 && err3 <= tol3) {
            result = e2;
            abserr = std::max(err2 + err3, 5.0 * eps * std::fabs(e2));
            return {true, m};
        }
        const double e3 = rlist2[p];
        rlist2[p] = e1;
        const double delta1 = e1 - e3, err1 = std::fabs(delta1);
        const double tol1 = eps * std::max(std::fabs(e1), std::fabs(e3));
        if (err1 <= tol1 || err2 <= tol2 || err3 <= tol3) return {false, 2 * i};
        const double ss = (1.0 / delta1 + 1.0 / delta2) - 1.0 / delta3;
        if (std::fabs(ss * e1) <= 1e-4) return {false, 2 * i};
        const double res = e1 + 1.0 / ss;
        rlist2[p] = res;
        const double error = (std::fabs(res - e2) + err2) + err3;
        if (error <= abserr) {
            abserr = error;
            result = res;
        }
    }
    return {false, m};
}

// Moves the new diagonal into place and drops the entries before the last one kept.
void shift_diagonal(extrapolation_table_t& table, std::size_t m, std::size_t m_final) {
    if (m_final == extrapolation_table_t::max_entries - 1) m_final -= 1;
    double* const rlist2 = table.rlist2;
    const std::size_t first = m % 2;
    for (std::size_t i = 0; i <= m / 2; ++i) rlist2[2 * i + first] = rlist2[2 * i + first + 2];
    if (m_final != m) {
        for (std::size_t i = 0; i <= m_final; ++i) rlist2[i] = rlist2[m - m_final + i];
    }
    table.n = m_final + 1;
}

// The error of a result as its spread against the last three results (none before three).
double spread_of_results(extrapolation_table_t& table, double result) {
    double* const res3la = table.res3la;
    double abserr = DBL_MAX;
    if (table.nres < 3) {
        res3la[table.nres] = result;
    } else {
        abserr = (std::fabs(result - res3la[1]) + std::fabs(result - res3la[2])) + std::fabs(result - res3la[0]);
        res3la[0] = res3la[1];
        res3la[1] = res3la[2];
        res3la[2] = result;
    }
    table.nres += 1;
    return std::max(abserr, 5.0 * eps * std::fabs(result));
}

}  // namespace

void extrapolation_table_t::append(double value) {
    if (n >= max_entries) keep_newest(*this, max_entries - 1);
    rlist2[n] = value;
    n += 1;
}

void extrapolate_epsilon(extrapolation_table_t& table, double& result, double& abserr) {
    if (table.n == 0) {
        result = 0.0;
        abserr = DBL_MAX;
        return;
    }
    if (table.n > extrapolation_table_t::max_entries) keep_newest(table, extrapolation_table_t::max_entries);
    const std::size_t m = table.n - 1;
    result = table.rlist2[m];
    abserr = DBL_MAX;
    if (m < 2) {
        abserr = std::max(5.0 * eps * std::fabs(result), DBL_MAX);
        return;
    }
    const diagonal_t diagonal = extend_diagonal(table.rlist2, m, result, abserr);
    if (diagonal.converged) return;
    shift_diagonal(table, m, diagonal.m_final);
    abserr = spread_of_results(table, result);
}

}  // namespace ulvane::core::integration
