#pragma once

#include <vector>

#include "ulvane/scattering/csg/bounding_box_t.h"
#include "ulvane/scattering/csg/bsp_node_t.h"
#include "ulvane/scattering/csg/polygon_t.h"

namespace ulvane::scattering::csg {

// One operand of a boolean operation, seen only where the other operand lies. Its polygons
// whose boxes meet `reach` (the other operand's box, widened) are clipped by the steps of the
// operation; the others cannot be cut by the other operand and are kept or dropped whole,
// by whether the other's solid holds the points far from it. The tree that clips the other
// operand's polygons is built from this operand's surface cut to `reach`: the partition tree
// of the surface within a box tells inside from outside everywhere in that box, and the
// other's polygons lie well inside it. Where no surface lies within `reach`, the box takes
// in the nearest polygon, so that the tree has a surface to tell by.
class boolean_operand_t {
public:
    // `unbounded`: whether the solid holds the points far away, as a surface facing into
    // the region it leaves out does.
    boolean_operand_t(const std::vector<polygon_t>& polygons, const bounding_box_t& reach, bool unbounded);
    boolean_operand_t(const boolean_operand_t&) = delete;
    boolean_operand_t& operator=(const boolean_operand_t&) = delete;

    // Turns the solid into its complement.
    void invert();

    // Removes the parts of this operand's polygons that lie inside the other's solid.
    void clip_to(const boolean_operand_t& other);

    // Adds polygons to the surface as they are.
    void add(std::vector<polygon_t> polygons);

    // Moves the polygons out: those passed whole (usually the most), then the clipped ones.
    std::vector<polygon_t> take_polygons();

private:
    std::vector<polygon_t> m_near;
    std::vector<polygon_t> m_beyond;
    bsp_node_t m_tree;
    bool m_holds_far;
};

}  // namespace ulvane::scattering::csg
