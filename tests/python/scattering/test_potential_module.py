"""ulvane.scattering.potential as Python sees it: start-up, the function objects, argument
binding and type tests with their messages, and the conversion of the arguments."""

import _interpreters
import importlib
import subprocess
import sys
import unittest

import _ulvane_probe as probe
from ulvane.core import common
from ulvane.core.entities import cplx_functor_obj, parameter_obj, variable_obj
from ulvane.scattering import potential
from ulvane.scattering.geometry import geometry_obj
from ulvane.scattering.material import material_obj
from ulvane.scattering.mdb import source_obj
from ulvane.scattering.shape import shape_obj

NAMES = ["potential", "box", "sphere", "cylinder", "pyramid", "shape"]
ARGUMENTS = {
    "potential": ("qx", "qy", "qz", "shp", "mat", "src", "pos", "name", "notes"),
    "shape": ("qx", "qy", "qz", "mat", "geom", "swx", "swy", "swz", "pos", "name", "notes"),
    "box": ("qx", "qy", "qz", "mat", "wx", "wy", "wz", "swx", "swy", "swz", "src", "pos", "name", "notes"),
    "sphere": ("qx", "qy", "qz", "mat", "radius", "sw", "src", "pos", "name", "notes"),
    "cylinder": ("qx", "qy", "qz", "mat", "radius", "height", "swp", "swz", "src", "pos", "name", "notes"),
    "pyramid": ("qx", "qy", "qz", "mat", "wx_bot", "wx_top", "wy_bot", "wy_top", "center_bot", "center_top",
                "swx", "swy", "swz", "src", "pos", "name", "notes"),
}
DEFAULTS = {
    "potential": (None, None, "Potential", ""),
    "shape": (0.0, 0.0, 0.0, None, "Potential", ""),
    "box": (0.0, 0.0, 0.0, None, None, "Box", ""),
    "sphere": (0.0, None, None, "Sphere", ""),
    "cylinder": (0.0, 0.0, None, None, "Cylinder", ""),
    "pyramid": (None, None, 0.0, 0.0, 0.0, None, None, "Pyramid", ""),
}


def q_vars():
    return variable_obj("qx"), variable_obj("qy"), variable_obj("qz")


def mat():
    return material_obj.amorphous(2.07e-6)


class StartUpTest(unittest.TestCase):
    def test_module_attributes(self):
        self.assertEqual(potential.__all__, NAMES)
        self.assertEqual(potential.__test__, {})
        self.assertIs(potential.encode, common.encode)
        self.assertIs(potential.decode, common.decode)
        self.assertIs(potential._repr_object, common._repr_object)
        self.assertIs(potential.__builtins__, sys.modules["builtins"])
        self.assertTrue(potential.__file__.endswith(".so"))
        self.assertEqual(potential.__package__, "ulvane.scattering")

    def test_docstring(self):
        lines = potential.__doc__.split("\n")
        self.assertEqual(lines[:4], ["", "Scattering potentials", "=" * 21, ""])
        self.assertIn("Functions", lines)
        self.assertEqual(lines[lines.index("Functions") + 1], "-" * 9)
        self.assertTrue(all(len(line) <= 80 for line in lines))
        self.assertIn("- :func:`potential` \u2014 ``shape_obj`` plus ``material_obj`` (general case).", lines)
        self.assertEqual(lines[-1], "")

    def test_a_second_import_gives_the_same_module(self):
        del sys.modules["ulvane.scattering.potential"]
        try:
            again = importlib.import_module("ulvane.scattering.potential")
        finally:
            sys.modules["ulvane.scattering.potential"] = potential
        self.assertIs(again, potential)

    def test_a_subinterpreter_is_refused(self):
        interpreter = _interpreters.create("legacy")
        try:
            failure = _interpreters.run_string(interpreter, "import ulvane.scattering.potential")
        finally:
            _interpreters.destroy(interpreter)
        self.assertEqual(failure.type.__name__, "ImportError")
        self.assertEqual(failure.msg,
                         "Interpreter change detected - this module can only be loaded into one interpreter per "
                         "process.")


    def test_a_geometry_module_without_list_to_vertex_fails_the_import_until_it_is_back(self):
        # In a process of its own: the module is imported once per process.
        script = """
import sys, types
import ulvane.scattering.geometry as real
fake = types.ModuleType("ulvane.scattering.geometry")
fake.geometry_obj = real.geometry_obj
sys.modules["ulvane.scattering.geometry"] = fake
try:
    import ulvane.scattering.potential
except ImportError as error:
    print(type(error).__name__, error)
sys.modules["ulvane.scattering.geometry"] = real
import ulvane.scattering.potential as potential
print(potential.__all__[0])
"""
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
        self.assertEqual(done.stdout.splitlines(),
                         ["ImportError ulvane.scattering.geometry does not export expected C function list_to_vertex",
                          "potential"])


class FunctionObjectTest(unittest.TestCase):
    def test_names_defaults_and_annotations(self):
        for name in NAMES:
            with self.subTest(name=name):
                f = getattr(potential, name)
                self.assertEqual((f.__name__, f.__qualname__, f.__module__),
                                 (name, name, "ulvane.scattering.potential"))
                self.assertEqual(f.__defaults__, DEFAULTS[name])
                self.assertEqual(f.__annotations__,
                                 {"name": "str", "notes": "str", "return": "cplx_functor_obj"})
        self.assertIs(potential.box.__defaults__[0], potential.sphere.__defaults__[0])

    def test_docstrings(self):
        doc = potential.box.__doc__
        lines = doc.split("\n")
        self.assertEqual(lines[:5], ["", "    Create a box scattering potential.", "", "    Parameters:",
                                     "    -----------"])
        self.assertEqual(lines[5:7], ["    qx : variable_obj", "        The x-component of the wave vector."])
        self.assertIn("    swx : ParameterLike, optional", lines)
        self.assertIn('        The name of the potential (default is "Box").', lines)
        self.assertEqual(lines[-6:], ["", "    Returns:", "    --------", "    cplx_functor_obj",
                                      "        The scattering potential as a complex functor.", "    "])
        parameters = [line.split(" : ")[0].strip() for line in lines if " : " in line]
        self.assertEqual(tuple(parameters), ARGUMENTS["box"])
        self.assertIn("        Radius of the cylinder.", potential.cylinder.__doc__.split("\n"))
        self.assertIn("        Scattering width along z (default 0.0).", potential.cylinder.__doc__.split("\n"))


class BindingTest(unittest.TestCase):
    def setUp(self):
        self.q = q_vars()
        self.shp = shape_obj.box(10, 20, 30)
        self.mat = mat()

    def message(self, call):
        with self.assertRaises(TypeError) as raised:
            call()
        return str(raised.exception)

    def test_positional_counts(self):
        qx, qy, qz = self.q
        self.assertEqual(self.message(lambda: potential.potential(qx, qy, qz, self.shp)),
                         "potential() takes at least 5 positional arguments (4 given)")
        self.assertEqual(self.message(lambda: potential.potential(qx, qy, qz, self.shp, self.mat, None, None, "P",
                                                                  "", 1)),
                         "potential() takes at most 9 positional arguments (10 given)")
        self.assertEqual(self.message(lambda: potential.box(qx, qy, qz, self.mat, 1, 2, 3, 4, 5, 6, None, None,
                                                            "B", "", 0, name="x")),
                         "box() takes at most 14 positional arguments (15 given)")

    def test_keywords(self):
        qx, qy, qz = self.q
        f = potential.potential(qx, qy, qz, shp=self.shp, mat=self.mat)
        self.assertIsInstance(f, cplx_functor_obj)
        self.assertEqual(self.message(lambda: potential.potential(qx, qy, qz, self.shp, self.mat, shp=self.shp)),
                         "potential() got multiple values for keyword argument 'shp'")
        self.assertEqual(self.message(lambda: potential.potential(qx=qx, qy=qy, shp=self.shp, mat=self.mat)),
                         "potential() takes at least 5 positional arguments (2 given)")
        self.assertEqual(self.message(lambda: potential.sphere(qx, qy, qz, self.mat, 1.0, size=2)),
                         "sphere() got an unexpected keyword argument 'size'")
        self.assertEqual(self.message(lambda: potential.sphere(qx, qy, qz, self.mat, 1.0, **{"sw": 0.0, "nm": ""})),
                         "sphere() got an unexpected keyword argument 'nm'")

    def test_type_tests(self):
        qx, qy, qz = self.q
        self.assertEqual(self.message(lambda: potential.potential(None, qy, qz, self.shp, self.mat)),
                         "Argument 'qx' has incorrect type (expected variable_obj, got NoneType)")
        self.assertEqual(self.message(lambda: potential.potential(qx, qy, qz, self.mat, self.mat)),
                         "Argument 'shp' has incorrect type (expected shape_obj, got material_obj)")
        self.assertEqual(self.message(lambda: potential.shape(qx, qy, qz, self.mat, self.shp)),
                         "Argument 'geom' has incorrect type (expected geometry_obj, got shape_obj)")
        self.assertEqual(self.message(lambda: potential.box(qx, qy, qz, self.mat, 1, 2, 3, src=self.mat)),
                         "Argument 'src' has incorrect type (expected source_obj, got material_obj)")
        self.assertEqual(self.message(lambda: potential.box(qx, qy, qz, self.mat, 1, 2, 3, notes=b"")),
                         "Argument 'notes' has incorrect type (expected str, got bytes)")

    def test_a_str_subclass_name_is_refused_with_a_note(self):
        class text(str):
            pass

        qx, qy, qz = self.q
        with self.assertRaises(TypeError) as raised:
            potential.sphere(qx, qy, qz, self.mat, 1.0, name=text("S"))
        self.assertEqual(str(raised.exception), "Argument 'name' has incorrect type (expected str, got text)")
        self.assertEqual(len(raised.exception.__notes__), 1)
        self.assertIn("Subclasses of built-in types", raised.exception.__notes__[0])

    def test_subclass_instances_pass(self):
        class my_variable(variable_obj):
            pass

        f = potential.sphere(my_variable("qx"), *self.q[1:], self.mat, 1.0)
        self.assertEqual(f.variables, ("qx", "qy", "qz"))

    def test_wrappers_without_handle_are_refused(self):
        qx, qy, qz = self.q
        bare = variable_obj.__new__(variable_obj)
        with self.assertRaises(TypeError) as raised:
            potential.box(qx, qy, bare, self.mat, 1, 2, 3)
        self.assertIn("has no handle", str(raised.exception))
        with self.assertRaises(TypeError):
            potential.potential(qx, qy, qz, shape_obj.__new__(shape_obj), self.mat)
        with self.assertRaises(TypeError):
            potential.box(qx, qy, qz, material_obj.__new__(material_obj), 1, 2, 3)


class ConversionTest(unittest.TestCase):
    def setUp(self):
        self.q = q_vars()
        self.mat = mat()

    def test_box_converts_under_the_name_and_suffixes(self):
        f = potential.box(*self.q, self.mat, 10, 20, 30)
        self.assertEqual((f.name, f.notes), ("Box", ""))
        self.assertEqual(probe.parameter_names(f)[:6], ["Box Wx", "Box Wy", "Box Wz", "Box swx", "Box swy", "Box swz"])
        wx = parameter_obj(10.0, "mine")
        f = potential.box(*self.q, self.mat, wx, 20, 30, name="Brick", notes="n")
        self.assertEqual((f.name, f.notes), ("Brick", "n"))
        self.assertEqual(probe.parameter_names(f)[:3], ["mine", "Brick Wy", "Brick Wz"])
        self.assertEqual(wx.name, "mine")  # a given parameter is shared, not renamed

    def test_the_pyramid_centres_are_converted_under_their_names(self):
        f = potential.pyramid(*self.q, self.mat, 10, 5, 10, 5, [0, 0, 0], [0, 0, 8])
        names = probe.parameter_names(f)
        for name in ("Pyramid Wx Bot", "Pyramid Wy Top", "Pyramid Center Top Z", "Pyramid swz"):
            self.assertIn(name, names)

    def test_failed_conversions(self):
        with self.assertRaises(TypeError):
            potential.box(*self.q, self.mat, "wide", 20, 30)
        with self.assertRaises(TypeError):
            potential.sphere(*self.q, self.mat, None)

    def test_positions(self):
        qx, qy, qz = self.q
        with self.assertRaises(IndexError):
            potential.sphere(qx, qy, qz, self.mat, 1.0, pos=[])
        cases = [
            ([(1, 2)], "Wrong coordinates, expected a list of tuples like [(x1, y1, z1), (x2, y2, z2), ...]"),
            ([(0, 0, 0), 5], "Wrong coordinates, expected a list of tuples like [(x1, y1, z1), (x2, y2, z2), ...]"),
            (5, "Wrong type of position parameter, expected list, tuple or None"),
            ("abc", "Wrong type of position parameter, expected list, tuple or None"),
            ([(None, 0, 0)], "Wrong coordinates types, expected floats, ints or parameter_obj"),
        ]
        for pos, message in cases:
            with self.subTest(pos=pos):
                with self.assertRaises(TypeError) as raised:
                    potential.sphere(qx, qy, qz, self.mat, 1.0, pos=pos)
                self.assertEqual(str(raised.exception), message)
        # Only the first triple's types are tested; later ones are left to the conversion.
        with self.assertRaises(TypeError) as raised:
            potential.sphere(qx, qy, qz, self.mat, 1.0, pos=[(0, 0, 0), (None, 0, 0)])
        self.assertNotIn("Wrong", str(raised.exception))
        with self.assertRaises(TypeError) as raised:
            potential.sphere(qx, qy, qz, self.mat, 1.0, pos=[("1", 0, 0)])
        self.assertNotIn("Wrong", str(raised.exception))
        f = potential.sphere(qx, qy, qz, self.mat, 1.0, pos=((0, 0, 0), [1.5, parameter_obj(2.0), True]))
        self.assertIsInstance(f, cplx_functor_obj)

    def test_the_traceback_names_the_function(self):
        try:
            potential.sphere(*self.q, self.mat, 1.0, pos=5)
        except TypeError as error:
            tb = error.__traceback__
        names = []
        while tb:
            names.append(tb.tb_frame.f_code.co_name)
            tb = tb.tb_next
        self.assertEqual(names[-2:], ["ulvane.scattering.potential.sphere",
                                      "ulvane.scattering.potential._pos_to_vertices"])

    def test_sources_and_centres(self):
        qx, qy, qz = self.q
        f = potential.box(qx, qy, qz, self.mat, 1, 2, 3, src=source_obj(1.0))
        self.assertIsInstance(f, cplx_functor_obj)
        f = potential.pyramid(qx, qy, qz, self.mat, 10, 5, 10, 5, None, [0, 0, 8])
        self.assertIsInstance(f, cplx_functor_obj)
        with self.assertRaises(TypeError):
            potential.pyramid(qx, qy, qz, self.mat, 10, 5, 10, 5, [0, 0], [0, 0, 8])
        f = potential.shape(qx, qy, qz, self.mat, geometry_obj.box(1, 2, 3))
        self.assertEqual(f.name, "Potential")

    def test_the_formula_is_unknown(self):
        self.assertEqual(potential.box(*self.q, self.mat, 1, 2, 3).formula, "<unknown>")


if __name__ == "__main__":
    unittest.main()
