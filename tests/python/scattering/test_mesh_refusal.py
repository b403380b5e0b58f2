"""A polyhedral potential over a sphere mesh beyond the polygon limit: the refusal reaches Python as
its exception, at a point and over arrays on all cores, and honest counts give the closed-form
volume of the tessellation."""

import math
import unittest

import _ulvane_probe as probe
from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

SLD = complex(2.07e-6, 3.0e-8)
C = 16 * math.pi


def inscribed_volume(r, n, m):
    """The tessellation of n slices and m stacks by its tetrahedra against the centre: each cap
    triangle sin²f·sin g / 6, each band cell's four triangles the sum of its edge cross products."""
    g, f = 2 * math.pi / n, math.pi / m
    per_slice = 2 * math.sin(f) ** 2 * math.sin(g)
    for j in range(1, m - 1):
        p0 = j * f
        p1, pm = p0 + f, p0 + f / 2
        per_slice += (math.sin(pm) * math.sin(g / 2) * (math.sin(2 * p0) - math.sin(2 * p1) + 2 * math.sin(f))
                      + math.cos(pm) * math.sin(g) * (math.sin(p1) ** 2 - math.sin(p0) ** 2))
    return r ** 3 * n * per_slice / 6


class MeshRefusalTest(unittest.TestCase):
    def setUp(self):
        self.q = (variable_obj("qx"), variable_obj("qy"), variable_obj("qz"))
        self.mat = material_obj.amorphous(SLD.real, SLD.imag)

    def test_a_mesh_beyond_the_limit_is_a_python_error(self):
        f = potential.shape(*self.q, self.mat, probe.sphere_geometry(10**8, 15))
        refusal = ('sphere mesh refused: "Number of slices" 100000000 and "Number of stacks" 15 make 5400000000 '
                   'polygons, more than the limit of 1048576')
        with self.assertRaises(RuntimeError) as point:
            f(0.0, 0.0, 0.0)
        self.assertEqual(str(point.exception), refusal)
        f.threads = 0
        with self.assertRaises(RuntimeError) as arrays:
            f([0.1] * 1000, [0.0] * 1000, [0.2] * 1000)
        self.assertEqual(str(arrays.exception), refusal)

    def test_honest_counts_give_the_tessellation_volume(self):
        for n, m in ((15, 15), (40, 21)):
            f = potential.shape(*self.q, self.mat, probe.sphere_geometry(n, m))
            want = C * SLD * inscribed_volume(1.0, n, m)
            # The indexed mesh rounds coordinates to 10 decimals.
            self.assertLessEqual(abs(f(0.0, 0.0, 0.0) - want), 1e-9 * abs(want), (n, m))


if __name__ == "__main__":
    unittest.main()
