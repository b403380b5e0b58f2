// setting_obj: a setting_t, a named option holding a bool, an int, a float or a str.
#include "ulvane/core/entities/setting_t.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "ulvane/core/entities/entities_abi.h"
#include "ulvane/core/entities/entities_module.h"
#include "ulvane/core/entities/gated_write.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/wrapper_type.h"

namespace ulvane::python {

namespace {

using core::setting_value_t;
using wrapper = wrapper_type_t<core::setting_t, setting_vtable_t>;

// The Python types of the alternatives of setting_value_t, in order.
constexpr const char* alternative_names[] = {"bool", "int", "float", "str"};

// The alternative of setting_value_t that a Python value of this type selects.
int alternative_of(PyObject* value) {
    // bool must be tested before int: Python's bool derives from int, so `True` would pass
    // `PyLong_Check` and make an int setting holding 1.
    if (PyBool_Check(value)) return 0;
    if (PyLong_Check(value)) return 1;
    if (PyFloat_Check(value)) return 2;
    if (PyUnicode_Check(value)) return 3;
    PyErr_Format(PyExc_TypeError, "setting_obj value must be bool, int, float or str, not %T", value);
    return -1;
}

// `value` as the alternative `index`; false with the Python error set.
bool to_alternative(PyObject* value, std::size_t index, setting_value_t& out) {
    // `init` passes the index that `alternative_of` chose, so type and alternative agree there.
    // `set_value` passes the index the setting already holds, so a value of another type may
    // arrive: the int 3 given to a float setting becomes 3.0, while 2.5 given to an int setting
    // raises TypeError.
    switch (index) {
        case 0:
            // Unlike the numeric cases this one converts nothing: 1 or 0 is refused for a bool
            // setting.
            if (!PyBool_Check(value)) {
                PyErr_Format(PyExc_TypeError, "this setting holds a bool, not %T", value);
                return false;
            }
            out = value == Py_True;
            return true;
        case 1: {
            // -1 is both a valid value and the error mark, so the Python error decides: -1 itself
            // is accepted, 2**40 sets OverflowError and gives false. `out` is written either way,
            // and callers must ignore it after false.
            const int number = PyLong_AsInt(value);
            out = number;
            return !(number == -1 && PyErr_Occurred());
        }
        case 2: {
            const double number = PyFloat_AsDouble(value);
            out = number;
            return !(number == -1.0 && PyErr_Occurred());
        }
        default: {
            std::string text;
            if (!string_of(value, "the value of this setting", text)) return false;
            out = std::move(text);
            return true;
        }
    }
}

PyObject* to_python(const setting_value_t& value) {
    switch (value.index()) {
        case 0:
            return PyBool_FromLong(std::get<bool>(value));
        case 1:
            return PyLong_FromLong(std::get<int>(value));
        case 2:
            return PyFloat_FromDouble(std::get<double>(value));
        default:
            return str_of(std::get<std::string>(value));
    }
}

// The type of `value` at this moment fixes the implementation's type for good: 0.5 makes a
// `setting_h` over double. `std::visit` calls the lambda once, so moving the two strings inside it
// is sound; `initial` is a const reference and is copied.
core::setting_t make_setting(std::string name, const setting_value_t& value, std::string description, bool readonly) {
    return std::visit(
        [&](const auto& initial) {
            using T = std::decay_t<decltype(initial)>;
            return core::setting_t(std::make_unique<core::entities::setting_h<core::setting_t, T>>(
                std::move(name), initial, std::move(description), readonly));
        },
        value);
}

// The name and the value are required. `readonly` is parsed with `p`, which takes the truth value
// of whatever object is given, so 1 or a non-empty list counts as true.
int init(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"name", "value", "description", "readonly", nullptr};
    PyObject *name = nullptr, *value = nullptr, *description = nullptr;
    int readonly = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|Op:setting_obj", const_cast<char**>(keywords), &name, &value,
                                     &description, &readonly))
        return -1;
    std::string name_text, description_text;
    setting_value_t initial;
    const int index = alternative_of(value);
    // `index < 0` has to be tested before the cast: -1 as a `size_t` would be a huge index and
    // fall into the str case of `to_alternative`.
    if (!string_of(name, "setting_obj name", name_text) ||
        (description && !string_of(description, "setting_obj description", description_text)) || index < 0 ||
        !to_alternative(value, static_cast<std::size_t>(index), initial))
        return -1;
    return guarded(
        [&] {
            // The new setting is complete before `reset` takes it, so a constructor that throws
            // leaves the wrapper with its previous setting.
            wrapper::reset(self, new core::setting_t(make_setting(std::move(name_text), initial,
                                                                  std::move(description_text), readonly != 0)));
            return 0;
        },
        -1);
}

// The setting's implementation, or NULL with the Python error set.
const core::setting_t::implementation_type* setting_of(PyObject* self) {
    // The pointer is borrowed from the handle in the wrapper. Python code may re-initialise the
    // wrapper and so end the implementation's life, hence callers fetch it afresh and do not use
    // it after such code has run.
    const core::setting_t* setting = wrapper::handle(self);
    if (!setting) return nullptr;
    return guarded([&] { return setting->getp(); }, nullptr);
}

PyObject* get_name(PyObject* self, void*) {
    const auto* setting = setting_of(self);
    return setting ? guarded([&] { return str_of(setting->get_name()); }, nullptr) : nullptr;
}

PyObject* get_description(PyObject* self, void*) {
    const auto* setting = setting_of(self);
    return setting ? guarded([&] { return str_of(setting->get_description()); }, nullptr) : nullptr;
}

PyObject* get_readonly(PyObject* self, void*) {
    const auto* setting = setting_of(self);
    return setting ? PyBool_FromLong(setting->is_read_only()) : nullptr;
}

PyObject* get_value(PyObject* self, void*) {
    const auto* setting = setting_of(self);
    return setting ? guarded([&] { return to_python(setting->get_value()); }, nullptr) : nullptr;
}

// A new value must be of the alternative the setting holds; the setting's own checks follow. The
// conversion and the wait at the gate may run Python code that re-initialises the setting: one
// that holds another alternative by the time of the write is refused, nothing written.
int set_value(PyObject* self, PyObject* value, void*) {
    // Two steps with a gap between them: the first lambda converts to the alternative held now,
    // the second writes after the wait at the gate, on the handle taken then.
    return gated_write<core::setting_t>(
        self, value, "setting_obj",
        [self](PyObject* given) -> std::optional<setting_value_t> {
            const auto* setting = setting_of(self);
            setting_value_t converted;
            // The index is read before `to_alternative` is entered, so `setting` is no longer used
            // once the conversion may run Python code.
            if (!setting || !to_alternative(given, setting->get_value().index(), converted)) return std::nullopt;
            return converted;
        },
        [](core::setting_t& handle, const setting_value_t& converted) {
            auto* setting = handle.getp();
            // Compared again because the handle may be a different setting by now. If a float
            // setting (index 2) turned 3 into 3.0 and was then re-initialised with a str (index
            // 3), 3 differs from 2 and the write is refused.
            const std::size_t held = setting->get_value().index();
            if (held != converted.index()) {
                PyErr_Format(PyExc_TypeError,
                             "setting_obj '%s' was re-initialised to hold a %s while its new value, a %s, was being "
                             "converted; nothing was written",
                             setting->get_name().c_str(), alternative_names[held],
                             alternative_names[converted.index()]);
                return -1;
            }
            setting->set_value(converted, false);
            return 0;
        });
}

// Only `value` has a setter; assigning to the other three raises AttributeError.
PyGetSetDef properties[] = {
    {"name", get_name, nullptr, "The setting's name.", nullptr},
    {"value", get_value, set_value, "The value; a new one keeps the type of the current one.", nullptr},
    {"description", get_description, nullptr, "What the setting is for.", nullptr},
    {"readonly", get_readonly, nullptr, "Whether the value can be changed.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

}  // namespace

int init_setting_obj(PyObject* module) {
    return wrapper::add_to_module(
        module, "ulvane.core.entities.setting_obj",
        {{Py_tp_doc, const_cast<char*>("setting_obj(name, value, description='', readonly=False)\n\n"
                                       "A named option holding a bool, an int, a float or a str.")},
         {Py_tp_init, reinterpret_cast<void*>(init)},
         {Py_tp_getset, properties}});
}

}  // namespace ulvane::python
