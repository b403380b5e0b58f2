#include "ulvane/scattering/ff/shape3d_ff_cache_t.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "ulvane/scattering/csg/bounding_box_t.h"
#include "ulvane/scattering/csg/csg_t.h"
#include "ulvane/scattering/ff/form_factor_math.h"
#include "ulvane/scattering/ff/phase_factor.h"

namespace ulvane::scattering::ff {

using csg::vector_t;

namespace {

// The series runs to order 199 at most.
constexpr std::size_t series_orders = 199;

// Calls visit(p0, p(k−1), p(k)) for the fan triangles k = 2 ... n−1 of a face; faces of fewer
// than three indices have none.
template <class F>
void for_each_fan_triangle(const std::vector<vector_t>& vertices, const std::vector<std::size_t>& face, F&& visit) {
    if (face.size() < 3) return;
    const vector_t& p0 = vertices[face[0]];
    for (std::size_t k = 2; k < face.size(); ++k) visit(p0, vertices[face[k - 1]], vertices[face[k]]);
}

// Multiplies (re, im) by −i.
void turn_by_minus_i(double& re, double& im) {
    const double old_re = re;
    re = im;
    im = -old_re;
}

// Σ_j (−i)^j h_j(β, γ) / (j + 2)!, h_j(β, γ) = Σ_m β^m γ^(j−m): the integral of
// exp(−i k·u) over the triangle u = s b + t c (s, t ≥ 0, s + t ≤ 1), divided by |b × c|,
// with β = k·b and γ = k·c. The terms are bounded by (j + 1) r^j / (j + 2)!, r the larger of
// |β| and |γ|; the sum stops once that bound is below 1e-17 of the order-0 term 1/2, which
// takes 12 orders for the r <= 0.2 of the small faces. The cap of 18 orders still leaves
// less than 1e-18 for r up to 1.
std::complex<double> triangle_phase_moment(double beta, double gamma) {
    constexpr std::size_t max_order = factorials.size() - 3;
    const double r = std::max(std::abs(beta), std::abs(gamma));
    double re = 0.5;
    double im = 0.0;
    double p_re = 1.0;
    double p_im = 0.0;
    double power = 1.0;  // γ^j
    double h = 1.0;      // h_j(β, γ)
    double bound = 1.0;  // r^j
    for (std::size_t j = 1; j <= max_order; ++j) {
        turn_by_minus_i(p_re, p_im);
        power *= gamma;
        h = power + beta * h;
        bound *= r;
        const double term = h / factorials[j + 2];
        re += p_re * term;
        im += p_im * term;
        if (static_cast<double>(j + 1) * bound / factorials[j + 2] < 5e-18) break;
    }
    return {re, im};
}

}  // namespace

void shape3d_ff_cache_t::rebuild_mesh(csg::csg_t solid) {
    solid.orient_polygons_outward();
    shape3d_ff_cache_t fresh;
    solid.build_indexed_mesh(fresh.m_vertices, fresh.m_faces, fresh.m_normals);
    csg::bounding_box_t box;
    for (const vector_t& v : fresh.m_vertices) box.add(v);
    if (const std::optional<vector_t> origin = csg::reference_point(box)) {
        fresh.m_origin = *origin;
        for (vector_t& v : fresh.m_vertices) v = v - *origin;
    }
    for (const vector_t& v : fresh.m_vertices) fresh.m_size = std::max(length(v), fresh.m_size);
    fresh.m_face_sizes.assign(fresh.m_faces.size(), 0.0);
    for (std::size_t i = 0; i < fresh.m_faces.size(); ++i) {
        for (std::size_t index : fresh.m_faces[i]) {
            fresh.m_face_sizes[i] = std::max(length(fresh.m_vertices[index]), fresh.m_face_sizes[i]);
        }
    }
    *this = std::move(fresh);
}

std::complex<double> shape3d_ff_cache_t::evaluate(double qx, double qy, double qz, double swx, double swy,
                                                  double swz) const {
    const vector_t q{qx, qy, qz};
    const double q_norm = std::sqrt(qx * qx + qy * qy + qz * qz);
    const double v = volume();
    if (q_norm < 1e-15) return {v, 0.0};
    const std::complex<double> f = q_norm * m_size < 10 ? evaluate_series(q, v) : evaluate_face_sum(q, q_norm);
    const double damping = gauss_damping(qx, qy, qz, swx, swy, swz);
    return {f.real() * damping, f.imag() * damping};
}

double shape3d_ff_cache_t::volume() const {
    double sum = 0.0;
    for (const std::vector<std::size_t>& face : m_faces) {
        for_each_fan_triangle(m_vertices, face, [&sum](const vector_t& p0, const vector_t& pb, const vector_t& pc) {
            sum += dot(p0, cross(pb, pc));
        });
    }
    return std::abs(sum) / 6;
}

std::complex<double> shape3d_ff_cache_t::placed(const std::complex<double>& f, const vector_t& q) const {
    if (m_origin.x == 0.0 && m_origin.y == 0.0 && m_origin.z == 0.0) return f;
    return f * phase_factor(q.x, q.y, q.z, m_origin.x, m_origin.y, m_origin.z);
}

void shape3d_ff_cache_t::gather_series_sums(const vector_t& q, std::size_t orders, double* sums) const {
    std::fill(sums, sums + orders + 1, 0.0);
    for (const std::vector<std::size_t>& face : m_faces) {
        for_each_fan_triangle(m_vertices, face, [&](const vector_t& p0, const vector_t& pb, const vector_t& pc) {
            const double d = dot(p0, cross(pb, pc));
            const double a = dot(q, p0);
            const double b = dot(q, pb);
            const double c = dot(q, pc);
            // h_j(a, b, c) = h_j(b, c) + a h_(j−1)(a, b, c), h_j(b, c) = c^j + b h_(j−1)(b, c).
            double power = 1.0;
            double h_bc = 1.0;
            double h_abc = 1.0;
            for (std::size_t j = 1; j <= orders; ++j) {
                power *= c;
                h_bc = power + b * h_bc;
                h_abc = h_bc + a * h_abc;
                sums[j] += d * h_abc;
            }
        });
    }
}

// The sums of all orders are gathered triangle by triangle, up to an order that suffices
// for most meshes at this |q|·size; a pass that ends before the stop test is met is repeated
// with twice as many orders. Orders from 168 on divide by a factorial beyond 170!, which is
// infinite, and add nothing.
std::complex<double> shape3d_ff_cache_t::evaluate_series(const vector_t& q, double volume) const {
    std::array<double, series_orders + 1> sums;
    const double reach = length(q) * m_size;
    std::size_t orders = reach < 40 ? 16 + static_cast<std::size_t>(4 * reach) : series_orders;
    for (;;) {
        gather_series_sums(q, orders, sums.data());
        double re = volume;
        double im = 0.0;
        double p_re = 0.0;  // (−i)^j
        double p_im = -1.0;
        double factorial = 1.0;
        for (std::size_t j = 1; j <= orders; ++j) {
            const std::size_t n = j + 3;
            factorial = n < factorials.size() ? factorials[n] : factorial * static_cast<double>(n);
            const double t = sums[j] / factorial;
            re += p_re * t;
            im += p_im * t;
            if (j % 2 == 0 && std::abs(t) < 1e-15 * volume) return placed({re, im}, q);
            turn_by_minus_i(p_re, p_im);
        }
        if (orders == series_orders) return placed({re, im}, q);
        orders = std::min(series_orders, 2 * orders);
    }
}

std::complex<double> shape3d_ff_cache_t::evaluate_face_sum(const vector_t& q, double q_norm) const {
    std::complex<double> sum;
    for (std::size_t i = 0; i < m_faces.size(); ++i) {
        const std::vector<std::size_t>& face = m_faces[i];
        if (face.size() < 3) continue;
        const vector_t& n = m_normals[i];
        const double f = dot(q, n);
        const vector_t q_par = q - f * n;
        const double g = length(q_par);
        const std::complex<double> a =
            g * m_face_sizes[i] < 0.1 ? evaluate_face_series(face, q, n) : evaluate_face_edges(face, q_par, q, n);
        sum += f * a;
    }
    return placed(sum * (-1.0 / (q_norm * q_norm)), q);
}

std::complex<double> shape3d_ff_cache_t::evaluate_face_edges(const std::vector<std::size_t>& face,
                                                             const vector_t& q_par, const vector_t& q,
                                                             const vector_t& n) const {
    const vector_t w = cross(n, q_par);
    double re = 0.0;
    double im = 0.0;
    const vector_t* previous = &m_vertices[face.back()];
    for (std::size_t index : face) {
        const vector_t& current = m_vertices[index];
        const vector_t e = current - *previous;
        const double weight = dot(w, e) * sinc(dot(q, e) / 2);
        const double psi = -dot(q, current + *previous) / 2;
        re += weight * std::cos(psi);
        im += weight * std::sin(psi);
        previous = &current;
    }
    const double g2 = dot(q_par, q_par);
    return {re / g2, im / g2};
}

// a_face = −i exp(−i q·p0) Σ_triangles n·(b × c) M(q·b, q·c), M the triangle's phase moment,
// b and c its corners relative to p0. On a small face (|q∥|·size < 0.1, size the largest
// distance of its vertices from the origin) every |q·(p − p0)| is below 0.2, where the
// moments converge within a dozen orders. The signed areas n·(b × c) make the value follow
// the winding as the edge sum does.
std::complex<double> shape3d_ff_cache_t::evaluate_face_series(const std::vector<std::size_t>& face, const vector_t& q,
                                                              const vector_t& n) const {
    std::complex<double> moment;
    for_each_fan_triangle(m_vertices, face, [&](const vector_t& p0, const vector_t& pb, const vector_t& pc) {
        const vector_t b = pb - p0;
        const vector_t c = pc - p0;
        moment += dot(n, cross(b, c)) * triangle_phase_moment(dot(q, b), dot(q, c));
    });
    const double psi = -dot(q, m_vertices[face[0]]);
    return std::complex<double>(std::sin(psi), -std::cos(psi)) * moment;
}

}  // namespace ulvane::scattering::ff
