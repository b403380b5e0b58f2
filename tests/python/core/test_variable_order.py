"""A functor's `.variables` is the order of the coordinates of a call, also for the functors that
visit a variable of their own first: a convolution at the point x and a derivative with respect
to x, both functors of T and x."""

import math
import unittest

import _ulvane_probe as probe
from ulvane.core.array import double_array_obj


def box_with_gaussian(T, x):
    """T on [-1, 1] convolved with exp(-s^2)."""
    return T * math.sqrt(math.pi) / 2.0 * (math.erf(x + 1.0) - math.erf(x - 1.0))


def derivative_of_T_x_squared(T, x):
    return 2.0 * T * x


CASES = (("convolution", box_with_gaussian, 1e-12), ("derivative", derivative_of_T_x_squared, 1e-6))

# T and x apart, so that swapping them changes every value.
POINTS = [(0.5 + 0.25 * (k % 7), -1.5 + 0.1 * k) for k in range(30)]


class VariableOrderTest(unittest.TestCase):
    def setUp(self):
        self.functors = dict(zip(("convolution", "derivative"), probe.two_variable_functors()))

    def test_the_reported_order_is_the_order_read(self):
        for name, closed_form, tolerance in CASES:
            with self.subTest(name):
                f = self.functors[name]
                self.assertEqual(f.variables, ("T", "x"))
                columns = {"T": [T for T, _ in POINTS], "x": [x for _, x in POINTS]}
                values = f(*(double_array_obj(columns[v]) for v in f.variables))
                for k, (T, x) in enumerate(POINTS):
                    at_point = f(*({"T": T, "x": x}[v] for v in f.variables))
                    self.assertEqual(values[k], at_point)
                    self.assertAlmostEqual(at_point, closed_form(T, x), delta=tolerance)


if __name__ == "__main__":
    unittest.main()
