"""The binary interface the modules share: type and C-function imports, handle checks, and the
translation of C++ exceptions."""

import _interpreters
import sys
import types
import unittest
import warnings

import _ulvane_probe as probe
from ulvane.core import array, entities

WRAPPERS = [
    ("ulvane.core.entities", "variable_obj"),
    ("ulvane.core.entities", "setting_obj"),
    ("ulvane.core.array", "double_array_obj"),
    ("ulvane.core.array", "mask_array_obj"),
    ("ulvane.core.array", "cplx_array_obj"),
]
CY_CALL_FUNC = "PyObject *(PyObject *, std::string, int *)"


def size_message(module, name, expected, got):
    return (f"{module}.{name} size changed, may indicate binary incompatibility. "
            f"Expected {expected} from C header, got {got} from PyObject")


class TypeImportTest(unittest.TestCase):
    def test_every_wrapper_is_32_bytes_with_a_table(self):
        for module, name in WRAPPERS:
            with self.subTest(name=name):
                self.assertTrue(probe.import_type(module, name, 32))

    def test_type_itself_is_928_bytes(self):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            self.assertTrue(probe.import_type("builtins", "type", 928, False))

    def test_smaller_instances_than_expected_are_refused(self):
        with self.assertRaises(ValueError) as raised:
            probe.import_type("ulvane.core.entities", "variable_obj", 40)
        self.assertEqual(str(raised.exception), size_message("ulvane.core.entities", "variable_obj", 40, 32))

    def test_larger_instances_than_expected_give_a_warning(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            self.assertTrue(probe.import_type("ulvane.core.array", "mask_array_obj", 24))
        self.assertEqual([(w.category, str(w.message)) for w in caught],
                         [(RuntimeWarning, size_message("ulvane.core.array", "mask_array_obj", 24, 32))])

    def test_the_warning_fails_the_import_when_made_an_error(self):
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            with self.assertRaises(RuntimeWarning):
                probe.import_type("ulvane.core.array", "mask_array_obj", 24)

    def test_an_attribute_that_is_no_type_is_refused(self):
        with self.assertRaises(TypeError) as raised:
            probe.import_type("ulvane.core.common", "encode", 32)
        self.assertEqual(str(raised.exception), "ulvane.core.common.encode is not a type object")

    def test_a_type_without_a_table_fails_with_the_lookup_error(self):
        with self.assertRaises(KeyError) as raised:
            probe.import_type("builtins", "int", int.__basicsize__)
        self.assertEqual(raised.exception.args, ("__ulvane_vtable__",))

    def test_a_table_entry_that_is_no_capsule_is_refused(self):
        fake = types.ModuleType("fake_wrappers")

        class broken:
            __ulvane_vtable__ = "not a capsule"

        fake.broken = broken
        sys.modules["fake_wrappers"] = fake
        try:
            with self.assertRaises(RuntimeError) as raised:
                probe.import_type("fake_wrappers", "broken", broken.__basicsize__)
        finally:
            del sys.modules["fake_wrappers"]
        self.assertEqual(str(raised.exception), "invalid vtable found for imported type")


class FunctionImportTest(unittest.TestCase):
    def test_a_function_is_found_by_name_and_signature(self):
        self.assertTrue(probe.import_function("ulvane.core.common", "cy_call_func", CY_CALL_FUNC))

    def test_another_signature_is_refused(self):
        with self.assertRaises(TypeError) as raised:
            probe.import_function("ulvane.core.common", "cy_call_func", "int (void)")
        self.assertEqual(str(raised.exception),
                         "C function ulvane.core.common.cy_call_func has wrong signature "
                         f"(expected int (void), got {CY_CALL_FUNC})")

    def test_a_missing_function_is_an_import_error(self):
        for module in ("ulvane.core.common", "ulvane.core.array"):
            with self.subTest(module=module):
                with self.assertRaises(ImportError) as raised:
                    probe.import_function(module, "list_to_vertex", "int (void)")
                self.assertEqual(str(raised.exception),
                                 f"{module} does not export expected C function list_to_vertex")


class NullHandleTest(unittest.TestCase):
    """Wrappers made by __new__ alone have no handle; every use is refused, none crashes."""

    USES = [
        (entities.variable_obj, lambda w: w.value),
        (entities.variable_obj, lambda w: setattr(w, "value", 1.0)),
        (entities.variable_obj, lambda w: w.name),
        (entities.variable_obj, probe.variable_value),
        (entities.setting_obj, lambda w: w.value),
        (entities.setting_obj, lambda w: setattr(w, "value", 1)),
        (entities.setting_obj, probe.share),
        (array.double_array_obj, len),
        (array.mask_array_obj, lambda w: w[0]),
        (array.cplx_array_obj, lambda w: w.__setitem__(0, 1j)),
        (array.double_array_obj, memoryview),
        (array.double_array_obj, probe.share),
    ]

    def test_every_use_raises_type_error(self):
        for wrapper_type, use in self.USES:
            with self.subTest(type=wrapper_type.__name__, use=use):
                wrapper = wrapper_type.__new__(wrapper_type)
                with self.assertRaises(TypeError) as raised:
                    use(wrapper)
                self.assertEqual(str(raised.exception),
                                 f"{wrapper_type.__module__}.{wrapper_type.__name__} object has no handle: "
                                 "it was made by __new__ without __init__")

    def test_adopt_gives_a_wrapper_its_handle(self):
        wrapper = array.double_array_obj.__new__(array.double_array_obj)
        self.assertIsNone(probe.adopt_double_array(wrapper, [1.0, 2.0]))
        self.assertEqual(list(wrapper), [1.0, 2.0])

    def test_adopt_refuses_a_wrapper_of_another_type(self):
        with self.assertRaises(TypeError) as raised:
            probe.adopt_double_array(entities.variable_obj("x"), [1.0])
        self.assertEqual(str(raised.exception), "adopt expects a ulvane.core.array.double_array_obj object, "
                                                "got ulvane.core.entities.variable_obj")


class InterpreterTest(unittest.TestCase):
    def test_the_modules_refuse_a_subinterpreter(self):
        # The library's hook table and the wrapper types are process-wide.
        for module in ("ulvane.core.common", "ulvane.core.array", "ulvane.core.entities"):
            with self.subTest(module=module):
                interpreter = _interpreters.create()
                try:
                    failure = _interpreters.run_string(interpreter, f"import {module}")
                finally:
                    _interpreters.destroy(interpreter)
                self.assertEqual(failure.type.__name__, "ImportError")
                self.assertEqual(failure.msg, f"module {module} does not support loading in subinterpreters")


class ExceptionTranslationTest(unittest.TestCase):
    CASES = [
        ("bad_alloc", MemoryError, None),
        ("bad_cast", TypeError, None),
        ("bad_typeid", TypeError, None),
        ("domain_error", ValueError, "domain"),
        ("invalid_argument", ValueError, "invalid"),
        ("ios_failure", OSError, None),
        ("out_of_range", IndexError, "range"),
        ("overflow_error", OverflowError, "overflow"),
        ("range_error", ArithmeticError, "range error"),
        ("underflow_error", ArithmeticError, "underflow"),
        ("ulvane_exc", RuntimeError, "ulvane message"),
        ("logic_error", RuntimeError, "logic"),
        ("not_utf8", RuntimeError, "bad \ufffd byte"),
        ("not_an_exception", RuntimeError, "Unknown exception"),
    ]

    def test_each_kind_becomes_its_python_exception(self):
        for kind, expected, message in self.CASES:
            with self.subTest(kind=kind):
                with self.assertRaises(Exception) as raised:
                    probe.throw_exception(kind)
                self.assertIs(type(raised.exception), expected)
                if message is not None:
                    self.assertEqual(str(raised.exception), message)

    def test_a_stream_failure_keeps_its_message(self):
        with self.assertRaises(OSError) as raised:
            probe.throw_exception("ios_failure")
        self.assertIn("stream", str(raised.exception))

    def test_a_python_error_already_set_is_kept(self):
        with self.assertRaises(KeyError) as raised:
            probe.throw_exception("python_error_set")
        self.assertEqual(raised.exception.args, ("kept",))


if __name__ == "__main__":
    unittest.main()
