#pragma once

#include <cmath>

namespace ulvane::scattering::csg {

// A point or a direction in space. A plain value, trivially copyable: meshes hold
// millions of them.
struct vector_t {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline vector_t operator+(const vector_t& a, const vector_t& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vector_t operator-(const vector_t& a, const vector_t& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vector_t operator-(const vector_t& a) { return {-a.x, -a.y, -a.z}; }
inline vector_t operator*(const vector_t& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline vector_t operator*(double s, const vector_t& a) { return a * s; }
inline vector_t operator/(const vector_t& a, double s) { return {a.x / s, a.y / s, a.z / s}; }

inline double dot(const vector_t& a, const vector_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline vector_t cross(const vector_t& a, const vector_t& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double length(const vector_t& a) { return std::sqrt(dot(a, a)); }

// The largest absolute coordinate: the scale that sets the spacing of the coordinates as doubles.
inline double largest_coordinate(const vector_t& a) {
    return std::fmax(std::fmax(std::abs(a.x), std::abs(a.y)), std::abs(a.z));
}

}  // namespace ulvane::scattering::csg
