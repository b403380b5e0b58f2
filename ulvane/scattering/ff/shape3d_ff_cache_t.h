#pragma once

#include <complex>
#include <cstddef>
#include <vector>

#include "ulvane/scattering/csg/csg_fwd.h"
#include "ulvane/scattering/csg/vector_t.h"

namespace ulvane::scattering::ff {

// The form factor F(q) = ∫ exp(−i q·r) d³r of the solid bounded by a closed polygon mesh,
// over a cached indexed copy of the mesh. A mesh far from the origin for its size is held
// relative to a point of it (`origin`), where the sums lose nothing to cancellation, and its
// values carry the phase exp(−i q·origin); one near the origin is held as it is. The kernels allocate nothing and rely
// on the cache's invariants: one normal and one size per face, every index in range, faces wound counter-clockwise seen
// from outside. The kernels only read the cache, so several threads may evaluate one object, but not while it is
// rebuilt.
class shape3d_ff_cache_t {
public:
    // Replaces the cache by the solid, oriented outward and indexed (coordinates merged and
    // rounded to 10 decimals). On an exception the cache is left as it was.
    void rebuild_mesh(csg::csg_t solid);

    // F(q) damped by exp(−qk² swk² / 2) per component: the volume when |q| < 1e-15
    // (undamped), the series while |q|·size < 10, the face sum otherwise.
    std::complex<double> evaluate(double qx, double qy, double qz, double swx, double swy, double swz) const;

    // |Σ p0·(p(k−1) × p(k))| / 6 over the fan triangles of the faces.
    double volume() const;

    // The Taylor series of F about q = 0, summed over the tetrahedra joining `origin` to the
    // fan triangles; `volume` is its order 0. It stops after an even order whose term is
    // below 1e-15 times the volume, or after order 199.
    std::complex<double> evaluate_series(const csg::vector_t& q, double volume) const;

    // The divergence-theorem sum −1/|q|² Σ_faces (q·n) a_face, a_face = −i ∫_face exp(−i q·r) dS;
    // `q_norm` is |q| > 0.
    std::complex<double> evaluate_face_sum(const csg::vector_t& q, double q_norm) const;

    // The point the vertices are taken from; (0, 0, 0) for a mesh near the origin.
    const csg::vector_t& origin() const { return m_origin; }
    // The vertices relative to `origin`.
    const std::vector<csg::vector_t>& vertices() const { return m_vertices; }
    const std::vector<std::vector<std::size_t>>& faces() const { return m_faces; }
    const std::vector<csg::vector_t>& normals() const { return m_normals; }
    // The largest distance of a vertex from `origin`; 0 without vertices.
    double size() const { return m_size; }
    // Per face, the largest distance of its vertices from `origin`.
    const std::vector<double>& face_sizes() const { return m_face_sizes; }

private:
    // f, a value of the mesh about `origin`, moved to where the mesh lies.
    std::complex<double> placed(const std::complex<double>& f, const csg::vector_t& q) const;

    // Adds d·h_j(q·p0, q·p(k−1), q·p(k)) over the fan triangles to sums[j], j = 1 ... orders,
    // after setting them to 0; h_j is the sum of all monomials of degree j.
    void gather_series_sums(const csg::vector_t& q, std::size_t orders, double* sums) const;

    // a_face by the edge sum (1/|q∥|²) Σ_edges ((n × q∥)·e) sinc(q·e/2) exp(−i q·m), for
    // faces not perpendicular to q.
    std::complex<double> evaluate_face_edges(const std::vector<std::size_t>& face, const csg::vector_t& q_par,
                                             const csg::vector_t& q, const csg::vector_t& n) const;

    // a_face by the Taylor series of the phase across the face about its first vertex, for
    // faces on which q·(p − p0) is small.
    std::complex<double> evaluate_face_series(const std::vector<std::size_t>& face, const csg::vector_t& q,
                                              const csg::vector_t& n) const;

    csg::vector_t m_origin;
    std::vector<csg::vector_t> m_vertices;
    std::vector<std::vector<std::size_t>> m_faces;
    std::vector<csg::vector_t> m_normals;
    double m_size = 0.0;
    std::vector<double> m_face_sizes;
};

}  // namespace ulvane::scattering::ff
