#pragma once

// Helpers of the node-kind tests: building nodes in their handles, a complex leaf of two
// variables, the archive round trip and GPU emission into a fresh context.
#include <complex>
#include <cstdint>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/round_trip.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/boolean_nodes.h"
#include "ulvane/core/functor/conditional_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/functor_registration.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/handlers.h"

namespace node_test_support {

namespace fn = ulvane::core::functor;
using complex = std::complex<double>;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using R = ulvane::core::functor_t<double>;
using C = ulvane::core::functor_t<complex>;
using B = ulvane::core::functor_t<bool>;
using P = parameter_t;

// A node of class Node over the operands, wrapped in its handle.
template <class Node, class... A>
typename Node::functor_type node(A... operands) {
    return typename Node::functor_type(std::make_unique<Node>(std::move(operands)...));
}

inline R identity(const variable_t& v) { return node<fn::identity_functor_h<R>>(v); }
inline R constant(double value) { return node<fn::value_functor_h<R>>(value); }
inline C constant(complex value) { return node<fn::value_functor_h<C>>(value); }
inline R of_parameter(const P& p) { return node<fn::parameter_functor_h<R>>(p); }
inline R operator*(R a, R b) { return node<fn::multiply_functor_h<R, R, R>>(std::move(a), std::move(b)); }
inline R operator+(R a, R b) { return node<fn::plus_functor_h<R, R, R>>(std::move(a), std::move(b)); }
inline R operator/(R a, R b) { return node<fn::divide_functor_h<R, R, R>>(std::move(a), std::move(b)); }
inline R exp(R a) { return node<fn::exp_functor_h<R, R>>(std::move(a)); }

// (re, im) from the values of two variables, whose formula is the given text.
class complex_pair_h final : public fn::abc_functor_h<C> {
public:
    complex_pair_h() = default;
    complex_pair_h(std::string text, const variable_t& re, const variable_t& im)
        : fn::abc_functor_h<C>(std::vector<variable_t>{re, im}),
          m_text(std::move(text)),
          m_swapped(im.name() < re.name()) {}

    complex_pair_h* clone() const override { return new complex_pair_h(*this); }
    // The list is sorted by name.
    complex evaluate() override {
        const auto& v = variable_list();
        return {v[m_swapped ? 1 : 0].value(), v[m_swapped ? 0 : 1].value()};
    }
    std::string get_formula() const override { return m_text; }
    void save(ulvane::core::serialization::output_archive_t& ar, std::uint32_t) const override {
        ulvane::core::serialization::save_base_part<fn::abc_functor_h<C>>(ar, *this);
        ulvane::core::serialization::save_string(ar, m_text);
        ulvane::core::serialization::save_value(ar, m_swapped);
    }
    void load(ulvane::core::serialization::input_archive_t& ar, std::uint32_t) override {
        ulvane::core::serialization::load_base_part<fn::abc_functor_h<C>>(ar, *this);
        ulvane::core::serialization::load_string(ar, m_text);
        ulvane::core::serialization::load_value(ar, m_swapped);
    }

private:
    std::string m_text;
    bool m_swapped = false;
};

inline C complex_pair(const std::string& text, const variable_t& re, const variable_t& im) {
    return node<complex_pair_h>(text, re, im);
}

}  // namespace node_test_support

namespace ulvane::core::serialization {
ULVANE_REGISTERED_NAME_ROW(node_test_support::complex_pair_h, "test_complex_pair_functor_handler")
}

namespace node_test_support {

// The entity families and the functor family, then the test leaf.
inline void register_node_classes() {
    using namespace ulvane::core;
    entities::register_setting_classes();
    entities::register_constraint_classes();
    entities::register_parameter_classes();
    functor::register_functor_classes();
    ULVANE_REGISTER_CLASS_ROW(complex_pair_h, "test_complex_pair_functor_handler")
}

using archive_bytes::loaded;
using archive_bytes::saved;

// The registered name of the first record of an archive that begins with a functor handle.
inline std::string first_class_name(const std::string& bytes) {
    std::uint64_t length = 0;
    bytes.copy(reinterpret_cast<char*>(&length), 8, 8);
    return bytes.substr(16, length);
}

// A double setting that can be written.
inline setting_t tolerance(const std::string& name, double value) {
    return setting_t::make_bound_double(name, value, 0.0, std::numeric_limits<double>::infinity(), "", false);
}

// The expression that the functor emits into the context.
template <class F>
std::string emitted(const F& f, fn::gpu_codegen_context_t& context) {
    std::ostringstream out;
    f.getp()->emit_gpu_code(out, context);
    return out.str();
}

// German numbers: a decimal comma and points between groups of three digits.
struct german_punctuation : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

inline std::locale german_numbers() {
    try {
        return std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        return std::locale(std::locale::classic(), new german_punctuation);
    }
}

// What the functor emits into a stream that writes numbers as German does, at three digits: the
// kernel text must not follow either.
template <class F>
std::string emitted_in_german(const F& f, fn::gpu_codegen_context_t& context) {
    std::ostringstream out;
    out.imbue(german_numbers());
    out.precision(3);
    f.getp()->emit_gpu_code(out, context);
    return out.str();
}

}  // namespace node_test_support
