"""Values of the potentials built from Python against closed forms worked out here, and their
evaluation over arrays on all cores with the GIL released."""

import array
import cmath
import math
import random
import sys
import threading
import time
import unittest

from ulvane.core.array import cplx_array_obj, double_array_obj
from ulvane.core.entities import parameter_obj, variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj
from ulvane.scattering.shape import shape_obj

SLD = complex(2.07e-6, 3.0e-8)
C = 16 * math.pi


def sinc(t):
    return 1.0 if t == 0 else math.sin(t) / t


def j1(x):
    """Bessel J1 by the trapezoidal rule on its periodic integral, exact to rounding for 64 points."""
    n = 64
    return sum(math.cos(t - x * math.sin(t)) for t in (2 * math.pi * (k + 0.5) / n for k in range(n))) / n


def box_ff(q, w, sw=(0.0, 0.0, 0.0)):
    f = w[0] * w[1] * w[2]
    for qk, wk, sk in zip(q, w, sw):
        f *= sinc(qk * wk / 2) * math.exp(-qk * qk * sk * sk / 2)
    return f


def sphere_ff(q, r):
    x = math.sqrt(sum(c * c for c in q)) * r
    v = 4 * math.pi / 3 * r ** 3
    return v if x == 0 else v * 3 * (math.sin(x) - x * math.cos(x)) / x ** 3


def cylinder_ff(q, r, h):
    x = math.hypot(q[0], q[1]) * r
    return 2 * math.pi * r * r * h * (0.5 if x == 0 else j1(x) / x) * sinc(q[2] * h / 2)


def frustum_ff(q, a0, a1, b0, b1, h, n=4000):
    """The truncated pyramid from z = 0 (a0 x b0) to z = h (a1 x b1), by Simpson's rule over the
    slices, each a rectangle of known transform."""
    def slice_ff(z):
        t = z / h
        a, b = a0 + (a1 - a0) * t, b0 + (b1 - b0) * t
        return a * b * sinc(q[0] * a / 2) * sinc(q[1] * b / 2) * cmath.exp(-1j * q[2] * z)

    step = h / n
    total = slice_ff(0.0) + slice_ff(h)
    for k in range(1, n):
        total += (4 if k % 2 else 2) * slice_ff(k * step)
    return total * step / 3


class fixture:
    def __init__(self):
        self.qx, self.qy, self.qz = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
        self.q = (self.qx, self.qy, self.qz)
        self.mat = material_obj.amorphous(SLD.real, SLD.imag)


def close(test, got, want, tolerance=1e-12):
    test.assertLessEqual(abs(got - want), tolerance * max(abs(want), 1e-300), f"{got} vs {want}")


RANDOM = random.Random(11)
POINTS = [(0.0, 0.0, 0.0), (2 * math.pi / 10, 0.03, -0.02)] + [
    tuple(RANDOM.uniform(-0.4, 0.4) for _ in range(3)) for _ in range(6)]


class ValueTest(unittest.TestCase):
    def setUp(self):
        self.t = fixture()

    def test_box(self):
        f = potential.box(*self.t.q, self.t.mat, 10, 20, 30)
        self.assertEqual(f.variables, ("qx", "qy", "qz"))
        for q in POINTS:
            with self.subTest(q=q):
                close(self, f(*q), C * SLD * box_ff(q, (10, 20, 30)))
        # q_x wx / 2 = pi is a zero of the sinc.
        self.assertLess(abs(f(2 * math.pi / 10, 0.03, -0.02)), 1e-15 * abs(f(0.0, 0.0, 0.0)))
        self.assertEqual(f(0.0, 0.0, 0.0), C * SLD * 6000)

    def test_box_with_scattering_widths(self):
        f = potential.box(*self.t.q, self.t.mat, 10, 20, 30, 1.5, 0.0, 2.0)
        for q in POINTS:
            close(self, f(*q), C * SLD * box_ff(q, (10, 20, 30), (1.5, 0.0, 2.0)))

    def test_sphere(self):
        f = potential.sphere(*self.t.q, self.t.mat, 25)
        for q in POINTS:
            with self.subTest(q=q):
                close(self, f(*q), C * SLD * sphere_ff(q, 25), 1e-10)

    def test_cylinder(self):
        f = potential.cylinder(*self.t.q, self.t.mat, 15, 40)
        for q in POINTS:
            with self.subTest(q=q):
                close(self, f(*q), C * SLD * cylinder_ff(q, 15, 40), 1e-10)

    def test_pyramid(self):
        f = potential.pyramid(*self.t.q, self.t.mat, 20, 8, 16, 6, [0, 0, 0], [0, 0, 12])
        for q in POINTS:
            with self.subTest(q=q):
                # The solid lies between its two centres, from z = 0 to z = 12.
                close(self, f(*q), C * SLD * frustum_ff(q, 20, 8, 16, 6, 12), 1e-8)

    def test_two_positions_at_plus_minus_d(self):
        d = 40.0
        single = potential.sphere(*self.t.q, self.t.mat, 10)
        pair = potential.sphere(*self.t.q, self.t.mat, 10, pos=[(d, 0, 0), (-d, 0, 0)])
        for q in POINTS:
            close(self, pair(*q), 2 * math.cos(q[0] * d) * single(*q), 1e-12)

    def test_a_changed_parameter_changes_the_next_evaluation(self):
        wx = parameter_obj(10.0)
        x = parameter_obj(0.0)
        f = potential.box(*self.t.q, self.t.mat, wx, 20, 30, pos=[(x, 0, 0)])
        q = (0.1, 0.05, 0.02)
        close(self, f(*q), C * SLD * box_ff(q, (10, 20, 30)))
        wx.value = 14.0
        close(self, f(*q), C * SLD * box_ff(q, (14, 20, 30)))
        x.value = 3.0
        close(self, f(*q), C * SLD * box_ff(q, (14, 20, 30)) * cmath.exp(-1j * 0.1 * 3.0))

    def test_a_shape_object_and_a_source(self):
        shp = shape_obj.cylinder(15, 40)
        f = potential.potential(*self.t.q, shp, self.t.mat, name="Rod", notes="n")
        self.assertEqual((f.name, f.notes), ("Rod", "n"))
        q = POINTS[3]
        close(self, f(*q), C * SLD * cylinder_ff(q, 15, 40), 1e-10)


class ArrayEvaluationTest(unittest.TestCase):
    def setUp(self):
        self.t = fixture()
        n = 20000
        self.coords = [double_array_obj([math.sin(0.1 * i + k) * 0.3 for i in range(n)]) for k in range(3)]

    def test_parallel_equals_serial_and_points(self):
        f = potential.box(*self.t.q, self.t.mat, 10, 20, 30, pos=[(5, 0, 0), (-3, 7, 1), (0, 2, -9)])
        f.threads = 1
        serial = f(*self.coords)
        f.threads = 0
        parallel = f(*self.coords)
        self.assertIsInstance(parallel, cplx_array_obj)
        self.assertEqual(len(parallel), len(self.coords[0]))
        self.assertEqual(list(serial), list(parallel))
        # Arrays go through the vectorised block path: within 8 x 2^-52 of the sum of the
        # positions' magnitudes (the same box with every position at the origin) of the point path.
        at_origin = potential.box(*self.t.q, self.t.mat, 10, 20, 30, pos=[(0, 0, 0)] * 3)

        def assert_close(array_value, *q):
            scale = abs(at_origin(*q))
            self.assertLessEqual(abs(array_value - f(*q)), 8 * 2.0**-52 * scale, q)

        for i in (0, 7777, len(serial) - 1):
            assert_close(parallel[i], *(c[i] for c in self.coords))
        # A sequence of floats does as well as a buffer.
        values = list(f([0.1, 0.2], [0.0, 0.0], [0.0, 0.3]))
        assert_close(values[0], 0.1, 0.0, 0.0)
        assert_close(values[1], 0.2, 0.0, 0.3)

    def test_a_box_array_where_the_squares_of_q_sum_past_the_largest_double(self):
        # Each square is finite, their sum is not; and every component negative. The array's values
        # are the point path's, zeros with their signs, at the origin and at a position.
        q = [(1e154, 1e154, 0.1), (9e153, 9e153, 9e153), (-0.1, -0.2, -0.3)]
        real_sld = material_obj.amorphous(SLD.real, 0.0)
        for pos in ([(0, 0, 0)], [(3, -40, 7.5)]):
            f = potential.box(*self.t.q, real_sld, 10, 20, 30, pos=pos)
            for value, point in zip(f(*zip(*q)), q):
                want = f(*point)
                for got, expected in ((value.real, want.real), (value.imag, want.imag)):
                    self.assertEqual((got, math.copysign(1, got)), (expected, math.copysign(1, expected)), (pos, point))

    def test_bad_coordinates(self):
        f = potential.sphere(*self.t.q, self.t.mat, 10)
        with self.assertRaises(TypeError):
            f(0.1, 0.2)
        with self.assertRaises(ValueError):
            f([0.1, 0.2], [0.1], [0.3, 0.4])
        with self.assertRaises(ValueError):
            f([0.1], 0.2, [0.3])

    def test_buffers_are_read_in_place_and_let_go(self):
        f = potential.box(*self.t.q, self.t.mat, 10, 20, 30)
        f.threads = 0
        qx = array.array("d", [0.01 * i for i in range(5000)])
        qy = memoryview(bytes(array.array("d", [0.2] * 5000))).cast("d")
        qz = [-0.1] * 5000
        values = f(qx, qy, qz)
        for i in (0, 2500, 4999):
            point = f(qx[i], 0.2, -0.1)
            self.assertLessEqual(abs(values[i] - point), 8 * 2.0**-52 * abs(point))
        # Every view is released, after a call and after a refused one: the array can grow again.
        qx.append(0.5)
        with self.assertRaises(ValueError):
            f(qx, qy, qz)
        qx.append(0.6)
        with self.assertRaises(TypeError):
            f(qx, array.array("f", [0.0] * len(qx)), qz)
        qx.append(0.7)
        with self.assertRaises(BufferError):
            f(qx, qy, memoryview(array.array("d", [0.0] * 2 * len(qx)))[::2])
        qx.append(0.8)

    def test_another_thread_runs_while_evaluating(self):
        f = potential.sphere(*self.t.q, self.t.mat, 10, pos=[(i, 0, 0) for i in range(20)])
        f.threads = 0
        ticks = []
        done = threading.Event()

        def beat():
            while not done.is_set():
                ticks.append(time.monotonic())
                time.sleep(0.001)

        old = sys.getswitchinterval()
        # Held by this thread, the GIL would reach the other one about once a second at most.
        sys.setswitchinterval(1.0)
        beater = threading.Thread(target=beat)
        beater.start()
        try:
            time.sleep(0.01)
            inside = []
            start = time.monotonic()
            while time.monotonic() - start < 0.3:
                before = time.monotonic()
                f(*self.coords)
                inside.append((before, time.monotonic()))
        finally:
            done.set()
            beater.join()
            sys.setswitchinterval(old)
        during = sum(1 for t in ticks if any(a < t < b for a, b in inside))
        self.assertGreater(during, 20)


if __name__ == "__main__":
    unittest.main()
