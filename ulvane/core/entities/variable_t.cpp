/*
 * Registers the variable class and reads and writes variables, singly or as a counted list.
 */
#include "ulvane/core/entities/variable_t.h"

#include <cstdint>
#include <utility>

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"

#define ULVANE_VARIABLE_CLASSES(X) X(ulvane::core::variable_t, "variable")

ULVANE_CLASS_FAMILY(ulvane::core::entities::register_variable_class, ULVANE_VARIABLE_CLASSES, ULVANE_NO_VERSIONED_TYPES)
#undef ULVANE_VARIABLE_CLASSES

namespace ulvane::core::serialization {

// The cell is passed as a pointer, not as its number, because the cell is what identifies the
// variable.
void save_variable_t(output_archive_t& ar, const variable_t& variable) {
    save_class_version<variable_t>(ar);
    save_string(ar, variable.name());
    save_value(ar, variable.visible());
    save_shared_value(ar, variable.cell());
}

// Reads fields in the order they were saved, into locals first, so an exception during a read
// leaves the variable's fields as they were. Setting the cell rebinds only this object: copies
// made earlier keep the old one.
void load_variable_t(input_archive_t& ar, variable_t& variable) {
    load_class_version<variable_t>(ar);
    std::string name;
    load_string(ar, name);
    const auto visible = load_value<bool>(ar);
    std::shared_ptr<double> cell;
    load_shared_value(ar, cell);
    variable.set_name(std::move(name));
    variable.set_visible(visible);
    variable.set_cell(std::move(cell));
}

void save_vector(output_archive_t& ar, const std::vector<variable_t>& variables) {
    save_value(ar, static_cast<std::uint64_t>(variables.size()));
    for (const auto& variable : variables) save_variable_t(ar, variable);
}

// The old list is replaced only once every record has been read. The minimum passed for each
// record is 13 bytes.
void load_vector(input_archive_t& ar, std::vector<variable_t>& variables) {
    // A variable record is at least a string length, a flag and a cell id.
    variables = load_each<variable_t>(ar, load_count(ar, 8 + 1 + 4), load_variable_t);
}

}  // namespace ulvane::core::serialization
