/*
 * Builds a binary partition tree from a solid's surface polygons and uses it to cut away the parts
 * of other polygons that lie inside that solid. Building hands each level's polygons down to a
 * front or back child, splitting those that cross the node's plane. Clipping sends polygons down
 * the same planes but keeps the tree unchanged, and inverting swaps the meaning of the two sides.
 * Pending work sits in vectors on the heap, so a deep tree does not use up the call stack.
 */
#include "ulvane/scattering/csg/bsp_node_t.h"

#include <utility>

namespace ulvane::scattering::csg {

namespace {

// An empty target takes over the whole buffer instead of moving polygon by polygon; the order is
// the same either way.
void append(std::vector<polygon_t>& to, std::vector<polygon_t>&& from) {
    if (to.empty()) {
        to = std::move(from);
        return;
    }
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

bsp_node_t::bsp_node_t(std::vector<polygon_t> polygons) { build(std::move(polygons)); }

bsp_node_t::~bsp_node_t() {
    // Detach the subtrees first, so that no destructor recurses.
    std::vector<std::unique_ptr<bsp_node_t>> pending;
    auto detach = [&pending](bsp_node_t& node) {
        if (node.m_front) pending.push_back(std::move(node.m_front));
        if (node.m_back) pending.push_back(std::move(node.m_back));
    };
    detach(*this);
    while (!pending.empty()) {
        std::unique_ptr<bsp_node_t> node = std::move(pending.back());
        pending.pop_back();
        // Emptied of children here, the node is destroyed at the end of the iteration with nothing
        // left to detach.
        detach(*node);
    }
}

// Children are read after the visit, so a visit may exchange them, as invert does, and both are
// still reached.
template <class Node, class Visit>
void bsp_node_t::visit_preorder(Node& root, Visit visit) {
    std::vector<Node*> pending{&root};
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        visit(*node);
        if (node->m_back) pending.push_back(node->m_back.get());
        if (node->m_front) pending.push_back(node->m_front.get());
    }
}

void bsp_node_t::absorb(std::vector<polygon_t> polygons, std::vector<polygon_t>& front, std::vector<polygon_t>& back) {
    // This comes before the first polygon is used, since that one may supply the node's plane.
    std::erase_if(polygons, [](const polygon_t& p) { return !p.plane.has_direction(); });
    if (polygons.empty()) return;
    if (!m_plane) m_plane = polygons.front().plane;
    m_polygons.push_back(std::move(polygons.front()));
    for (std::size_t i = 1; i < polygons.size(); ++i) {
        m_plane->split_polygon(std::move(polygons[i]), m_polygons, m_polygons, front, back);
    }
}

void bsp_node_t::build(std::vector<polygon_t> polygons) {
    std::vector<std::pair<bsp_node_t*, std::vector<polygon_t>>> pending;
    pending.emplace_back(this, std::move(polygons));
    while (!pending.empty()) {
        auto [node, list] = std::move(pending.back());
        pending.pop_back();
        std::vector<polygon_t> front;
        std::vector<polygon_t> back;
        node->absorb(std::move(list), front, back);
        if (!front.empty()) {
            // An existing child is reused, so a later build extends the tree instead of replacing
            // a subtree.
            if (!node->m_front) node->m_front = std::make_unique<bsp_node_t>();
            pending.emplace_back(node->m_front.get(), std::move(front));
        }
        if (!back.empty()) {
            if (!node->m_back) node->m_back = std::make_unique<bsp_node_t>();
            pending.emplace_back(node->m_back.get(), std::move(back));
        }
    }
}

// Flipping a plane exchanges its sides, so the children must be swapped with it: a missing back
// child, meaning inside, becomes a missing front child, meaning outside.
void bsp_node_t::invert() {
    visit_preorder(*this, [](bsp_node_t& node) {
        for (polygon_t& p : node.m_polygons) p.flip();
        if (node.m_plane) node.m_plane->flip();
        std::swap(node.m_front, node.m_back);
    });
}

// Take a root plane x = 1 facing +x whose back child is x = 0 facing -x. A polygon spanning x from
// -1 to 2 yields 1..2 and -1..0, while 0..1 reaches the absent back child and is dropped.
std::vector<polygon_t> bsp_node_t::clip_polygons(std::vector<polygon_t> polygons) const {
    // A task without node or plane passes its polygons to the result: they lie outside
    // the solid.
    // Tasks run depth first, front before back, so the result keeps the recursive order.
    struct task {
        const bsp_node_t* node;
        std::vector<polygon_t> polygons;
    };
    std::vector<polygon_t> result;
    std::vector<task> pending;
    pending.push_back({this, std::move(polygons)});
    while (!pending.empty()) {
        task current = std::move(pending.back());
        pending.pop_back();
        if (!current.node || !current.node->m_plane) {
            append(result, std::move(current.polygons));
            continue;
        }
        std::vector<polygon_t> front;
        std::vector<polygon_t> back;
        for (polygon_t& p : current.polygons)
            current.node->m_plane->split_polygon(std::move(p), front, back, front, back);
        // Without a back child the back pieces lie inside the solid and are dropped.
        if (current.node->m_back) pending.push_back({current.node->m_back.get(), std::move(back)});
        // Pushed even when the front child is null, because that task is what delivers these
        // pieces to the result.
        pending.push_back({current.node->m_front.get(), std::move(front)});
    }
    return result;
}

// Planes and children stay, so a node left without polygons still divides space as before.
void bsp_node_t::clip_to(const bsp_node_t& other) {
    visit_preorder(*this,
                   [&other](bsp_node_t& node) { node.m_polygons = other.clip_polygons(std::move(node.m_polygons)); });
}

std::vector<polygon_t> bsp_node_t::all_polygons() const {
    std::vector<polygon_t> result;
    visit_preorder(*this, [&result](const bsp_node_t& node) {
        result.insert(result.end(), node.m_polygons.begin(), node.m_polygons.end());
    });
    return result;
}

}  // namespace ulvane::scattering::csg
