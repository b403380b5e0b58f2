#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ulvane/scattering/csg/plane_t.h"
#include "ulvane/scattering/csg/polygon_t.h"

namespace ulvane::scattering::csg {

// A node of a binary space partition of a solid's surface: the polygons lying in the
// node's plane, the tree of what lies in front and the tree of what lies behind. A node
// without a plane stands for the empty solid. Every operation walks the tree with an
// explicit stack, since the tree of a convex solid of n polygons is a chain n deep.
class bsp_node_t {
public:
    bsp_node_t() = default;
    explicit bsp_node_t(std::vector<polygon_t> polygons);
    bsp_node_t(const bsp_node_t&) = delete;
    bsp_node_t& operator=(const bsp_node_t&) = delete;
    ~bsp_node_t();

    // Adds polygons to the tree. Polygons without a plane direction bound nothing and are
    // left out.
    void build(std::vector<polygon_t> polygons);

    // Turns the tree's solid into its complement.
    void invert();

    // The given polygons less their parts inside this tree's solid.
    std::vector<polygon_t> clip_polygons(std::vector<polygon_t> polygons) const;

    // Removes from every node the parts of its polygons inside other's solid.
    void clip_to(const bsp_node_t& other);

    // The node's polygons, then the front subtree's, then the back subtree's.
    std::vector<polygon_t> all_polygons() const;

    bool empty() const { return !m_plane; }

private:
    template <class Node, class Visit>
    static void visit_preorder(Node& root, Visit visit);

    // Takes in one level of a build: keeps the polygons lying in the plane, hands out
    // the others to front and back.
    void absorb(std::vector<polygon_t> polygons, std::vector<polygon_t>& front, std::vector<polygon_t>& back);

    std::optional<plane_t> m_plane;
    std::unique_ptr<bsp_node_t> m_front;
    std::unique_ptr<bsp_node_t> m_back;
    std::vector<polygon_t> m_polygons;
};

}  // namespace ulvane::scattering::csg
