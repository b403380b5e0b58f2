#pragma once

// Helpers of the model tests: the builders of support/fit_models.h, event counting and archive
// round trips.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/fit_models.h"
#include "support/round_trip.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/scoped_connection_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/abc_cost_h.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/model/scaling_cost_h.h"

namespace model_fixture {

using namespace fit_models;
using ulvane::core::functor_t;
using ulvane::core::modelstack_t;

// Counts one event of a handle.
struct event_count_t {
    event_count_t(const ulvane::core::event_dispatcher_interface_t& handle, int event);
    int count = 0;
    ulvane::core::scoped_connection_t connection;
};

using archive_bytes::saved;

// Registers every class once, so that records can be loaded.
class registered_test : public ::testing::Test {
protected:
    static void SetUpTestSuite();
};

}  // namespace model_fixture
