#pragma once

#include <cstddef>

namespace ulvane::core::integration {

// Interval store of the adaptive integrators: the bisected subintervals of one integration
// range with their estimates, errors and depths, and an order list kept sorted by
// decreasing error just far enough to pick the next interval to bisect. The drivers read
// and write the fields directly; nothing is carried from one integration to the next.
template <std::size_t Capacity>
class integration_workspace_t {
    static_assert(Capacity >= 2, "a workspace must hold an interval and its two halves");

public:
    integration_workspace_t() = default;
    integration_workspace_t(const integration_workspace_t&) = delete;
    integration_workspace_t& operator=(const integration_workspace_t&) = delete;
    virtual ~integration_workspace_t() = default;

    // Starts an integration over [a, b]; no interval is in use until set_initial_result.
    void reset_range(double a, double b);
    // Records the estimate over the whole range as the one interval in use.
    void set_initial_result(double result, double error);
    // Replaces interval m_maxerr by its halves [a1, b1] and [a2, b2] (b1 = a2), the half with
    // the larger error keeping the slot, and re-sorts. A full workspace is left untouched
    // and the call answers false.
    bool append_halves(double a1, double b1, double area1, double error1, double a2, double b2, double area2,
                       double error2);
    // Appends [a, b] with its estimate and error as a new interval of level 0 in its own order
    // slot, without sorting. A full workspace is left untouched and the call answers false.
    bool append_interval(double a, double b, double result, double error);
    // Restores the order list after append_halves and sets m_nrmax and m_maxerr.
    void sort_errors();
    // Left-to-right sum of the interval estimates.
    double sum_results() const;

    bool full() const { return m_size == Capacity; }

    std::size_t m_size = 0;
    std::size_t m_nrmax = 0;
    std::size_t m_maxerr = 0;
    std::size_t m_maximum_level = 0;
    double m_alist[Capacity];
    double m_blist[Capacity];
    double m_rlist[Capacity];
    double m_elist[Capacity];
    std::size_t m_order[Capacity];
    std::size_t m_level[Capacity];

private:
    void store(std::size_t slot, double a, double b, double result, double error, std::size_t level);
};

template <std::size_t Capacity>
void integration_workspace_t<Capacity>::reset_range(double a, double b) {
    m_size = 0;
    m_nrmax = 0;
    m_maxerr = 0;
    m_maximum_level = 0;
    m_alist[0] = a;
    m_blist[0] = b;
    m_rlist[0] = 0.0;
    m_elist[0] = 0.0;
    m_order[0] = 0;
    m_level[0] = 0;
}

template <std::size_t Capacity>
void integration_workspace_t<Capacity>::set_initial_result(double result, double error) {
    m_size = 1;
    m_rlist[0] = result;
    m_elist[0] = error;
}

template <std::size_t Capacity>
void integration_workspace_t<Capacity>::store(std::size_t slot, double a, double b, double result, double error,
                                              std::size_t level) {
    m_alist[slot] = a;
    m_blist[slot] = b;
    m_rlist[slot] = result;
    m_elist[slot] = error;
    m_level[slot] = level;
}

template <std::size_t Capacity>
bool integration_workspace_t<Capacity>::append_halves(double a1, double b1, double area1, double error1, double a2,
                                                      double b2, double area2, double error2) {
    if (full()) return false;
    const std::size_t i = m_maxerr;
    const std::size_t new_level = m_level[i] + 1;
    if (error2 > error1) {
        store(i, a2, b2, area2, error2, new_level);
        store(m_size, a1, b1, area1, error1, new_level);
    } else {
        store(i, a1, b1, area1, error1, new_level);
        store(m_size, a2, b2, area2, error2, new_level);
    }
    m_size += 1;
    if (new_level > m_maximum_level) m_maximum_level = new_level;
    sort_errors();
    return true;
}

template <std::size_t Capacity>
bool integration_workspace_t<Capacity>::append_interval(double a, double b, double result, double error) {
    if (full()) return false;
    store(m_size, a, b, result, error, 0);
    m_order[m_size] = m_size;
    m_size += 1;
    return true;
}

template <std::size_t Capacity>
void integration_workspace_t<Capacity>::sort_errors() {
    const std::size_t last = m_size - 1;
    const std::size_t i_max = m_order[m_nrmax];
    if (m_size < 3) {
        m_order[0] = 0;
        m_order[1] = 1;
        m_maxerr = i_max;
        return;
    }
    const double errmax = m_elist[i_max];
    while (m_nrmax > 0 && errmax > m_elist[m_order[m_nrmax - 1]]) {
        m_order[m_nrmax] = m_order[m_nrmax - 1];
        m_nrmax -= 1;
    }
    // Beyond position top no interval could still be bisected within the capacity left.
    const std::size_t top = last < Capacity / 2 + 2 ? last : Capacity + 1 - last;

    std::size_t k = m_nrmax + 1;
    while (k < top && m_elist[m_order[k]] > errmax) {
        m_order[k - 1] = m_order[k];
        k += 1;
    }
    m_order[k - 1] = i_max;

    const double errmin = m_elist[last];
    auto j = static_cast<std::ptrdiff_t>(top) - 1;
    const auto lowest = static_cast<std::ptrdiff_t>(k) - 1;
    while (j >= lowest && errmin >= m_elist[m_order[j]]) {
        m_order[j + 1] = m_order[j];
        j -= 1;
    }
    m_order[j + 1] = last;
    m_maxerr = m_order[m_nrmax];
}

template <std::size_t Capacity>
double integration_workspace_t<Capacity>::sum_results() const {
    double sum = 0.0;
    for (std::size_t i = 0; i < m_size; ++i) sum += m_rlist[i];
    return sum;
}

extern template class integration_workspace_t<1000>;

}  // namespace ulvane::core::integration
