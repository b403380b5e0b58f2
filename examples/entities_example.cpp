// A first look at the entity model: variables share value cells, arrays share storage,
// and dispatchers carry change events from a member to its owner.
#include <cstdio>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/entities/variable_t.h"

namespace {

struct counter : ulvane::core::entities::event_dispatcher_i {
    int changes = 0;
    void on_value_changed() override { ++changes; }
    counter* clone() const override { return new counter(*this); }
};

}  // namespace

int main() {
    const ulvane::core::variable_t qx("qx");
    const ulvane::core::variable_t copy = qx;
    copy.set_value(0.25);

    const auto grid = ulvane::core::array_t<double>::make_filled(1000, 0.0);
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = qx.value() * static_cast<double>(i);

    counter c;
    c.dispatch_value_changed();
    std::printf("qx = %g (set through a copy), grid[999] = %g, value events seen = %d\n", qx.value(), grid[999],
                c.changes);
    return 0;
}
