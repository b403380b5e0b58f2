#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ulvane/core/serialization/member_records.h"
#include "ulvane/pickling.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/mdb/carried_databases.h"
#include "ulvane/sibling_abi.h"

namespace ulvane::python {

// The databases that the materials of the entity graph of `handle` read (none for a handle that
// is no entity).
template <class H>
std::vector<std::shared_ptr<const scattering::mdb::abc_mdbi_h>> databases_of(const H& handle) {
    std::vector<std::shared_ptr<const scattering::mdb::abc_mdbi_h>> found;
    if constexpr (requires(H & h) { h.visit_entities([](auto*) {}, -1); }) {
        const_cast<H&>(handle).visit_entities(
            [&](auto* entity) { add_database_of(dynamic_cast<const scattering::material_t*>(entity), found); }, -1);
    }
    return found;
}

// A handle type's pickling through its own archive record (its record_of), preceded by the
// databases it reads, with their tables.
template <class H>
inline constexpr archive_ops_t record_archive_ops{
    [](core::serialization::output_archive_t& ar, const void* handle) {
        scattering::mdb::save_carried_databases(ar, databases_of(*static_cast<const H*>(handle)));
        core::serialization::save_record(ar, *static_cast<const H*>(handle));
    },
    [](core::serialization::input_archive_t& ar) -> void* {
        auto handle = std::make_unique<H>();
        const scattering::mdb::carried_databases_t databases(ar);
        core::serialization::load_record(ar, *handle);
        return handle.release();
    },
    [](const void* handle) -> void* { return new H(*static_cast<const H*>(handle)); },
    [](void* handle) { delete static_cast<H*>(handle); }};

// The owning side of a wrapper type around the handle type H: instances start with a null handle,
// deallocation deletes the handle, the table's common operations, and the creation of the type in
// its module. Each handle type has one wrapper type; Table is its table of C-level methods, Size
// its instance size (a wrapper object, or more for a type with fields of its own after it).
//
// A wrapper type is one file: its `__init__` (which calls `reset`), its getters and methods, and an
// `init_<type>(module)` function that calls `add_to_module` with those slots (variable_obj.cpp).
template <class H, class Table = wrapper_vtable_t<H>, Py_ssize_t Size = wrapper_size>
class wrapper_type_t {
    static_assert(Size >= wrapper_size);

public:
    // The type, once its module has been executed.
    static inline PyTypeObject* type = nullptr;

    static PyObject* adopt(PyObject* self, H* handle);
    static PyObject* wrap(const H& handle);
    static constexpr wrapper_vtable_t<H> common_operations{adopt, wrap};

    // Creates the type `name` (module and type name, dotted) from its own slots, with `table` as its
    // table of C-level methods, and adds it to `module`; 0, or -1 with an error set. Instances are
    // wrapper objects; subclasses are allowed. The type pickles and copies through `archive`.
    static int add_to_module(PyObject* module, const char* name, std::vector<PyType_Slot> slots, const Table& table,
                             const archive_ops_t& archive = record_archive_ops<H>);
    static int add_to_module(
        PyObject* module, const char* name, std::vector<PyType_Slot> slots,
        const archive_ops_t& archive = record_archive_ops<H>) requires std::is_same_v<Table, wrapper_vtable_t<H>> {
        return add_to_module(module, name, std::move(slots), common_operations, archive);
    }

    // The handle of an instance, or NULL with TypeError for one made by `__new__` alone.
    static H* handle(PyObject* self) { return handle_of<H>(self); }
    // A copy of it, which an operation that lets Python code run holds throughout (strong_handle_of).
    static std::optional<H> strong_handle(PyObject* self) { return strong_handle_of<H>(self); }
    // Makes `handle` (owned from now on) the handle of the instance `self`, deleting the previous one;
    // an operation under way keeps the implementation through its own copy (strong_handle).
    static void reset(PyObject* self, H* handle);

private:
    static PyObject* allocate(PyTypeObject* subtype, PyObject* args, PyObject* kwargs);
    static void deallocate(PyObject* self);

    static inline const Table* s_table = nullptr;
};

template <class H, class Table, Py_ssize_t Size>
PyObject* wrapper_type_t<H, Table, Size>::allocate(PyTypeObject* subtype, PyObject*, PyObject*) {
    PyObject* self = subtype->tp_alloc(subtype, 0);
    if (!self) return nullptr;
    auto* object = reinterpret_cast<wrapper_object_t*>(self);
    object->vtable = s_table;
    object->handle = nullptr;
    return self;
}

template <class H, class Table, Py_ssize_t Size>
void wrapper_type_t<H, Table, Size>::deallocate(PyObject* self) {
    PyTypeObject* subtype = Py_TYPE(self);
    delete static_cast<H*>(reinterpret_cast<wrapper_object_t*>(self)->handle);
    subtype->tp_free(self);
    Py_DECREF(subtype);
}

template <class H, class Table, Py_ssize_t Size>
void wrapper_type_t<H, Table, Size>::reset(PyObject* self, H* handle) {
    auto* object = reinterpret_cast<wrapper_object_t*>(self);
    // The old handle goes last: its destructor may run Python code that looks at this wrapper.
    std::unique_ptr<H> previous(static_cast<H*>(object->handle));
    object->handle = handle;
}

template <class H, class Table, Py_ssize_t Size>
PyObject* wrapper_type_t<H, Table, Size>::adopt(PyObject* self, H* handle) {
    std::unique_ptr<H> owned(handle);
    if (!PyObject_TypeCheck(self, type)) {
        PyErr_Format(PyExc_TypeError, "adopt expects a %N object, got %T", type, self);
        return nullptr;
    }
    reset(self, owned.release());
    return Py_NewRef(Py_None);
}

template <class H, class Table, Py_ssize_t Size>
PyObject* wrapper_type_t<H, Table, Size>::wrap(const H& handle) {
    PyObject* self = allocate(type, nullptr, nullptr);
    if (!self) return nullptr;
    try {
        reset(self, new H(handle));
    } catch (...) {
        set_error_from_current_exception();
        Py_DECREF(self);
        return nullptr;
    }
    return self;
}

template <class H, class Table, Py_ssize_t Size>
int wrapper_type_t<H, Table, Size>::add_to_module(PyObject* module, const char* name, std::vector<PyType_Slot> slots,
                                                  const Table& table, const archive_ops_t& archive) {
    slots.push_back({Py_tp_new, reinterpret_cast<void*>(allocate)});
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(deallocate)});
    slots.push_back({0, nullptr});
    PyType_Spec spec{name, static_cast<int>(Size), 0,
                     Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_IMMUTABLETYPE, slots.data()};
    s_table = &table;
    auto* created = reinterpret_cast<PyTypeObject*>(PyType_FromModuleAndSpec(module, &spec, nullptr));
    if (!created) return -1;
    if (export_vtable(created, &table) < 0 || add_pickling(module, created, archive) < 0 ||
        PyModule_AddType(module, created) < 0) {
        Py_DECREF(created);
        return -1;
    }
    Py_XSETREF(type, created);
    return 0;
}

// A wrapper type that Python only holds and passes on: no `__init__`, no methods; its instances get
// their handle from C (the table's `adopt` or `wrap`).
template <class H, Py_ssize_t Size = wrapper_size>
int add_opaque_type(PyObject* module, const char* name, const char* doc) {
    return wrapper_type_t<H, wrapper_vtable_t<H>, Size>::add_to_module(module, name,
                                                                       {{Py_tp_doc, const_cast<char*>(doc)}});
}

}  // namespace ulvane::python
