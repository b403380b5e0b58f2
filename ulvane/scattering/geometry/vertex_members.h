#pragma once

#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/geometry/vertex_t.h"

// A vertex, or a list of them, as a member of a handler's member list (entities/member_list.h):
// the copy that shares the coordinates' implementations, and the record.
namespace ulvane::scattering {

// Each vertex by share_vertex, in order.
std::vector<vertex_t> share_vertices(const std::vector<vertex_t>& vertices);

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

// The handle records of x, y and z.
void save_vertex_t(output_archive_t& ar, const scattering::vertex_t& vertex);
void load_vertex_t(input_archive_t& ar, scattering::vertex_t& vertex);

template <>
struct record_of<scattering::vertex_t> : record_by<save_vertex_t, load_vertex_t, 3 * 4> {};

}  // namespace ulvane::core::serialization
