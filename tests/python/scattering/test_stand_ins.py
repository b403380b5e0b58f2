"""The sibling stand-in modules as the potential module and the tests use them: parameter
conversion, sources, materials, geometries and the wrapper types that start-up imports."""

import unittest

from ulvane.core import entities
from ulvane.core.entities import parameter_obj
from ulvane.scattering import geometry, material, mdb

# Every type that the potential module imports, with its instance size.
WRAPPERS = [
    (geometry, "geometry_obj", 32),
    (mdb, "source_obj", 32), (mdb, "sf_obj", 32), (mdb, "sfq_obj", 32), (mdb, "mdb_obj", 64),
    (entities, "setting_obj", 32), (entities, "variable_obj", 32), (entities, "parameter_obj", 32),
    (entities, "constraint_obj", 32), (entities, "bool_functor_obj", 32), (entities, "functor_obj", 32),
    (entities, "cplx_functor_obj", 32),
    (material, "unitcell_obj", 32), (material, "material_obj", 32),
]


class WrapperTypeTest(unittest.TestCase):
    def test_each_type_has_its_size_and_a_table(self):
        for module, name, size in WRAPPERS:
            with self.subTest(name=name):
                wrapper_type = getattr(module, name)
                self.assertEqual(wrapper_type.__basicsize__, size)
                self.assertEqual(type(wrapper_type.__dict__["__ulvane_vtable__"]).__name__, "PyCapsule")

    def test_wrappers_made_by_new_alone_are_refused(self):
        uses = [
            (parameter_obj, lambda w: w.value),
            (parameter_obj, lambda w: setattr(w, "value", 1.0)),
            (material.material_obj, lambda w: w.name),
            (mdb.source_obj, lambda w: w.wavelength),
        ]
        for wrapper_type, use in uses:
            with self.subTest(type=wrapper_type.__name__):
                with self.assertRaises(TypeError) as raised:
                    use(wrapper_type.__new__(wrapper_type))
                self.assertIn("has no handle", str(raised.exception))


class ParameterTest(unittest.TestCase):
    def test_a_new_parameter_has_its_value_and_name(self):
        self.assertEqual((parameter_obj().value, parameter_obj().name), (0.0, ""))
        p = parameter_obj(2.5, "Box Wx")
        self.assertEqual((p.value, p.name), (2.5, "Box Wx"))
        p.value = 1e3  # far outside the fit limits: taken as given
        self.assertEqual(p.value, 1e3)

    def test_convert_makes_numbers_parameters_and_keeps_parameters(self):
        for value in (3, 4.5, True):
            with self.subTest(value=value):
                p = parameter_obj.convert(value, "Sphere Radius")
                self.assertIsInstance(p, parameter_obj)
                self.assertEqual((p.value, p.name), (float(value), "Sphere Radius"))
        self.assertEqual(parameter_obj.convert(7).name, "")
        given = parameter_obj(1.0, "kept")
        self.assertIs(parameter_obj.convert(given, "other"), given)
        self.assertEqual(given.name, "kept")

    def test_convert_refuses_anything_else(self):
        for value in ("1.0", None, [1.0], 1j):
            with self.subTest(value=value):
                with self.assertRaises(TypeError):
                    parameter_obj.convert(value, "x")
        with self.assertRaises(TypeError):
            parameter_obj.convert()


class SourceMaterialGeometryTest(unittest.TestCase):
    def test_a_source_has_its_wavelength_and_kind(self):
        self.assertEqual(mdb.source_obj().wavelength, 1.54)
        self.assertEqual(mdb.source_obj(5.0, "A", "neutron").wavelength, 5.0)
        with self.assertRaises(ValueError):
            mdb.source_obj(1.0, "A", "gamma")

    def test_an_amorphous_material_is_named(self):
        self.assertEqual(material.material_obj.amorphous(2.07e-6).name, "Material")
        self.assertEqual(material.material_obj.amorphous(2.07e-6, 1e-8, name="Si").name, "Si")
        with self.assertRaises(TypeError):
            material.material_obj.amorphous("dense")

    def test_a_box_geometry(self):
        self.assertIsInstance(geometry.geometry_obj.box(1, 2.0, parameter_obj(3.0)), geometry.geometry_obj)
        with self.assertRaises(TypeError):
            geometry.geometry_obj.box(1, 2, None)

    def test_list_to_vertex_is_exported_under_its_signature(self):
        capsule = geometry.__ulvane_c_api__["list_to_vertex"]
        self.assertIn("ulvane::scattering::vertex_t (PyObject *, PyObject *)", repr(capsule))


if __name__ == "__main__":
    unittest.main()
