#pragma once

// Small functor nodes for the tests of the functor base: a leaf over one variable with an
// optional per-point action and a leaf that answers which implementation object evaluated it,
// with the arithmetic nodes of the functor engine over them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/base_part.h"

namespace test_functors {

using ulvane::core::functor_t;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using ulvane::core::serialization::input_archive_t;
using ulvane::core::serialization::output_archive_t;
template <class T>
using base_h = ulvane::core::functor::abc_functor_h<functor_t<T>>;
using real_t = functor_t<double>;

// Keeps the thread busy for `time`: an action that makes a point dear enough for an array of a
// few hundred points to go to the pool.
inline void spend(std::chrono::nanoseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// The value T(x) of its one variable x. The action, shared by every copy, sees x first.
template <class T>
class probe_node_h : public base_h<T> {
public:
    using action_t = std::function<void(double)>;

    probe_node_h() = default;
    explicit probe_node_h(variable_t x, action_t action = {})
        : base_h<T>(std::vector<variable_t>{std::move(x)}), m_action(std::move(action)) {}

    probe_node_h* clone() const override { return new probe_node_h(*this); }
    T evaluate() override {
        const double x = this->variable_list().front().value();
        if (m_action) m_action(x);
        return static_cast<T>(x);
    }
    std::string get_formula() const override { return this->variable_list().front().name(); }
    void save(output_archive_t& ar, std::uint32_t) const override {
        ulvane::core::serialization::save_base_part<base_h<T>>(ar, *this);
    }
    void load(input_archive_t& ar, std::uint32_t) override {
        ulvane::core::serialization::load_base_part<base_h<T>>(ar, *this);
    }

private:
    action_t m_action;
};

// Over one variable, whose value it ignores: the number of the implementation object, counted
// over every construction and copy, so that a result tells which copy computed it; each point
// takes `cost`.
class copy_id_node_h : public base_h<double> {
public:
    explicit copy_id_node_h(variable_t x, std::chrono::nanoseconds cost = {})
        : base_h<double>(std::vector<variable_t>{std::move(x)}), m_id(next_id()), m_cost(cost) {}
    copy_id_node_h(const copy_id_node_h& other) : base_h<double>(other), m_id(next_id()), m_cost(other.m_cost) {}

    copy_id_node_h* clone() const override { return new copy_id_node_h(*this); }
    double evaluate() override {
        spend(m_cost);
        return m_id;
    }
    void save(output_archive_t&, std::uint32_t) const override {}
    void load(input_archive_t&, std::uint32_t) override {}

private:
    static int next_id() {
        static std::atomic<int> next{0};
        return next++;
    }

    int m_id;
    std::chrono::nanoseconds m_cost;
};

template <class L, class R>
using plus_node_h = ulvane::core::functor::plus_functor_h<real_t, L, R>;
template <class L, class R>
using minus_node_h = ulvane::core::functor::minus_functor_h<real_t, L, R>;
template <class L, class R>
using multiply_node_h = ulvane::core::functor::multiply_functor_h<real_t, L, R>;
template <class L, class R>
using divide_node_h = ulvane::core::functor::divide_functor_h<real_t, L, R>;

template <class T = double>
functor_t<T> probe(variable_t x, typename probe_node_h<T>::action_t action = {}) {
    return functor_t<T>(std::make_unique<probe_node_h<T>>(std::move(x), std::move(action)));
}

// T itself, read at a cost of 200 ns a point: a member whose evaluation a block path must not
// repeat where it need not, and whose reads the differential tests follow.
inline real_t dear(const variable_t& t) {
    return probe(t, [](double) { spend(std::chrono::nanoseconds(200)); });
}

template <template <class, class> class Node, class L, class R>
real_t node(L left, R right) {
    return real_t(std::make_unique<Node<L, R>>(std::move(left), std::move(right)));
}

inline real_t operator+(real_t a, real_t b) { return node<plus_node_h>(std::move(a), std::move(b)); }
inline real_t operator-(real_t a, real_t b) { return node<minus_node_h>(std::move(a), std::move(b)); }
inline real_t operator*(real_t a, real_t b) { return node<multiply_node_h>(std::move(a), std::move(b)); }
inline real_t operator/(real_t a, real_t b) { return node<divide_node_h>(std::move(a), std::move(b)); }

}  // namespace test_functors
