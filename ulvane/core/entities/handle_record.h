#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/core/serialization/archive.h"

// Handle records: the class version of the handle type H (first time only), then its
// implementation as a named pointer record (id 0 for an empty handle). Nothing else of a handle
// is written. Each handle type's save and load is one line over these.
namespace ulvane::core::serialization {

template <class H>
void save_handle(output_archive_t& ar, const H& handle) {
    save_class_version<H>(ar);
    save_named_pointer(ar, handle.get_shared());
}

template <class H>
std::shared_ptr<typename H::implementation_type> load_handle_pointer(input_archive_t& ar) {
    load_class_version<H>(ar);
    std::shared_ptr<typename H::implementation_type> loaded;
    load_named_pointer(ar, loaded);
    return loaded;
}

// Reads the record into `handle`, releasing its previous implementation; when the read fails the
// handle keeps the previous one. Nothing is wired or notified.
template <class H>
void load_handle(input_archive_t& ar, H& handle) {
    handle.set_shared(load_handle_pointer<H>(ar));
}

// The load of every entity handle: read, refusing an entity that contains itself, subscribe the
// implementation to its direct members and to those of its own settings that were saved with an
// implementation, then attach the archive's Python object, if any.
template <class H>
void load_entity_handle(input_archive_t& ar, H& handle) {
    auto loaded = load_handle_pointer<H>(ar);
    if (loaded && ar.fields_being_read(loaded.get()))
        throw std::runtime_error("archive entity " + readable_type_name(typeid(*loaded.get())) +
                                 " refers back to itself through its own members");
    handle.set_shared(std::move(loaded));
    handle.bind_dependencies();
    handle.bind_loaded_settings();
    if (PyObject* object = ar.py_object(); object && !handle.empty()) handle.getp()->set_py_object(object);
}

}  // namespace ulvane::core::serialization
