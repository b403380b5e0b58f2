#pragma once

#include <exception>
#include <string>

#include "ulvane/core/integration/integration_messages.h"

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
    // One evaluation: ok and no message before it. An exception leaves it not ok with the
    // exception's text, so that no earlier outcome is read as this one's, and passes on.
    template <class Evaluation>
    decltype(auto) recorded_evaluation(Evaluation&& evaluation) {
        m_ok = true;
        m_message.clear();
        try {
            return evaluation();
        } catch (const std::exception& error) {
            record_exception(error.what());
            throw;
        } catch (...) {
            record_exception(messages::evaluation_failed);
            throw;
        }
    }

    std::string m_message;
    bool m_ok = false;
    double m_abserr = 0.0;

private:
    void record_exception(const char* text) {
        m_ok = false;
        m_message = text;
    }
};

}  // namespace ulvane::core::integration
