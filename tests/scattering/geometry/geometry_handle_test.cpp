/*
 * Checks how geometry handles behave as shared, observable objects: which members and settings
 * they expose, what a deep copy shares with its source, which events reach a handle, and what the
 * class registry and the archives do with them. Sharing is tested by comparing the identity
 * numbers of handles, and then by changing a parameter or setting through one handle and
 * rebuilding the mesh of the other. Events are recorded in a log that has to be bound before the
 * change it should see. The archive tests register the geometry classes first wherever a record
 * carries a class name.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "scattering/geometry/geometries.h"
#include "support/archive_bytes.h"
#include "support/dynamic_type.h"
#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/geometry/cylinder_h.h"
#include "ulvane/scattering/geometry/geometry_boolean_h.h"
#include "ulvane/scattering/geometry/geometry_h.h"
#include "ulvane/scattering/geometry/geometry_inverse_h.h"
#include "ulvane/scattering/geometry/geometry_registration.h"
#include "ulvane/scattering/geometry/sphere_h.h"

namespace {

using namespace geometry_test;
using csg_test::signed_volume;
using ulvane::core::deep_copy;
using ulvane::core::setting_t;
namespace g = ulvane::scattering::geometry;
namespace sz = ulvane::core::serialization;

// Two handles with equal numbers count as the same object in these tests; a clone must get a
// number different from its source, while the parameters inside it keep theirs.
std::uint64_t identity(const ulvane::core::event_dispatcher_interface_t& handle) { return handle.get_hash_int(); }

// The identities of the handle and its direct members, in visiting order.
std::vector<std::uint64_t> members(geometry_t& geometry) {
    std::vector<std::uint64_t> identities;
    // The trailing 1 is the depth. It admits the handle and its direct members but nothing below
    // them, so a sum lists its two operands and not the parameters of those operands.
    geometry.visit_entities(
        [&](vertex_t::entity_interface_type* e) {
            // The cast is to a reference, so an entity that is no event dispatcher throws
            // std::bad_cast and fails the test instead of being skipped.
            identities.push_back(identity(dynamic_cast<ulvane::core::event_dispatcher_interface_t&>(*e)));
        },
        1);
    return identities;
}

std::vector<std::string> setting_names(geometry_t& geometry) {
    std::vector<std::string> names;
    // Depth 0 keeps to the handle's own settings. A sum of two boxes gives "Name" and "Notes" but
    // not the "Color" of either box.
    geometry.visit_settings([&](setting_t& s) { names.push_back(s.getp()->get_name()); }, 0);
    return names;
}

// Gives typed access to the implementation behind a handle. A wrong H throws std::bad_cast, so
// each call also checks the concrete type. The result refers into the implementation and must not
// outlive it.
template <class H>
const H& handler(const geometry_t& geometry) {
    return dynamic_cast<const H&>(*geometry.getp());
}

// The events a handle dispatches, in order.
struct event_log {
    // Records 100 for a state change and 101 for a value change. Both callbacks capture `this`, so
    // a log has to stay where it was constructed; a copy or move would leave them writing to the
    // old object.
    explicit event_log(const geometry_t& handle)
        : state(handle.bind(ulvane::core::state_changed_event, [this] { events.push_back(100); })),
          value(handle.bind(ulvane::core::value_changed_event, [this] { events.push_back(101); })) {}
    // Declared before the connections, so it exists when they are bound and is destroyed after
    // them; the callbacks never outlive the vector they append to.
    std::vector<int> events;
    ulvane::core::scoped_connection_t state, value;
};

// A polyhedron whose every parameter is free and distinct.
struct polyhedron_fixture : testing::Test {
    // The order matters, because the member test expects visits in exactly this sequence: x, y, z
    // of the four vertices (0 to 11), the position (12 to 14), then the three angles (15 to 17).
    // The values give the unit tetrahedron with one corner at the origin, unmoved and unturned, of
    // volume 1/6.
    std::vector<parameter_t> p{free_parameter(0, "a"),     free_parameter(0, "b"),    free_parameter(0, "c"),
                               free_parameter(1, "d"),     free_parameter(0, "e"),    free_parameter(0, "f"),
                               free_parameter(0, "g"),     free_parameter(1, "h"),    free_parameter(0, "i"),
                               free_parameter(0, "j"),     free_parameter(0, "k"),    free_parameter(1, "l"),
                               free_parameter(0, "px"),    free_parameter(0, "py"),   free_parameter(0, "pz"),
                               free_parameter(0, "alpha"), free_parameter(0, "beta"), free_parameter(0, "gamma")};
    geometry_t geometry{std::make_unique<g::geometry_h<geometry_t>>(
        std::vector<vertex_t>{{p[0], p[1], p[2]}, {p[3], p[4], p[5]}, {p[6], p[7], p[8]}, {p[9], p[10], p[11]}},
        std::vector<std::vector<std::size_t>>{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, "00FF00",
        vertex_t(p[12], p[13], p[14]), p[15], p[16], p[17])};
};

TEST_F(polyhedron_fixture, members_settings_and_events) {
    std::vector<std::uint64_t> expected{identity(geometry)};
    for (const parameter_t& q : p) expected.push_back(identity(q));
    EXPECT_EQ(members(geometry), expected);
    EXPECT_EQ(setting_names(geometry), (std::vector<std::string>{"Name", "Notes", "Color"}));

    // Bound only now, so the log holds nothing but the two changes below: the parameter gives 101,
    // the colour setting gives 100.
    event_log log(geometry);
    set(p[3], 2);
    set_setting(handler<g::geometry_h<geometry_t>>(geometry).color(), std::string("0000FF"));
    EXPECT_EQ(log.events, (std::vector<int>{101, 100}));
    // p[3] is the x of vertex 1. Moving it from 1 to 2 doubles the tetrahedron's base, so the
    // volume goes from 1/6 to 2/6.
    EXPECT_NEAR(signed_volume(mesh(geometry)), 2.0 / 6, 1e-15);
    EXPECT_EQ(mesh(geometry).polygons[0].color.b, 1.0f);
}

// A clone is a new implementation sharing every parameter and "Color", with face lists of its
// own holding the same indices.
TEST_F(polyhedron_fixture, clone_shares_parameters_and_colour) {
    // The deep_copy tag asks for a new implementation; the plain copy made further down
    // (`clone_handle = copy`) is used as another handle to the clone.
    geometry_t copy(deep_copy, geometry);
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(identity(copy), identity(geometry));
    const auto& original = handler<g::geometry_h<geometry_t>>(geometry);
    const auto& cloned = handler<g::geometry_h<geometry_t>>(copy);
    ASSERT_EQ(cloned.vertices().size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(identity(cloned.vertices()[k].x), identity(original.vertices()[k].x));
        EXPECT_EQ(identity(cloned.vertices()[k].y), identity(original.vertices()[k].y));
        EXPECT_EQ(identity(cloned.vertices()[k].z), identity(original.vertices()[k].z));
    }
    EXPECT_EQ(identity(cloned.position().x), identity(p[12]));
    EXPECT_EQ(identity(cloned.position().z), identity(p[14]));
    EXPECT_EQ(identity(cloned.alpha()), identity(p[15]));
    EXPECT_EQ(identity(cloned.gamma()), identity(p[17]));
    EXPECT_EQ(cloned.faces(), original.faces());
    // Equal contents at different addresses: the face lists are copied, unlike the parameters and
    // settings around them.
    EXPECT_NE(&cloned.faces(), &original.faces());
    EXPECT_EQ(identity(cloned.color()), identity(original.color()));
    // Since the name and colour settings are the same objects in both, renaming or recolouring one
    // geometry does so for the other.
    EXPECT_EQ(identity(copy.getp()->name_setting()), identity(geometry.getp()->name_setting()));

    // The clone is wired to the shared parameters.
    geometry_t clone_handle = copy;
    event_log log(clone_handle);
    set(p[15], 90);
    // One parameter was set once, and the clone hears of it once, although the parameter was
    // created for the original.
    EXPECT_EQ(log.events, (std::vector<int>{101}));
    // Polygon 3 is the face {1, 2, 3}, so its first corner is vertex 1 at (1, 0, 0). Turned by 90
    // degrees about z it lands on (0, 1, 0), hence y = 1.
    EXPECT_NEAR(mesh(copy).polygons[3].vertices[0].pos.y, 1.0, 1e-15);
}

TEST(geometry_clone, builder_expressions_stay_shared_and_follow_the_width) {
    const parameter_t wx = free_parameter(2, "wx");
    const geometry_t box = g::make_box_geometry(wx, constant(1), constant(1), "FF0000", "Box", "", at(0, 0, 0),
                                                constant(0), constant(0), constant(0));
    // clone() hands over a raw pointer that the caller must delete, so it goes straight into a
    // unique_ptr.
    const std::unique_ptr<geometry_t> copy(box.clone());
    const auto& original = handler<g::geometry_h<geometry_t>>(box);
    const auto& cloned = handler<g::geometry_h<geometry_t>>(*copy);
    // The x coordinates are nodes computed from wx. A clone that recomputed them or froze their
    // values would show other identities here.
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(identity(cloned.vertices()[k].x), identity(original.vertices()[k].x));
    // Vertices 0 and 1 share the node -wx/2.
    EXPECT_EQ(identity(original.vertices()[0].x), identity(original.vertices()[1].x));
    set(wx, 6);
    EXPECT_NEAR(signed_volume(mesh(box)), 6.0, 1e-15);
    // The clone was made while wx was 2, yet its volume is 6 * 1 * 1 as well, because its vertices
    // use the same nodes as the original.
    EXPECT_NEAR(signed_volume(mesh(*copy)), 6.0, 1e-15);
}

TEST(geometry_clone, sphere_and_cylinder_share_parameters_and_settings) {
    const parameter_t radius = free_parameter(1, "r");
    geometry_t sphere = g::make_sphere_geometry(radius, 5, 6, "FF0000", "Sphere", "", at(1, 2, 3));
    geometry_t sphere_copy(deep_copy, sphere);
    using sphere_h = g::sphere_h<geometry_t>;
    EXPECT_EQ(identity(handler<sphere_h>(sphere_copy).radius()), identity(radius));
    EXPECT_EQ(identity(handler<sphere_h>(sphere_copy).position().y), identity(handler<sphere_h>(sphere).position().y));
    EXPECT_EQ(identity(handler<sphere_h>(sphere_copy).slices()), identity(handler<sphere_h>(sphere).slices()));
    EXPECT_EQ(identity(handler<sphere_h>(sphere_copy).stacks()), identity(handler<sphere_h>(sphere).stacks()));
    EXPECT_EQ(identity(handler<sphere_h>(sphere_copy).color()), identity(handler<sphere_h>(sphere).color()));
    set_setting(handler<sphere_h>(sphere_copy).slices(), 7);
    // The count was changed through the copy, and the original follows: 7 slices and the initial 6
    // stacks give 2 * 7 + 4 * 7 * (6 - 2) = 126 polygons.
    EXPECT_EQ(mesh(sphere).polygons.size(), 2 * 7 + 4 * 7 * 4u);
    // The sphere exposes its radius and position but no angles; the cylinder below adds its height
    // and three angles.
    EXPECT_EQ(members(sphere),
              (std::vector<std::uint64_t>{
                  identity(sphere), identity(radius), identity(handler<sphere_h>(sphere).position().x),
                  identity(handler<sphere_h>(sphere).position().y), identity(handler<sphere_h>(sphere).position().z)}));
    EXPECT_EQ(setting_names(sphere),
              (std::vector<std::string>{"Name", "Notes", "Number of slices", "Number of stacks", "Color"}));

    const parameter_t height = free_parameter(2, "h");
    const parameter_t alpha = free_parameter(0, "alpha");
    geometry_t cylinder = g::make_cylinder_geometry(radius, height, 5, "FF0000", "Cylinder", "", at(0, 0, 0), alpha,
                                                    constant(0), constant(0));
    geometry_t cylinder_copy(deep_copy, cylinder);
    using cylinder_h = g::cylinder_h<geometry_t>;
    const auto& original = handler<cylinder_h>(cylinder);
    const auto& cloned = handler<cylinder_h>(cylinder_copy);
    EXPECT_EQ(identity(cloned.radius()), identity(radius));
    EXPECT_EQ(identity(cloned.height()), identity(height));
    EXPECT_EQ(identity(cloned.alpha()), identity(alpha));
    EXPECT_EQ(identity(cloned.position().x), identity(original.position().x));
    EXPECT_EQ(identity(cloned.slices()), identity(original.slices()));
    EXPECT_EQ(identity(cloned.color()), identity(original.color()));
    EXPECT_EQ(members(cylinder),
              (std::vector<std::uint64_t>{identity(cylinder), identity(radius), identity(height),
                                          identity(original.position().x), identity(original.position().y),
                                          identity(original.position().z), identity(alpha), identity(original.beta()),
                                          identity(original.gamma())}));
    // The cylinder has a slice count but no stack count, which is why this list is one shorter
    // than the sphere's.
    EXPECT_EQ(setting_names(cylinder), (std::vector<std::string>{"Name", "Notes", "Number of slices", "Color"}));
}

TEST(geometry_clone, combinations_share_their_operands) {
    const parameter_t side = free_parameter(1, "side");
    geometry_t first =
        g::make_box_geometry(side, side, side, "FF0000", "Box", "", at(0, 0, 0), constant(0), constant(0), constant(0));
    // Occupies [5, 6]^3. The first box reaches no further than 1 even after its side has doubled,
    // so the two never touch and their volumes simply add.
    geometry_t second = cube(5, 1);
    geometry_t combined(std::make_unique<g::geometry_sum_h<geometry_t>>(first, second));
    geometry_t copy(deep_copy, combined);
    EXPECT_EQ(identity(handler<g::geometry_sum_h<geometry_t>>(copy).first()), identity(first));
    EXPECT_EQ(identity(handler<g::geometry_sum_h<geometry_t>>(copy).second()), identity(second));
    EXPECT_EQ(members(combined), (std::vector<std::uint64_t>{identity(combined), identity(first), identity(second)}));
    EXPECT_EQ(setting_names(combined), (std::vector<std::string>{"Name", "Notes"}));

    // The change reaches the clone (once per coordinate node that depends on the side).
    event_log log(copy);
    set(side, 2);
    // The side sets all three widths, and each width feeds a lower and an upper coordinate node: 3
    // * 2 = 6 notifications for a single change.
    EXPECT_EQ(log.events, std::vector<int>(6, 101));
    // The first box now has volume 2 * 2 * 2 = 8 and the second still 1.
    EXPECT_NEAR(signed_volume(mesh(combined)), 9.0, 1e-12);
    EXPECT_NEAR(signed_volume(mesh(copy)), 9.0, 1e-12);

    geometry_t inverse(std::make_unique<g::geometry_inverse_h<geometry_t>>(first));
    geometry_t inverse_copy(deep_copy, inverse);
    EXPECT_EQ(identity(handler<g::geometry_inverse_h<geometry_t>>(inverse_copy).operand()), identity(first));
    EXPECT_EQ(members(inverse), (std::vector<std::uint64_t>{identity(inverse), identity(first)}));
}

TEST(geometry_clone, empty_handle_clones_to_an_empty_handle) {
    const geometry_t empty;
    EXPECT_TRUE(geometry_t(deep_copy, empty).empty());
    // Cloning an empty handle still yields an object to own and delete; it is the handle inside
    // that is empty, not the pointer.
    const std::unique_ptr<geometry_t> cloned(empty.clone());
    EXPECT_TRUE(cloned->empty());
}

TEST(geometry_registration, names_factories_and_versions) {
    g::register_geometry_classes();
    const Handlers& registry = sz::handlers();
    // A copied number, while `registry` is a reference; the comparison after the second
    // registration therefore sees any entry that call might have added.
    const auto entries = registry.nameToHash.size();
    g::register_geometry_classes();
    EXPECT_EQ(registry.nameToHash.size(), entries);

    // An ASSERT in a lambda leaves only the lambda, so one missing name does not stop the checks
    // of the others. The trace tells which name failed.
    const auto expect_registered = [&](const std::string& name, const std::type_info& type) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(registry.nameToHash.contains(name));
        std::size_t hash = 0;
        // Fills in `hash` besides creating the object, so it has to run before the version lookup
        // that uses it.
        const auto created = sz::create_registered(name, hash);
        EXPECT_EQ(ulvane::test::dynamic_type(created), type);
        // The expected 0 differs from the 7 passed in, so a lookup that merely returned its
        // argument would fail.
        EXPECT_EQ(sz::registered_version(hash, 7), 0u);
    };
    expect_registered("geometry_handler", typeid(g::geometry_h<geometry_t>));
    expect_registered("geometry_diff_handler", typeid(g::geometry_diff_h<geometry_t>));
    expect_registered("geometry_sum_handler", typeid(g::geometry_sum_h<geometry_t>));
    expect_registered("geometry_intersect_handler", typeid(g::geometry_intersect_h<geometry_t>));
    expect_registered("geometry_inverse_handler", typeid(g::geometry_inverse_h<geometry_t>));
    EXPECT_EQ(sz::registered_version(sz::type_hash<geometry_t>(), 7), 0u);
    // Spheres and cylinders have no entry, in contrast to the polyhedron and the boolean
    // combinations above.
    EXPECT_FALSE(registry.hashToName.contains(sz::type_hash<g::sphere_h<geometry_t>>()));
    EXPECT_FALSE(registry.hashToName.contains(sz::type_hash<g::cylinder_h<geometry_t>>()));
}

TEST(geometry_archive, saving_or_loading_a_geometry_is_not_implemented) {
    g::register_geometry_classes();
    using namespace archive_bytes;
    for (const geometry_t& geometry : {box(1, 1, 1), geometry_t(std::make_unique<g::geometry_sum_h<geometry_t>>())}) {
        EXPECT_EQ(error_of([&] { write([&](sz::output_archive_t& ar) { sz::save_geometry_t(ar, geometry); }); }),
                  "not implemented");
    }
    // The input has no bytes, so the refusal has to come without any data being read.
    EXPECT_EQ(error_of([] {
                  read(as_string(bytes_t{}),
                       [](sz::input_archive_t& ar) { g::geometry_inverse_h<geometry_t>().load(ar, 0); });
              }),
              "not implemented");
    for (const char* name : {"geometry_handler", "geometry_diff_handler", "geometry_sum_handler",
                             "geometry_intersect_handler", "geometry_inverse_handler"}) {
        SCOPED_TRACE(name);
        // The records differ only in the class name. An empty handle, by contrast, is two zero
        // words with no name after them.
        const std::string record = as_string(cat({u32(0), u32(0x80000001u), text(name), u32(0)}));
        geometry_t loaded;
        EXPECT_EQ(error_of([&] { read(record, [&](sz::input_archive_t& ar) { sz::load_geometry_t(ar, loaded); }); }),
                  "not implemented");
        // The handle was empty before the attempt, so this shows that a failed load leaves nothing
        // half-built in it.
        EXPECT_TRUE(loaded.empty());
    }
}

TEST(geometry_archive, empty_handle_round_trips) {
    using namespace archive_bytes;
    const std::string bytes = write([](sz::output_archive_t& ar) { sz::save_geometry_t(ar, geometry_t()); });
    EXPECT_EQ(hex(bytes), hex(as_string(cat({u32(0), u32(0)}))));
    // Starts as a real box, so that being empty afterwards proves the load replaced it.
    geometry_t loaded = box(1, 1, 1);
    read(bytes, [&](sz::input_archive_t& ar) { sz::load_geometry_t(ar, loaded); });
    EXPECT_TRUE(loaded.empty());
}

}  // namespace
