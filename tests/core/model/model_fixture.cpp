/*
 * Lets a test count a handle's events and have the startup classes registered before its suite
 * runs.
 */
#include "core/model/model_fixture.h"

#include "ulvane/registry/startup_registration.h"

namespace model_fixture {

// The handler captures this, so the counter must stay at one address while connected.
event_count_t::event_count_t(const ulvane::core::event_dispatcher_interface_t& handle, int event)
    : connection(handle.bind(event, [this] { ++count; })) {}

void registered_test::SetUpTestSuite() { ulvane::registry::register_startup_classes(); }

}  // namespace model_fixture
