"""A potential's positions, given as plain numbers or as parameter_obj: a call on all cores, on the
copies that earlier calls made, reads the positions of the moment, bit for bit as a potential built
afresh at them and within rounding of 16π·SLD·F_box·Σexp(−iq·r) worked out here; plain numbers
pickle as the parameters they stand for. The calls on all cores run in a child process with a time
limit."""

import array
import cmath
import math
import pickle
import subprocess
import sys
import unittest

from ulvane.core.entities import parameter_obj, variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

SLD = complex(2.07e-6, 3.0e-8)
WIDTHS = (10, 20, 30)
D = 12.5
POINTS = 20000


def sinc(t):
    return 1.0 if t == 0 else math.sin(t) / t


def closed_form(q, positions):
    """The box of WIDTHS at each of the positions."""
    f = WIDTHS[0] * WIDTHS[1] * WIDTHS[2]
    for qk, wk in zip(q, WIDTHS):
        f *= sinc(qk * wk / 2)
    return 16 * math.pi * SLD * f * sum(cmath.exp(-1j * (q[0] * x + q[1] * y + q[2] * z)) for x, y, z in positions)


class parts:
    def __init__(self):
        self.q = (variable_obj("qx"), variable_obj("qy"), variable_obj("qz"))
        self.mat = material_obj.amorphous(SLD.real, SLD.imag)

    def box(self, pos):
        return potential.box(*self.q, self.mat, *WIDTHS, pos=pos)

    def fresh(self, xs):
        """The values of a box at xs given as plain numbers, on one thread."""
        f = self.box([(x, 0, 0) for x in xs])
        f.threads = 1
        return list(f(*wave_vectors()))


def wave_vectors():
    return [array.array("d", (0.3 * math.sin(0.37 * (3 * i + k)) for i in range(POINTS))) for k in range(3)]


def check(f, t, xs):
    """The call on all cores against a fresh box at xs, bit for bit, and the closed form."""
    q = wave_vectors()
    got = list(f(*q))
    assert got == t.fresh(xs), f"not the values of a fresh box at {xs}"
    scale = 16 * math.pi * abs(SLD) * WIDTHS[0] * WIDTHS[1] * WIDTHS[2] * len(xs)
    for i in range(0, POINTS, 97):
        want = closed_form([c[i] for c in q], [(x, 0, 0) for x in xs])
        assert abs(got[i] - want) <= 1e-13 * scale, (i, got[i], want)


def plain_numbers():
    t = parts()
    f = t.box([(D, 0, 0), (-D, 0, 0)])
    f.threads = 0
    check(f, t, (D, -D))
    check(f, t, (D, -D))


def parameter_positions():
    """A write between two calls on all cores reaches the copies the first call made."""
    t = parts()
    x = parameter_obj(D)
    f = t.box([(x, 0, 0), (-D, 0.0, 0)])
    f.threads = 0
    check(f, t, (D, -D))
    x.value = 3.0
    check(f, t, (3.0, -D))


SCENARIOS = {"plain_numbers": plain_numbers, "parameter_positions": parameter_positions}


class PositionTest(unittest.TestCase):
    def run_in_child(self, name):
        done = subprocess.run([sys.executable, __file__, name], capture_output=True, text=True, timeout=300)
        self.assertEqual((done.returncode, done.stderr), (0, ""), name)

    def test_plain_numbers_on_all_cores(self):
        self.run_in_child("plain_numbers")

    def test_a_write_to_a_parameter_position_reaches_the_copies_of_earlier_calls(self):
        self.run_in_child("parameter_positions")

    def test_plain_numbers_pickle_as_the_parameters_they_stand_for(self):
        t = parts()
        points = [(1.0, 2, -3.5), (0.25, 1e5, 7), (-D, 0, 0)]
        plain = t.box(points)
        given = t.box([tuple(parameter_obj(float(c)) for c in point) for point in points])
        for protocol in (2, 5):
            with self.subTest(protocol=protocol):
                written = pickle.dumps(plain, protocol=protocol)
                self.assertEqual(written, pickle.dumps(given, protocol=protocol))
                loaded = pickle.loads(written)
                self.assertEqual(pickle.dumps(loaded, protocol=protocol), written)
                q = (0.01, -0.02, 0.03)
                self.assertEqual(loaded(*q), plain(*q))
                want = closed_form(q, points)
                self.assertLessEqual(abs(plain(*q) - want), 1e-13 * abs(want))


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] in SCENARIOS:
        SCENARIOS[sys.argv[1]]()
    else:
        unittest.main()
