// The archive loader over arbitrary bytes. The first byte picks what is loaded (its value modulo
// the number of kinds): a handle of a kind of support/handle_kinds.h by its position there, or,
// one past them, the object graph of support/object_graph.h. The rest is the archive, read through
// a seekable stream and through one that cannot seek (fuzz_support.h).
#include <array>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "support/handle_kinds.h"
#include "support/object_graph.h"
#include "ulvane/registry/any_converters.h"
#include "ulvane/registry/startup_registration.h"

namespace {

using check_t = void (*)(std::string_view);

template <class... H>
constexpr std::array<check_t, sizeof...(H) + 1> checks_of(handle_kinds::list<H...>) {
    return {ulvane_fuzz::check_archive<H>..., ulvane_fuzz::check_archive<object_graph::graph_t>};
}

constexpr auto kinds = checks_of(handle_kinds::all{});

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ulvane::registry::register_startup_classes();
    // Every handle type that the conversion table holds is fuzzed.
    for (const auto& row : ulvane::registry::any_converters())
        if (handle_kinds::all::index_of(*row.type) == handle_kinds::all::size) {
            std::fprintf(stderr, "archive_fuzz: the handle kinds lack %s\n", row.type->name());
            std::abort();
        }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kinds[data[0] % kinds.size()](std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
