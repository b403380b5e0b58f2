// Gauss-Legendre nodes and weights computed in the tests themselves (Golub-Welsch: the
// eigenvalues of the Jacobi matrix of the Legendre polynomials are the nodes, the squared
// first eigenvector components times 2 the weights), by cyclic Jacobi rotations in long
// double, as an independent reference for the rule tables and for reference integrals.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace ulvane::test {

struct gauss_legendre_rule {
    std::vector<long double> nodes;    // decreasing
    std::vector<long double> weights;  // in the order of the nodes
};

inline gauss_legendre_rule golub_welsch(std::size_t n) {
    std::vector<std::vector<long double>> a(n, std::vector<long double>(n, 0.0L));
    std::vector<std::vector<long double>> v(n, std::vector<long double>(n, 0.0L));
    for (std::size_t i = 0; i < n; ++i) v[i][i] = 1.0L;
    for (std::size_t k = 1; k < n; ++k) {
        const long double kk = static_cast<long double>(k);
        a[k - 1][k] = a[k][k - 1] = kk / std::sqrt(4.0L * kk * kk - 1.0L);
    }
    for (int sweep = 0; sweep < 100; ++sweep) {
        long double off = 0.0L;
        for (std::size_t p = 0; p < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
        if (off == 0.0L) break;
        for (std::size_t p = 0; p < n; ++p) {
            for (std::size_t q = p + 1; q < n; ++q) {
                if (a[p][q] == 0.0L) continue;
                const long double tau = (a[q][q] - a[p][p]) / (2.0L * a[p][q]);
                const long double t = (tau >= 0 ? 1.0L : -1.0L) / (std::fabs(tau) + std::sqrt(1.0L + tau * tau));
                const long double c = 1.0L / std::sqrt(1.0L + t * t), s = t * c;
                for (std::size_t k = 0; k < n; ++k) {
                    const long double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const long double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const long double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
        }
    }
    std::vector<std::pair<long double, long double>> pairs;
    for (std::size_t j = 0; j < n; ++j) pairs.emplace_back(a[j][j], 2.0L * v[0][j] * v[0][j]);
    std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    gauss_legendre_rule rule;
    for (const auto& [x, w] : pairs) {
        rule.nodes.push_back(x);
        rule.weights.push_back(w);
    }
    return rule;
}

// Composite Gauss-Legendre integral of f over [a, b] in long double.
template <class F>
long double gauss_legendre_integral(const F& f, long double a, long double b, std::size_t panels,
                                    const gauss_legendre_rule& rule) {
    const long double width = (b - a) / static_cast<long double>(panels);
    long double sum = 0.0L;
    for (std::size_t p = 0; p < panels; ++p) {
        const long double centre = a + (static_cast<long double>(p) + 0.5L) * width;
        for (std::size_t i = 0; i < rule.nodes.size(); ++i) {
            sum += rule.weights[i] * f(centre + 0.5L * width * rule.nodes[i]);
        }
    }
    return sum * 0.5L * width;
}

}  // namespace ulvane::test
