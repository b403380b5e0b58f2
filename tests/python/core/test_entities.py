"""variable_obj and setting_obj: their handles, seen from Python and from C++."""

import unittest

import _ulvane_probe as probe
from ulvane.core.entities import setting_obj, variable_obj


class VariableTest(unittest.TestCase):
    def test_a_new_variable_has_its_name_and_value_zero(self):
        variable = variable_obj("qx")
        self.assertEqual((variable.name, variable.value), ("qx", 0.0))

    def test_a_value_set_from_python_is_the_handle_value(self):
        variable = variable_obj("qx")
        for value in (2.5, -1, 1e300):
            variable.value = value
            self.assertEqual(probe.variable_value(variable), float(value))

    def test_a_shared_copy_of_the_handle_is_the_same_variable(self):
        variable = variable_obj("qz")
        copy = probe.share(variable)
        self.assertIsInstance(copy, variable_obj)
        self.assertEqual(copy.name, "qz")
        copy.value = 4.0
        self.assertEqual(variable.value, 4.0)
        variable.value = 5.0
        self.assertEqual(probe.variable_value(copy), 5.0)

    def test_two_variables_of_one_name_have_their_own_values(self):
        first, second = variable_obj("q"), variable_obj("q")
        first.value = 1.0
        self.assertEqual(second.value, 0.0)

    def test_a_subclass_reaches_the_same_handle(self):
        class named(variable_obj):
            pass

        variable = named("qy")
        variable.value = 3.0
        self.assertEqual(probe.variable_value(variable), 3.0)

    def test_bad_uses_are_refused(self):
        variable = variable_obj("q")
        with self.assertRaises(TypeError):
            variable_obj(1)
        with self.assertRaises(TypeError):
            variable.value = "1"
        with self.assertRaises(TypeError):
            del variable.value
        with self.assertRaises(AttributeError):
            variable.name = "p"


class SettingTest(unittest.TestCase):
    def test_the_value_keeps_its_python_type(self):
        for value in (True, 3, 2.5, "text"):
            with self.subTest(value=value):
                setting = setting_obj("Option", value)
                self.assertIs(type(setting.value), type(value))
                self.assertEqual(setting.value, value)

    def test_name_description_and_readonly(self):
        setting = setting_obj("Notes", "", "User notes.", readonly=True)
        self.assertEqual((setting.name, setting.description, setting.readonly), ("Notes", "User notes.", True))
        self.assertEqual(setting_obj("Notes", "").description, "")

    def test_a_new_value_keeps_the_type_of_the_setting(self):
        setting = setting_obj("Number of Threads", 4)
        setting.value = 8
        self.assertEqual(setting.value, 8)
        for bad, error in ((2.5, TypeError), ("8", TypeError), (2 ** 40, OverflowError)):
            with self.subTest(value=bad):
                with self.assertRaises(error):
                    setting.value = bad
        self.assertEqual(setting.value, 8)

    def test_a_readonly_setting_refuses_a_new_value(self):
        setting = setting_obj("Name", "fixed", readonly=True)
        with self.assertRaises(RuntimeError) as raised:
            setting.value = "other"
        self.assertEqual(str(raised.exception), "Attempt to set value of a readonly setting.")
        self.assertEqual(setting.value, "fixed")

    def test_a_shared_copy_of_the_handle_is_the_same_setting(self):
        setting = setting_obj("Name", "a")
        copy = probe.share(setting)
        copy.value = "b"
        self.assertEqual(setting.value, "b")

    def test_other_value_types_are_refused(self):
        with self.assertRaises(TypeError):
            setting_obj("Name", None)
        with self.assertRaises(TypeError):
            setting_obj(1, "a")


if __name__ == "__main__":
    unittest.main()
