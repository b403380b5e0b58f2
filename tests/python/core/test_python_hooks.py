"""The library's Python hooks end to end: an entity with an attached Python object calls its
methods through cy_call_func of ulvane.core.common."""

import sys
import unittest

import _ulvane_probe as probe

STATE_CHANGED, VALUE_CHANGED = 100, 101


class recorder:
    def __init__(self, failing=()):
        self.calls = []
        self.failing = failing

    def _record(self, name):
        self.calls.append(name)
        if name in self.failing:
            raise ValueError(name + " failed")

    def on_state_changed(self):
        self._record("on_state_changed")

    def on_value_changed(self):
        self._record("on_value_changed")


class HookTest(unittest.TestCase):
    def setUp(self):
        self.unraisable = []
        self._hook = sys.unraisablehook
        sys.unraisablehook = self.unraisable.append

    def tearDown(self):
        sys.unraisablehook = self._hook

    def test_each_event_calls_its_method(self):
        for event, method in ((STATE_CHANGED, "on_state_changed"), (VALUE_CHANGED, "on_value_changed")):
            with self.subTest(method=method):
                attached = recorder()
                self.assertIsNone(probe.dispatch(attached, event))
                self.assertEqual(attached.calls, [method])
        self.assertEqual(self.unraisable, [])

    def test_a_failing_method_is_a_library_error(self):
        for event, method in ((STATE_CHANGED, "on_state_changed"), (VALUE_CHANGED, "on_value_changed")):
            with self.subTest(method=method):
                with self.assertRaises(RuntimeError) as raised:
                    probe.dispatch(recorder(failing=(method,)), event)
                self.assertEqual(str(raised.exception), f"Python '{method}' method returned error")
                report = self.unraisable.pop()
                self.assertIs(report.exc_type, ValueError)
                self.assertEqual(str(report.exc_value), method + " failed")
                self.assertIn(method, report.err_msg)

    def test_a_missing_method_is_a_failing_method(self):
        with self.assertRaises(RuntimeError) as raised:
            probe.dispatch(object(), VALUE_CHANGED)
        self.assertEqual(str(raised.exception), "Python 'on_value_changed' method returned error")
        self.assertIs(self.unraisable.pop().exc_type, AttributeError)

    def test_the_entity_releases_its_reference(self):
        attached = recorder(failing=("on_value_changed",))
        before = sys.getrefcount(attached)
        probe.dispatch(attached, STATE_CHANGED)
        with self.assertRaises(RuntimeError):
            probe.dispatch(attached, VALUE_CHANGED)
        self.unraisable.clear()  # its traceback holds the method's frame
        self.assertEqual(sys.getrefcount(attached), before)

    def test_an_unavailable_cy_call_func_is_reported(self):
        common = sys.modules["ulvane.core.common"]
        sys.modules["ulvane.core.common"] = None
        try:
            with self.assertRaises(RuntimeError) as raised:
                probe.dispatch(recorder(), VALUE_CHANGED)
        finally:
            sys.modules["ulvane.core.common"] = common
        self.assertEqual(str(raised.exception),
                         "Python 'on_value_changed' method could not be called: "
                         "cy_call_func of ulvane.core.common is not available")
        self.assertTrue(issubclass(self.unraisable.pop().exc_type, ImportError))


if __name__ == "__main__":
    unittest.main()
