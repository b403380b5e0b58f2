/*
 * Defines the formula and archive methods of the reduction nodes and instantiates them for each
 * kind in the reductions list. Whether a kind has a formula text is settled at compile time by the
 * kernel's pair function, while saving and loading hand over to the kernel's own record.
 */
#include "ulvane/core/entities/reduction_parameter_h.h"

#include <ostream>

#include "ulvane/core/entities/array_math_handler_h_impl.h"

namespace ulvane::core::entities {

template <class Kernel>
bool reduction_parameter_h<Kernel>::write_formula([[maybe_unused]] std::ostream& out,
                                                  [[maybe_unused]] formula_writer_t writer) const {
    constexpr const char* function = Kernel::op_type::pair_function;
    if constexpr (function != nullptr) {
        const auto& args = this->args();
        // Refuses before anything is written, so a false answer leaves the stream untouched: a min
        // over a and b gives fmin(a, b), over three operands nothing.
        if (args.size() != 2) return false;
        out << function << "(";
        write_operand(out, args[0], writer);
        out << ", ";
        write_operand(out, args[1], writer);
        out << ")";
        return true;
    } else {
        return false;
    }
}

template <class Kernel>
void reduction_parameter_h<Kernel>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    this->save_record(ar);
}

template <class Kernel>
void reduction_parameter_h<Kernel>::load(serialization::input_archive_t& ar, std::uint32_t) {
    this->load_record(ar);
}

// The bodies above are not in the header, so other sources link against these instances.
#define ULVANE_REDUCTION_PARAMETER_INSTANCE(kind, scratch, expression, pair_text, gpu_text) \
    template class reduction_parameter_h<kind##_handler_h<abc_math_parameter_h<parameter_t>, parameter_t>>;
ULVANE_REDUCTIONS(ULVANE_REDUCTION_PARAMETER_INSTANCE)
#undef ULVANE_REDUCTION_PARAMETER_INSTANCE

}  // namespace ulvane::core::entities
