/*
 * Pins down the bytes that saving a functor handle produces and what loading them brings back,
 * using real and complex probe nodes registered here under names of their own. Expected records
 * are put together from byte helpers and compared whole, so a changed field order, default or
 * version breaks the tests that spell them out. An archive numbers the pointers it meets and
 * writes the version of a type only at its first use, so the expected bytes of a node depend on
 * what was saved before it. The remaining tests load records again, one of them after patching its
 * bytes.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/functor/test_functors.h"
#include "support/error_of.h"
#include "support/round_trip.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/functor/functor_registration.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/core/serialization/value_records.h"

namespace {

using real_probe_h = test_functors::probe_node_h<double>;
using complex_probe_h = test_functors::probe_node_h<std::complex<double>>;

}  // namespace

// Each row pairs a node class with the name its records carry. The list is expanded twice, at
// namespace scope below and in SetUp, so a further class needs only a row here.
#define TEST_FUNCTOR_CLASSES(X)                   \
    X(real_probe_h, "test_probe_functor_handler") \
    X(complex_probe_h, "test_probe_cplx_functor_handler")

namespace ulvane::core::serialization {
TEST_FUNCTOR_CLASSES(ULVANE_REGISTERED_NAME_ROW)
}

namespace {

using namespace archive_bytes;
using namespace test_functors;
using namespace ulvane::core;
using serialization::load_functor_t;
using serialization::save_functor_t;

class functor_record_test : public ::testing::Test {
protected:
    // Runs before each test, so the registrations are repeated when several tests share a process
    // and have to tolerate that.
    void SetUp() override {
        entities::register_setting_classes();
        entities::register_constraint_classes();
        entities::register_parameter_classes();
        functor::register_functor_classes();
        TEST_FUNCTOR_CLASSES(ULVANE_REGISTER_CLASS_ROW)
    }
};

bytes_t f64(double v) {
    bytes_t out(8);
    // Copies the double as it lies in memory, so the expected bytes have the byte order of the
    // host.
    std::memcpy(out.data(), &v, 8);
    return out;
}
bytes_t flag(bool b) { return {static_cast<unsigned char>(b)}; }

// A string setting's fields: not read-only, no linked setting.
bytes_t string_fields(const std::string& name, const std::string& value) {
    return cat({text(name), text(value), text(""), flag(false), u32(0)});
}

// The functor base part of a new node over one variable, with pointer ids from first_id on. The
// archive has seen the versions of the functor bases when base_versions is false, and those of
// the settings, the variable and the arrays when setting_versions is false.
bytes_t new_base_part(const std::string& variable, double value, std::uint32_t first_id, bool base_versions,
                      bool setting_versions) {
    // The high bit marks the first occurrence of a pointer, after which its contents follow. The
    // ids run from first_id to first_id + 5: Name, Notes, the variable, the thread count, the
    // device and the endpoint.
    constexpr std::uint32_t first = 0x80000000u;
    // A version not yet written takes four zero bytes; one already written takes no bytes at all,
    // so the field vanishes from the record.
    const auto version = [](bool written) { return written ? u32(0) : bytes_t{}; };
    const bytes_t v = version(setting_versions);
    bytes_t thread_options = cat({v, u64(12), u64(1), u64(12)});
    // The 12 in front is the number of these options, just as 3 precedes the three device names
    // further down.
    for (int option : {0, 1, 2, 3, 4, 6, 8, 12, 16, 32, 64, 128}) thread_options = cat({thread_options, u32(option)});
    return cat({
        version(base_versions),
        version(base_versions),  // abc_functor_h<F>, abc_functor_i<T, variable_t>
        v,
        u32(first | first_id),
        text("setting_handler_string"),
        v,
        string_fields("Name", ""),
        u32(first | (first_id + 1)),
        text("setting_handler_string"),
        string_fields("Notes", ""),
        u64(0),  // no constraints
        u64(1),
        v,
        text(variable),
        flag(true),
        u32(first | (first_id + 2)),
        f64(value),  // the variable list
        flag(true),  // built
        u32(first | (first_id + 3)),
        text("option_setting_handler_int"),
        v,
        v,  // own and base version
        text("Number of Threads"),
        u32(0),
        text(""),
        flag(false),
        u32(0),
        thread_options,
        u32(3),  // the reserved integer
        u32(first | (first_id + 4)),
        text("option_setting_handler_string"),
        v,
        string_fields("Device", "cpu"),
        v,
        u64(3),
        u64(1),
        u64(3),
        text("cpu"),
        text("gpu"),
        text("cluster"),
        u32(first | (first_id + 5)),
        text("setting_handler_string"),
        string_fields("Endpoint", "tcp://127.0.0.1:12345"),
    });
}

TEST_F(functor_record_test, the_base_part_of_a_node) {
    variable_t x("x");
    x.set_value(1.5);
    const real_t f = probe(x);
    const std::string written = write([&](auto& ar) { save_functor_t(ar, f); });
    // Compared as hex, so that a mismatch can be read byte by byte. The node itself has id 1,
    // hence the base part starts at id 2.
    EXPECT_EQ(hex(written), hex(as_string(cat({
                                u32(0),  // version of functor_t<double>
                                u32(0x80000001),
                                text("test_probe_functor_handler"),  // id 1, first occurrence
                                u32(0),                              // version of the node class
                                new_base_part("x", 1.5, 2, true, true),
                            }))));
}

TEST_F(functor_record_test, versions_are_written_once_per_type) {
    // None of these variables is given a value, and each cell is expected to be written as 0.0.
    const real_t a = probe(variable_t("a")), b = probe(variable_t("b"));
    const functor_t<std::complex<double>> c = probe<std::complex<double>>(variable_t("c"));
    // One archive takes all three, so ids and versions carry over. Every node uses seven ids, one
    // for itself and six for its base part: the first has 1 to 7, the second 8 to 14, the third
    // starts at 15, which is 0x0f. The class name, unlike the versions, is written again for the
    // second node.
    const std::string written = write([&](auto& ar) {
        save_functor_t(ar, a);
        save_functor_t(ar, b);
        save_functor_t(ar, c);
    });
    EXPECT_EQ(hex(written), hex(as_string(cat({
                                u32(0),
                                u32(0x80000001),
                                text("test_probe_functor_handler"),
                                u32(0),
                                new_base_part("a", 0.0, 2, true, true),
                                u32(0x80000008),
                                text("test_probe_functor_handler"),
                                new_base_part("b", 0.0, 9, false, false),
                                // A complex node: its own handle, class and base versions.
                                u32(0),
                                u32(0x8000000f),
                                text("test_probe_cplx_functor_handler"),
                                u32(0),
                                new_base_part("c", 0.0, 16, true, false),
                            }))));
}

TEST_F(functor_record_test, a_node_round_trips_with_its_settings_and_shared_cells) {
    variable_t x("x"), y("y");
    real_t f = probe(x) + probe(y);
    f.getp()->set_num_threads(8);
    f.getp()->set_endpoint("tcp://elsewhere:7");
    f.set_name("sum");
    // Enough points of this cheap sum for the pool to pay.
    const auto coordinates = array_t<double>::make_from_vector(std::vector<double>(1'000'000, 1.0));
    // One result per point: 1,000,000 coordinates over two variables make 500,000 points.
    array_t<double> out(500'000);
    f.getp()->evaluate_array(coordinates, out, false);
    // Makes sure that worker copies exist before saving; otherwise finding none after the load
    // would prove nothing.
    ASSERT_FALSE(dynamic_cast<base_h<double>&>(*f.getp()).worker_copies().empty());
    variable_t loaded_x;
    real_t back;
    read(write([&](auto& ar) {
             save_functor_t(ar, f);
             // x goes into the same archive after the functor, so its cell is already known there,
             // and loading has to connect loaded_x to the cell that the loaded graph uses.
             serialization::save_variable_t(ar, x);
         }),
         [&](auto& ar) {
             load_functor_t(ar, back);
             serialization::load_variable_t(ar, loaded_x);
         });
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.get_name(), "sum");
    EXPECT_EQ(back.getp()->get_formula(), "(x + y)");
    EXPECT_EQ(back.getp()->get_num_threads(), 8);
    EXPECT_EQ(back.getp()->get_endpoint(), "tcp://elsewhere:7");
    EXPECT_EQ(back.getp()->get_device(), "cpu");
    // A cast to a reference throws when the node is of another type, so no null check is needed.
    auto& base = dynamic_cast<base_h<double>&>(*back.getp());
    EXPECT_TRUE(base.worker_copies().empty());
    EXPECT_EQ(base.thread_pool(), nullptr);
    loaded_x.set_value(5.0);
    // Leaves 5 in x and 2 in y, which the evaluation without arguments below relies on.
    EXPECT_EQ(back.getp()->evaluate_with({5.0, 2.0}), 7.0);
    // Written through the separately loaded variable: 10 + 2 = 12 comes out only if the graph
    // reads that same cell.
    loaded_x.set_value(10.0);
    EXPECT_EQ(back.getp()->evaluate(), 12.0);
    // The loaded thread count takes effect at the next evaluation.
    back.getp()->evaluate_array(coordinates, out, false);
    EXPECT_EQ(base.worker_copies().size(), 8u);  // one per thread
}

TEST_F(functor_record_test, a_loaded_gpu_device_fails_the_load) {
    const real_t f = probe(variable_t("x"));
    std::string bytes = write([&](auto& ar) { save_functor_t(ar, f); });
    const std::string device_value = as_string(cat({text("Device"), text("cpu")}));
    // Name and value are searched together, because the text cpu alone also occurs among the
    // device options.
    const auto at = bytes.find(device_value);
    ASSERT_NE(at, std::string::npos);
    // The value is the last three bytes of the match. Both words have three letters, so the stored
    // length stays right and only the device changes.
    bytes.replace(at + device_value.size() - 3, 3, "gpu");
    // The load itself must fail, before any evaluation. The message is that of a build without the
    // GPU JIT, so this expectation is tied to such a build.
    EXPECT_EQ(error_of([&] { loaded<real_t>(bytes); }),
              "GPU JIT is not enabled in this build (compile with ULVANE_WITH_GPU_JIT; CUDA is loaded at runtime)");
}

TEST_F(functor_record_test, an_empty_functor_is_its_version_and_id_0) {
    const std::string written = write([](auto& ar) { save_functor_t(ar, functor_t<bool>()); });
    // Four bytes for the version, four for the id; a null pointer has neither class name nor
    // contents.
    EXPECT_EQ(hex(written), "00 00 00 00 00 00 00 00");
    EXPECT_TRUE(loaded<functor_t<bool>>(written).empty());
}

}  // namespace
