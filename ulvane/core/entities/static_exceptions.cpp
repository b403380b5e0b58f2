#include "ulvane/core/entities/static_exceptions.h"

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane {

namespace {

class array_mismatch_exc : public ulvane_exc {
public:
    array_mismatch_exc() : ulvane_exc("Size mismatch for input and output arrays") {}
};

class max_min_exc : public ulvane_exc {
public:
    max_min_exc() : ulvane_exc("Minimum value is larger then maximum") {}
};

}  // namespace

void build_static_exceptions() {
    // Function-local statics: built once, in this order, destroyed at exit in reverse.
    static const array_mismatch_exc array_mismatch;
    static const max_min_exc max_min;
    (void)array_mismatch;
    (void)max_min;
}

}  // namespace ulvane
