#include "scattering/ff/ff_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/scattering/ff/analytic_ff_h.h"
#include "ulvane/scattering/ff/shape3d_ff_h.h"
#include "ulvane/scattering/geometry/cylinder_h.h"

namespace {

using namespace ff_nodes;
using ulvane::scattering::make_box_ff;
using ulvane::scattering::make_cylinder_ff;
using ulvane::scattering::make_shape3d_ff;
using ulvane::scattering::make_sphere_ff;

class FormFactorNodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_classes(); }
    wave_vector q;
};

using box_node = ulvane::scattering::ff::box_ff_h<C>;

C box(const wave_vector& q, double wx, double wy, double wz) {
    return make_box_ff(q.qx, q.qy, q.qz, constant(wx), constant(wy), constant(wz), constant(0), constant(0),
                       constant(0), "FF Box", "");
}

TEST_F(FormFactorNodes, BoxIsTheVolumeTimesOneSincPerAxis) {
    C f = box(q, 10, 20, 30);
    const complex value = q(f, 0.1, 0.2, 0.3);
    EXPECT_NEAR(value.real(), -568.1931718945, 1e-9);
    EXPECT_NEAR(value.real(), 6000 * sinc(0.5) * sinc(2.0) * sinc(4.5), 1e-12);
    EXPECT_EQ(value.imag(), 0.0);
    EXPECT_EQ(f.get_name(), "FF Box");
}

TEST_F(FormFactorNodes, SphereAtPiAndItsDamping) {
    C sphere = make_sphere_ff(q.qx, q.qy, q.qz, constant(1), constant(0), "FF Sphere", "");
    // 3V (sin x − x cos x)/x³ = 3V π/π³ = 4/π at x = π.
    EXPECT_NEAR(q(sphere, 0, pi, 0).real(), 1.2732395447, 1e-10);
    EXPECT_NEAR(q(sphere, 0, pi, 0).real(), 4 / pi, 1e-14);

    C damped = make_sphere_ff(q.qx, q.qy, q.qz, constant(1), constant(0.5), "", "");
    const double undamped = 4 * pi * (std::sin(2.0) - 2 * std::cos(2.0)) / 8;
    EXPECT_NEAR(q(damped, 0, 0, 2).real(), undamped * std::exp(-0.5), 1e-14);
}

TEST_F(FormFactorNodes, CylinderDependsOnTheInPlaneLengthOnly) {
    C f = make_cylinder_ff(q.qx, q.qy, q.qz, constant(1.5), constant(2), constant(0), constant(0), "", "");
    EXPECT_NEAR(q(f, 0, 0, 0).real(), pi * 1.5 * 1.5 * 2, 1e-12);
    const double along_x = q(f, 1, 0, 0.4).real();
    EXPECT_NEAR(q(f, 0.6, 0.8, 0.4).real(), along_x, 1e-14 * std::abs(along_x));
    EXPECT_NE(along_x, q(f, 0, 0, 0).real());
}

// Variables named "kz", "ky", "kx" passed as qx, qy, qz keep their axes: by the direct
// evaluation, by array evaluation (whose points come in name order kx, ky, kz) and after an
// archive round trip.
TEST_F(FormFactorNodes, AxesFollowTheVariablesNotTheirNames) {
    wave_vector k("kz", "ky", "kx");
    C f = box(k, 1, 2, 3);
    const double expected = box_value(0.3, 0.6, 0.9, 1, 2, 3);
    EXPECT_NEAR(k(f, 0.3, 0.6, 0.9).real(), expected, 1e-15);

    ulvane::core::array_t<double> point(3);
    point.data()[0] = 0.9;  // kx, the qz axis
    point.data()[1] = 0.6;
    point.data()[2] = 0.3;
    ulvane::core::array_t<complex> out(1);
    f.getp()->evaluate_array(point, out, false);
    EXPECT_NEAR(out.data()[0].real(), expected, 1e-15);

    C back = loaded<C>(saved(f));
    ulvane::core::array_t<complex> out_back(1);
    back.getp()->evaluate_array(point, out_back, false);
    EXPECT_NEAR(out_back.data()[0].real(), expected, 1e-15);
}

TEST_F(FormFactorNodes, FewerThanThreeDistinctVariablesAreRefused) {
    const std::string refused = error_of([&] {
        make_box_ff(q.qx, q.qx, q.qz, constant(1), constant(1), constant(1), constant(0), constant(0), constant(0), "",
                    "");
    });
    EXPECT_EQ(refused, "a wave-vector functor needs three distinct variables qx, qy, qz, got 2");
    EXPECT_NE(error_of([&] {
                  make_shape3d_ff(q.qz, q.qz, q.qz, cube(constant(1)), constant(0), constant(0), constant(0), "", "");
              }),
              "<no exception>");
}

// A node made by the registry and saved unloaded has no variables: its record loads back as such
// and saves the same bytes, and evaluating it fails rather than reading past the end of its list.
TEST_F(FormFactorNodes, RecordWithoutVariablesLoadsBackWithoutAWaveVector) {
    C unloaded = C::make_from_handler(std::make_unique<box_node>());
    const std::string bytes = saved(unloaded);
    C back = loaded<C>(bytes);
    EXPECT_EQ(archive_bytes::hex(saved(back)), archive_bytes::hex(bytes));
    EXPECT_TRUE(fails_on_empty_handle([&] { back.getp()->evaluate(); }));
}

// The same record with set parameters, which only a crafted file holds: the loaded node has
// values to use but no q, and its evaluation is refused.
TEST_F(FormFactorNodes, RecordWithoutVariablesButWithParametersIsNotEvaluated) {
    namespace se = ulvane::core::serialization;
    const std::string bytes = archive_bytes::write([](auto& ar) {
        const auto unloaded = std::make_shared<box_node>();
        se::save_class_version<C>(ar);
        se::save_value(ar, ar.registerSharedPointer(unloaded));
        se::save_string(ar, "box_ff_handler");
        se::save_class_version<box_node>(ar);
        se::save_base_part<ulvane::core::functor::abc_functor_h<C>>(ar, *unloaded);
        for (int i = 0; i < 6; ++i) se::save_parameter_t(ar, constant(1));
    });
    C back = loaded<C>(bytes);
    EXPECT_EQ(error_of([&] { back.getp()->evaluate(); }),
              "a wave-vector functor needs three distinct variables qx, qy, qz, got 0");
}

// The records as written by hand: the functor base part (the node's own, which a load changes),
// then each parameter in order with no count (the polyhedral node's geometry handle first); read
// and written again they are the same bytes, and the children are the parameters in record order.
TEST_F(FormFactorNodes, RecordsAreTheBasePartThenTheMembersInOrder) {
    namespace se = ulvane::core::serialization;
    const auto record_after = [](const auto& node, bool with_geometry, std::vector<double> values) {
        return archive_bytes::write([&](se::output_archive_t& ar) {
            se::save_base_part<ulvane::core::functor::abc_functor_h<C>>(ar, node);
            if (with_geometry) se::save_geometry_t(ar, geometry_t());
            for (double v : values) se::save_parameter_t(ar, constant(v));
        });
    };
    const std::vector<double> box_values{1, 2, 3, 0.1, 0.2, 0.3};
    box_node box;
    const std::string box_again = resaved(box, record_after(box, false, box_values));
    EXPECT_EQ(archive_bytes::hex(box_again), archive_bytes::hex(record_after(box, false, box_values)));
    EXPECT_EQ(child_values(box), box_values);

    const std::vector<double> widths{0.5, 0.25, 0.125};
    ulvane::scattering::ff::shape3d_ff_h<C> polyhedral;
    const std::string polyhedral_again = resaved(polyhedral, record_after(polyhedral, true, widths));
    EXPECT_EQ(archive_bytes::hex(polyhedral_again), archive_bytes::hex(record_after(polyhedral, true, widths)));
    EXPECT_EQ(child_values(polyhedral), widths);
}

// A visit that gives qy the cell of qx merges their entries: the node saves a list of one
// variable, and that record is refused on load.
TEST_F(FormFactorNodes, RecordWithFewerThanThreeVariablesIsRefused) {
    C f = box(q, 1, 2, 3);
    f.getp()->visit_variables(
        [&](variable_t& v) {
            if (v.same_as(q.qy)) v.set_cell(q.qx.cell());
        },
        true);
    EXPECT_EQ(error_of([&] { loaded<C>(saved(f)); }),
              "a wave-vector functor needs three distinct variables qx, qy, qz, got 1");
}

// Worker copies get private value cells: the parallel result equals the serial one point by point.
TEST_F(FormFactorNodes, ParallelArrayEvaluationMatchesPointByPoint) {
    C f = make_sphere_ff(q.qx, q.qy, q.qz, constant(2), constant(0.1), "", "");
    const std::size_t points = 8;
    ulvane::core::array_t<double> coordinates(3 * points);
    for (std::size_t i = 0; i < 3 * points; ++i) coordinates.data()[i] = 0.1 * static_cast<double>(i);
    f.getp()->set_num_threads(2);
    ulvane::core::array_t<complex> out(points);
    f.getp()->evaluate_array(coordinates, out, false);
    for (std::size_t i = 0; i < points; ++i) {
        const double* p = coordinates.data() + 3 * i;
        const double s = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const double x = 2 * s;
        const double expected =
            4 * pi / 3 * 8 * 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x) * std::exp(-s * s * 0.01 / 2);
        EXPECT_NEAR(out.data()[i].real(), expected, 1e-12) << i;
    }
}

TEST_F(FormFactorNodes, ParameterChangeReachesTheNextEvaluation) {
    parameter_t wx = free_parameter(1, "wx");
    C f = make_box_ff(q.qx, q.qy, q.qz, wx, constant(1), constant(1), constant(0), constant(0), constant(0), "", "");
    EXPECT_NEAR(q(f, 1, 0, 0).real(), box_value(1, 0, 0, 1, 1, 1), 1e-15);
    set(wx, 2);
    EXPECT_NEAR(q(f, 1, 0, 0).real(), box_value(1, 0, 0, 2, 1, 1), 1e-15);
}

// Each analytic node reads back with its base part and parameters: the same value, and its
// parameters still shared after the load.
TEST_F(FormFactorNodes, AnalyticNodesRoundTripThroughTheArchive) {
    parameter_t r = free_parameter(1.2, "r");
    const std::vector<std::pair<std::string, C>> nodes{
        {"box", make_box_ff(q.qx, q.qy, q.qz, r, constant(2), constant(3), constant(0.1), constant(0.2), constant(0.3),
                            "FF Box", "n")},
        {"sphere", make_sphere_ff(q.qx, q.qy, q.qz, r, constant(0.2), "FF Sphere", "")},
        {"cylinder", make_cylinder_ff(q.qx, q.qy, q.qz, r, r, constant(0.1), constant(0.3), "FF Cylinder", "")},
    };
    for (auto [kind, f] : nodes) {
        const complex before = q(f, 0.4, -0.7, 1.1);
        C back = loaded<C>(saved(f));
        EXPECT_EQ(back.get_name(), f.get_name()) << kind;
        ulvane::core::array_t<double> point(3);
        point.data()[0] = 0.4;
        point.data()[1] = -0.7;
        point.data()[2] = 1.1;
        ulvane::core::array_t<complex> out(1);
        back.getp()->evaluate_array(point, out, false);
        EXPECT_EQ(out.data()[0], before) << kind;
    }
}

TEST_F(FormFactorNodes, DefaultNodesFailOnTheirEmptyParameters) {
    for (const auto& make : std::vector<std::function<C()>>{
             [] { return C::make_from_handler(std::make_unique<ulvane::scattering::ff::box_ff_h<C>>()); },
             [] { return C::make_from_handler(std::make_unique<ulvane::scattering::ff::shape3d_ff_h<C>>()); },
         }) {
        C f = make();
        EXPECT_TRUE(fails_on_empty_handle([&] { f.getp()->evaluate(); }));
    }
}

// The unit cube: sinc(qx/2) sinc(qy/2) sinc(qz/2) by the series and by the face sum.
TEST_F(FormFactorNodes, PolyhedralCubeMatchesTheProductOfSincs) {
    C f = make_shape3d_ff(q.qx, q.qy, q.qz, cube(constant(1)), constant(0), constant(0), constant(0), "FF Shape3D", "");
    EXPECT_NEAR(q(f, 0, 0, 0).real(), 1.0, 1e-15);
    EXPECT_EQ(q(f, 0, 0, 0).imag(), 0.0);
    const complex small = q(f, 0.3, 0.2, 0.1);
    EXPECT_NEAR(small.real(), 0.99418026018, 1e-11);
    EXPECT_NEAR(small.real(), sinc(0.15) * sinc(0.1) * sinc(0.05), 1e-15);
    EXPECT_NEAR(small.imag(), 0.0, 1e-15);
    const complex large = q(f, 0, 0, 12);
    EXPECT_NEAR(large.real(), -0.0465692497, 1e-10);
    EXPECT_NEAR(large.real(), sinc(6.0), 1e-14);
    EXPECT_NEAR(large.imag(), 0.0, 1e-14);
}

TEST_F(FormFactorNodes, PolyhedralWidthsDampTheValue) {
    parameter_t swx = free_parameter(0, "swx");
    C f = make_shape3d_ff(q.qx, q.qy, q.qz, cube(constant(1)), swx, constant(0), constant(0), "", "");
    const complex undamped = q(f, 0.8, 0.1, 0.2);
    set(swx, 1);
    EXPECT_NEAR(std::abs(q(f, 0.8, 0.1, 0.2) - undamped * std::exp(-0.32)), 0.0, 1e-15);
}

// A change of the geometry's size makes the node dirty; the next evaluation rebuilds the mesh.
TEST_F(FormFactorNodes, GeometryChangeRebuildsTheCache) {
    parameter_t side = free_parameter(1, "side");
    C f = make_shape3d_ff(q.qx, q.qy, q.qz, cube(side), constant(0), constant(0), constant(0), "", "");
    auto* node = dynamic_cast<ulvane::scattering::ff::shape3d_ff_h<C>*>(f.getp());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->dirty());
    EXPECT_NEAR(q(f, 0.5, 0, 0).real(), sinc(0.25), 1e-15);
    EXPECT_FALSE(node->dirty());
    EXPECT_EQ(node->cache().faces().size(), 6u);
    EXPECT_NEAR(node->cache().size(), std::sqrt(0.75), 1e-15);
    set(side, 2);
    EXPECT_TRUE(node->dirty());
    EXPECT_NEAR(q(f, 0.5, 0, 0).real(), 8 * sinc(0.5), 1e-14);
    EXPECT_NEAR(node->cache().size(), std::sqrt(3.0), 1e-15);
}

// Turning the geometry by 90 degrees about z rebuilds the mesh: the 1 × 2 × 3 box becomes a
// 2 × 1 × 3 box, with six faces still.
TEST_F(FormFactorNodes, RotationReachesTheCache) {
    parameter_t alpha = free_parameter(0, "alpha");
    C f = make_shape3d_ff(
        q.qx, q.qy, q.qz,
        ulvane::scattering::geometry::make_box_geometry(constant(1), constant(2), constant(3), "FF0000", "Box", "",
                                                        at(0, 0, 0), alpha, constant(0), constant(0)),
        constant(0), constant(0), constant(0), "", "");
    EXPECT_NEAR(q(f, 0.9, 0.4, 0.2).real(), box_value(0.9, 0.4, 0.2, 1, 2, 3), 1e-12);
    set(alpha, 90);
    EXPECT_NEAR(q(f, 0.9, 0.4, 0.2).real(), box_value(0.9, 0.4, 0.2, 2, 1, 3), 1e-12);
    EXPECT_NEAR(q(f, 6.1, 3.2, 2.3).real(), box_value(6.1, 3.2, 2.3, 2, 1, 3), 1e-12);
    const auto& node = dynamic_cast<const ulvane::scattering::ff::shape3d_ff_h<C>&>(*f.getp());
    EXPECT_EQ(node.cache().normals().size(), 6u);
}

// The node builds its geometry's mesh at its first evaluation: a cylinder beyond the polygon limit
// is refused there, at a point and on worker threads, and the same node evaluates once the count
// is lowered: at q = 0 the volume of the prism over the inscribed 12-gon, 6·r²·sin(π/6)·h, to the
// rounding of the indexed mesh's coordinates to 10 decimals.
TEST_F(FormFactorNodes, PolyhedralMeshBeyondThePolygonLimitIsRefusedAtEvaluation) {
    const geometry_t cylinder = ulvane::scattering::geometry::make_cylinder_geometry(
        constant(1.5), constant(2), 100000000, "FF0000", "Cylinder", "", at(0, 0, 0), constant(0), constant(0),
        constant(0));
    C f = make_shape3d_ff(q.qx, q.qy, q.qz, cylinder, constant(0), constant(0), constant(0), "FF Shape3D", "");
    const std::string refusal =
        "cylinder mesh refused: \"Number of slices\" 100000000 make 300000000 polygons, more than the limit of 1048576";
    EXPECT_EQ(error_of([&] { q(f, 0, 0, 0); }), refusal);
    ulvane::core::array_t<double> coordinates(3 * 4);
    for (std::size_t i = 0; i < coordinates.size(); ++i) coordinates.data()[i] = 0.1 * static_cast<double>(i);
    ulvane::core::array_t<complex> out(4);
    f.getp()->set_num_threads(2);
    EXPECT_EQ(error_of([&] { f.getp()->evaluate_array(coordinates, out, false); }), refusal);
    const auto& handler = dynamic_cast<const ulvane::scattering::geometry::cylinder_h<geometry_t>&>(*cylinder.getp());
    ulvane::core::setting_t slices = handler.slices();
    slices.getp()->set_value(12, false);
    EXPECT_NEAR(q(f, 0, 0, 0).real(), 6 * 1.5 * 1.5 * 0.5 * 2, 1e-8);
}

// A geometry cannot be archived; a node without one reads back dirty and with its widths.
TEST_F(FormFactorNodes, PolyhedralRecord) {
    C with_geometry =
        make_shape3d_ff(q.qx, q.qy, q.qz, cube(constant(1)), constant(0), constant(0), constant(0), "", "");
    EXPECT_EQ(error_of([&] { saved(with_geometry); }), "not implemented");

    C without = make_shape3d_ff(q.qx, q.qy, q.qz, geometry_t(), constant(0.5), constant(0), constant(0), "G", "");
    C back = loaded<C>(saved(without));
    auto* node = dynamic_cast<ulvane::scattering::ff::shape3d_ff_h<C>*>(back.getp());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->dirty());
    EXPECT_TRUE(node->geometry().empty());
    EXPECT_EQ(back.get_name(), "G");
    EXPECT_EQ(back.count_variables(), 3u);
    EXPECT_TRUE(fails_on_empty_handle([&] { back.getp()->evaluate(); }));
}

}  // namespace
