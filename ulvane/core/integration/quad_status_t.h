#pragma once

#include <cmath>
#include <exception>
#include <string>

#include "ulvane/core/integration/integration_messages.h"

namespace ulvane::core::integration {

// The error estimate of a complex integral from those of its real and imaginary part.
inline double combined_abserr(double real_abserr, double imag_abserr) {
    return std::sqrt(real_abserr * real_abserr + imag_abserr * imag_abserr);
}

// The outcome of one driver run, of one part of a complex integral.
struct pass_status_t {
    double abserr = 0.0;
    bool ok = true;
    std::string message;
};

// The outcome of a quadrature node's last evaluation: the driver's text of its last failure
// (empty after a success), whether the tolerance was reached, and the error estimate. A copy
// starts with a cleared status of its own; nothing of it is saved.
class quad_status_t {
public:
    quad_status_t() = default;
    quad_status_t(const quad_status_t&) : quad_status_t() {}
    quad_status_t& operator=(const quad_status_t&) = delete;

    const std::string& message() const { return m_message; }
    bool ok() const { return m_ok; }
    double abserr() const { return m_abserr; }

protected:
    // Runs one evaluation `body`: ok with no message before it starts, and while an exception
    // leaves it, not ok with the exception's text, so that no earlier outcome is read as this
    // one's.
    template <class Body>
    auto evaluate_guarded(Body&& body) {
        m_ok = true;
        m_message.clear();
        try {
            return body();
        } catch (const std::exception& error) {
            record_exception(error.what());
            throw;
        } catch (...) {
            record_exception(messages::evaluation_failed);
            throw;
        }
    }

    // The status of a complex integral from its two parts: the combined error estimate, ok when
    // both are, and the failing parts' texts, "real: ..." then "imag: ...", joined by "; ".
    void join_parts(const pass_status_t& real, const pass_status_t& imag) {
        m_abserr = combined_abserr(real.abserr, imag.abserr);
        m_ok = real.ok && imag.ok;
        if (!real.ok) m_message = "real: " + real.message;
        if (!imag.ok) m_message += (real.ok ? "imag: " : "; imag: ") + imag.message;
    }

    void record_exception(const char* text) {
        m_ok = false;
        m_message = text;
    }

    std::string m_message;
    bool m_ok = false;
    double m_abserr = 0.0;
};

}  // namespace ulvane::core::integration
