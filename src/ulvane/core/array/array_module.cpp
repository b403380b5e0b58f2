// ulvane.core.array: Python wrappers of array_t over numbers, flags and complex numbers. Their
// buffers are the arrays' own elements, so memoryview and buffer consumers see and change them
// without a copy.
#include <complex>
#include <cstring>
#include <memory>
#include <type_traits>

#include "ulvane/core/array/array_abi.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using core::array_t;

// The array types: element type, type name, buffer format, docstring.
#define ULVANE_ARRAY_TYPES(X)                                                         \
    X(double, double_array_obj, "d", "An array of float numbers.")                    \
    X(bool, mask_array_obj, "?", "An array of flags, each taken as a value's truth.") \
    X(std::complex<double>, cplx_array_obj, "Zd", "An array of complex numbers.")

// Only declared, so an element type outside the list above fails to compile.
template <class T>
struct element_traits;

// Stringizes the type name and joins it to its neighbours, so double_array_obj gets the init
// format "O:double_array_obj". The part after the colon is the function name that Python puts in
// argument errors.
#define ULVANE_ARRAY_TRAITS(type, name, buffer_format, docstring)                                                    \
    template <>                                                                                                      \
    struct element_traits<type> {                                                                                    \
        static constexpr const char* short_name = #name;                                                             \
        static constexpr const char* qualified_name = "ulvane.core.array." #name;                                    \
        static constexpr const char* init_format = "O:" #name;                                                       \
        static constexpr const char* format = buffer_format;                                                         \
        static constexpr const char* doc = #name "(values)\n\n" docstring " The values are a sequence or a buffer."; \
    };
ULVANE_ARRAY_TYPES(ULVANE_ARRAY_TRAITS)
#undef ULVANE_ARRAY_TRAITS

// Conversion of one element; false with the Python error set.
bool from_python(PyObject* value, double& element) {
    // -1.0 is both a valid number and the error result, so only a pending Python error tells them
    // apart.
    element = PyFloat_AsDouble(value);
    return !(element == -1.0 && PyErr_Occurred());
}

bool from_python(PyObject* value, bool& element) {
    // Gives 1, 0 or -1; the -1 is a failed truth test, for which the element is set to false and
    // the function returns false.
    const int truth = PyObject_IsTrue(value);
    element = truth > 0;
    return truth >= 0;
}

bool from_python(PyObject* value, std::complex<double>& element) {
    const Py_complex number = PyComplex_AsCComplex(value);
    element = {number.real, number.imag};
    // A failure is signalled through the real part alone.
    return !(number.real == -1.0 && PyErr_Occurred());
}

PyObject* to_python(double element) { return PyFloat_FromDouble(element); }
PyObject* to_python(bool element) { return PyBool_FromLong(element); }
PyObject* to_python(std::complex<double> element) { return PyComplex_FromDoubles(element.real(), element.imag()); }

namespace sz = core::serialization;

// Saves and loads through the shared-array functions, while copy and destroy come from the general
// record operations. The handles are untyped, so these functions must be paired only with a
// wrapper of array_t<T>.
template <class T>
struct array_archive {
    static void save(sz::output_archive_t& ar, const void* handle) {
        sz::save_shared_array(ar, *static_cast<const array_t<T>*>(handle));
    }

    static void* load(sz::input_archive_t& ar) {
        // Owned here until loading has succeeded, so an exception from the load frees the array;
        // after release() the caller owns it.
        auto array = std::make_unique<array_t<T>>();
        sz::load_shared_array(ar, *array);
        return array.release();
    }

    static constexpr archive_ops_t ops{save, load, record_archive_ops<array_t<T>>.copy,
                                       record_archive_ops<array_t<T>>.destroy};
};

// Supplies the Python behaviour of one array type: construction from a buffer or a sequence,
// indexing, and export of the elements as a buffer. The wrapper holds the array's handle, and each
// method fetches it anew.
template <class T>
class array_obj {
public:
    using traits = element_traits<T>;
    using wrapper = wrapper_type_t<array_t<T>>;

    // The slots make the type a sequence and a buffer exporter; release_buffer must be registered
    // with get_buffer, as it frees what get_buffer allocates.
    static int add_to_module(PyObject* module) {
        return wrapper::add_to_module(module, traits::qualified_name,
                                      {{Py_tp_doc, const_cast<char*>(traits::doc)},
                                       {Py_tp_init, reinterpret_cast<void*>(init)},
                                       {Py_sq_length, reinterpret_cast<void*>(length)},
                                       {Py_sq_item, reinterpret_cast<void*>(item)},
                                       {Py_sq_ass_item, reinterpret_cast<void*>(assign_item)},
                                       {Py_bf_getbuffer, reinterpret_cast<void*>(get_buffer)},
                                       {Py_bf_releasebuffer, reinterpret_cast<void*>(release_buffer)}},
                                      array_archive<T>::ops);
    }

private:
    // What a buffer view holds: a sharing copy of the array, so that the elements outlive a later
    // change of the wrapper's handle, and the view's shape and stride.
    struct exported_t {
        array_t<T> elements;
        // The view's shape and strides may point at these two fields, so they have to live as long
        // as the view does.
        Py_ssize_t shape;
        Py_ssize_t stride;
    };

    static int init(PyObject* self, PyObject* args, PyObject* kwargs) {
        static const char* keywords[] = {"values", nullptr};
        PyObject* values = nullptr;
        if (!PyArg_ParseTupleAndKeywords(args, kwargs, traits::init_format, const_cast<char**>(keywords), &values))
            return -1;
        return guarded(
            [&] {
                // Filled aside and handed to the wrapper only when complete, so a failed
                // conversion in a repeated __init__ leaves the earlier array in place.
                auto array = std::make_unique<array_t<T>>();
                // The fast path returns false without an error, and only then is the value read as
                // a sequence.
                if (!copy_buffer(values, *array) && copy_sequence(values, *array) < 0) return -1;
                wrapper::reset(self, array.release());
                return 0;
            },
            -1);
    }

    // The elements of a one-dimensional contiguous buffer in exactly this element format, copied
    // in one pass; false, with no error set, when `values` offers no such buffer. The elements
    // are copied because handles of the array outlive the wrapper inside the library.
    static bool copy_buffer(PyObject* values, array_t<T>& array) {
        if (!PyObject_CheckBuffer(values)) return false;
        Py_buffer view;
        // An exporter that cannot give contiguous memory fails here; the error is cleared so that
        // the sequence path can still try.
        if (PyObject_GetBuffer(values, &view, PyBUF_C_CONTIGUOUS | PyBUF_FORMAT) < 0) {
            PyErr_Clear();
            return false;
        }
        // Zero dimensions pass too and give one element. The format may be null, which strcmp must
        // not see. "d" and "@d" both match for double, while an explicit byte order such as "<d"
        // goes to the sequence path.
        const bool usable = view.ndim <= 1 && view.itemsize == static_cast<Py_ssize_t>(sizeof(T)) && view.format &&
                            std::strcmp(view.format[0] == '@' ? view.format + 1 : view.format, traits::format) == 0;
        if (usable) {
            // The itemsize test above rules out division by zero; 24 bytes of doubles give 3
            // elements.
            const auto n = static_cast<std::size_t>(view.len / view.itemsize);
            array = array_t<T>(n);
            if constexpr (std::is_same_v<T, bool>) {
                // Any nonzero byte is a set flag; a bool may hold no other value than 0 or 1.
                const auto* bytes = static_cast<const unsigned char*>(view.buf);
                for (std::size_t i = 0; i < n; ++i) array[i] = bytes[i] != 0;
            } else if (n > 0) {
                std::memcpy(array.data(), view.buf, n * sizeof(T));
            }
        }
        PyBuffer_Release(&view);
        return usable;
    }

    // Element by element, from a snapshot of the sequence that conversions cannot change.
    static int copy_sequence(PyObject* values, array_t<T>& array) {
        // Takes any iterable. The tuple matters because converting an element may run Python code,
        // such as __float__, that could shrink a list in the middle of the loop.
        PyObject* items = PySequence_Tuple(values);
        if (!items) return -1;
        const Py_ssize_t n = PyTuple_GET_SIZE(items);
        array = array_t<T>(static_cast<std::size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
            // The item is a borrowed reference, kept alive by the tuple. On failure the
            // half-filled array is dropped by init.
            if (!from_python(PyTuple_GET_ITEM(items, i), array[static_cast<std::size_t>(i)])) {
                Py_DECREF(items);
                return -1;
            }
        }
        Py_DECREF(items);
        return 0;
    }

    static Py_ssize_t length(PyObject* self) {
        const array_t<T>* array = wrapper::handle(self);
        // -1 is the error result of a length slot; a valid length is never negative.
        return array ? static_cast<Py_ssize_t>(array->size()) : -1;
    }

    // The element at i, already made non-negative by Python for a negative index.
    static T* element(PyObject* self, Py_ssize_t i) {
        const array_t<T>* array = wrapper::handle(self);
        if (!array) return nullptr;
        // Python adds the length once: with 3 elements, -1 arrives as 2, but -5 arrives as -2 and
        // is refused here. The sign is tested before the cast, which would turn a negative index
        // into a huge one. Iteration by index also ends on this IndexError.
        if (i < 0 || static_cast<std::size_t>(i) >= array->size()) {
            PyErr_Format(PyExc_IndexError, "%s index out of range", traits::short_name);
            return nullptr;
        }
        // The const applies to the handle, not to the elements, so the pointer allows writing.
        return &(*array)[static_cast<std::size_t>(i)];
    }

    static PyObject* item(PyObject* self, Py_ssize_t i) {
        const T* slot = element(self, i);
        return slot ? to_python(*slot) : nullptr;
    }

    static int assign_item(PyObject* self, Py_ssize_t i, PyObject* value) {
        // Python sends `del a[i]` to this same slot with a null value.
        if (!value) {
            PyErr_Format(PyExc_TypeError, "%s elements cannot be deleted", traits::short_name);
            return -1;
        }
        T converted{};
        // Converted before the element is looked up, because conversion may run Python code that
        // calls __init__ again and replaces the array; a pointer taken earlier could then dangle.
        // A failed conversion also leaves the element as it was.
        if (!from_python(value, converted)) return -1;
        T* slot = element(self, i);
        if (!slot) return -1;
        *slot = converted;
        return 0;
    }

    static int get_buffer(PyObject* self, Py_buffer* view, int flags) {
        // The buffer protocol wants a null obj whenever the request fails, so it is cleared before
        // anything can.
        view->obj = nullptr;
        const array_t<T>* array = wrapper::handle(self);
        if (!array) return -1;
        return guarded(
            [&] {
                // Shares the elements and does not copy them, so writes through the view show in
                // the array.
                auto* exported = new exported_t{*array, static_cast<Py_ssize_t>(array->size()), sizeof(T)};
                // An empty array has no storage; the view still needs an address.
                view->buf = array->data() ? static_cast<void*>(array->data()) : static_cast<void*>(exported);
                // The view owns this reference, which PyBuffer_Release gives up; release_buffer
                // must not drop it as well.
                view->obj = Py_NewRef(self);
                // Three complex elements give 3 * 16 = 48 bytes.
                view->len = exported->shape * exported->stride;
                view->itemsize = sizeof(T);
                view->readonly = 0;
                view->ndim = 1;
                view->format = (flags & PyBUF_FORMAT) ? const_cast<char*>(traits::format) : nullptr;
                // Shape and strides are filled in only on request. PyBUF_STRIDES includes the bit
                // of PyBUF_ND, so the next line has to compare the whole mask: a plain nonzero
                // test would take a request for the shape alone as one for strides.
                view->shape = (flags & PyBUF_ND) == PyBUF_ND ? &exported->shape : nullptr;
                view->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? &exported->stride : nullptr;
                view->suboffsets = nullptr;
                view->internal = exported;
                return 0;
            },
            -1);
    }

    // Deleting the record drops its share of the elements, which may be the last one if the
    // wrapper has since been given another array.
    static void release_buffer(PyObject*, Py_buffer* view) { delete static_cast<exported_t*>(view->internal); }
};

// Adds the types in list order and stops at the first failure, with -1 telling Python that the
// import failed.
int exec(PyObject* module) {
#define ULVANE_ADD_ARRAY_TYPE(type, name, buffer_format, docstring) \
    if (array_obj<type>::add_to_module(module) < 0) return -1;
    ULVANE_ARRAY_TYPES(ULVANE_ADD_ARRAY_TYPE)
#undef ULVANE_ADD_ARRAY_TYPE
    return 0;
}

#undef ULVANE_ARRAY_TYPES

// The state size of 0 means the module keeps no state of its own and allows initialisation in
// several phases.
PyModuleDef definition = {PyModuleDef_HEAD_INIT,
                          "array",
                          "Arrays of numbers, flags and complex numbers.",
                          0,
                          nullptr,
                          module_slots<exec>,
                          nullptr,
                          nullptr,
                          nullptr};

}  // namespace

}  // namespace ulvane::python

// Returns the definition and not a finished module; Python then creates the module and runs the
// definition's slots.
PyMODINIT_FUNC PyInit_array() { return PyModuleDef_Init(&ulvane::python::definition); }
