#pragma once

#include <string>

namespace ulvane::core::integration {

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
    // Before an evaluation: ok, no message.
    void begin_evaluation() {
        m_ok = true;
        m_message.clear();
    }
    // While an exception leaves an evaluation: not ok, with the exception's text, so that no
    // earlier outcome is read as this one's.
    void record_exception(const char* text) {
        m_ok = false;
        m_message = text;
    }

    std::string m_message;
    bool m_ok = false;
    double m_abserr = 0.0;
};

}  // namespace ulvane::core::integration
