"""Runs the C++ examples and checks what they print against values worked out here: the closed form
of a single film's reflectivity, and the values the fit's data were made with."""

import cmath
import os
import re
import subprocess
import tempfile
import unittest

EXAMPLES = os.environ["ULVANE_EXAMPLES_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))


def run(name, *args):
    return subprocess.run([os.path.join(EXAMPLES, name), *args], check=True, capture_output=True, text=True).stdout


def film_reflectivity(q, sigma_surface, sigma_substrate):
    """|r|^2 of vacuum | 100 A Ni | Si: the two Fresnel coefficients, each damped by its Nevot-Croce
    factor, combined with the film's phase (the Airy sum)."""
    slds = [0.0, 9.41e-6 - 1.1e-9j, 2.07e-6]
    k = [cmath.sqrt((q / 2) ** 2 - 4 * cmath.pi * rho) for rho in slds]

    def fresnel(a, b, sigma):
        return (k[a] - k[b]) / (k[a] + k[b]) * cmath.exp(-2 * k[a] * k[b] * sigma**2)

    r01, r12 = fresnel(0, 1, sigma_surface), fresnel(1, 2, sigma_substrate)
    phase = cmath.exp(2j * k[1] * 100.0)
    return abs((r01 + r12 * phase) / (1 + r01 * r12 * phase)) ** 2


def rows(text):
    return [line.split() for line in text.splitlines() if line and not line.startswith("#")]


class film_examples(unittest.TestCase):
    def test_the_film_reflectivity_is_the_closed_form_sharp_and_rough(self):
        lines = rows(run("film_reflectivity"))
        self.assertEqual(len(lines), 60)
        self.assertEqual((float(lines[0][0]), float(lines[-1][0])), (0.005, 0.3))
        for q, sharp, rough in ((float(v) for v in line) for line in lines):
            # Printed to 13 digits; the recursion and the closed form agree far closer.
            self.assertAlmostEqual(sharp / film_reflectivity(q, 0.0, 0.0), 1.0, delta=1e-10, msg=q)
            self.assertAlmostEqual(rough / film_reflectivity(q, 5.0, 3.0), 1.0, delta=1e-10, msg=q)

    def test_the_loaded_model_evaluates_as_the_saved_one(self):
        with tempfile.TemporaryDirectory() as directory:
            output = run("archive_model", os.path.join(directory, "film.archive"))
        lines = output.splitlines()
        self.assertEqual(lines[-1], "loaded model identical")
        for q, saved, loaded in ((float(v) for v in line.split()) for line in lines[:-1]):
            self.assertEqual(saved, loaded, q)
            self.assertAlmostEqual(saved / film_reflectivity(q, 5.0, 3.0), 1.0, delta=1e-10, msg=q)

    def test_the_fit_recovers_the_values_the_data_were_made_with(self):
        output = run("fit_film", os.path.join(HERE, "film_data.txt"))
        known = {"Ni thickness": 100.0, "Ni roughness": 5.0, "scale": 0.95, "background": 2e-6}
        fitted = dict((m[0], (float(m[1]), float(m[2]))) for m in re.findall(r"^(.+) = (\S+) \+- (\S+)$", output, re.M))
        self.assertEqual(set(fitted), set(known), output)
        for name, (value, error) in fitted.items():
            self.assertGreater(error, 0.0, name)
            self.assertLess(abs(value - known[name]), 3 * error, f"{name}: {value} +- {error}")
        # chi^2 of 100 points and 4 parameters: 96 degrees of freedom, standard deviation sqrt(192).
        chi2 = float(re.search(r"^chi2 = (\S+) for 100 points, 4 parameters$", output, re.M)[1])
        self.assertLess(abs(chi2 - 96), 3 * 192**0.5, output)


if __name__ == "__main__":
    unittest.main()
