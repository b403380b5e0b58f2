"""The README's Python example, run as written from the project root, against the closed forms of
its box and its pair of spheres worked out here."""

import ast
import cmath
import math
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

import ulvane

ROOT = pathlib.Path(__file__).resolve().parents[2]
README = (ROOT / "README.md").read_text(encoding="utf-8")
# The package tree this interpreter imports from: build/python of the tree under test.
PACKAGE_TREE = pathlib.Path(ulvane.__file__).resolve().parents[1]

# What the example builds.
SLD = complex(6.0e-6, -2.0e-8)
EDGE = 50.0
RADIUS, SW, SPHERE_Z = 20.0, 2.0, 60.0


def sinc(t):
    return 1.0 if t == 0 else math.sin(t) / t


def cube(q):
    """16 pi SLD times the cube's form factor; one position, at the origin."""
    return 16 * math.pi * SLD * math.prod(EDGE * sinc(k * EDGE / 2) for k in q)


def pair(q):
    """16 pi SLD times the damped sphere's form factor times the phases of its positions, (0, 0, 0)
    and (0, 0, 60)."""
    k = math.sqrt(sum(c * c for c in q))
    x = k * RADIUS
    sphere = 4 * math.pi * (math.sin(x) - x * math.cos(x)) / k**3 * math.exp(-k * k * SW * SW / 2)
    return 16 * math.pi * SLD * sphere * (1 + cmath.exp(-1j * q[2] * SPHERE_Z))


def python_blocks():
    return re.findall(r"^```python\n(.*?)^```$", README, re.M | re.S)


def command_line():
    """The README's indented command that runs a script with the package."""
    lines = re.findall(r"^    (PYTHONPATH=build/python .*)$", README, re.M)
    return lines[0] if len(lines) == 1 else None


class readme_example_test(unittest.TestCase):
    def check_printed(self, printed):
        lines = printed.splitlines()
        self.assertEqual(len(lines), 3, printed)
        self.assertEqual(ast.literal_eval(lines[0]), ("qx", "qy", "qz"))
        values = [complex(v) for v in lines[1].split()] + ast.literal_eval(lines[2])
        wanted = [cube((0, 0, 0)), cube((0.1, 0, 0)), pair((0, 0, 0.1)), pair((0.05, 0, 0.1))]
        self.assertEqual(len(values), len(wanted), printed)
        for value, want in zip(values, wanted):
            self.assertLessEqual(abs(value - want), 1e-13 * abs(want), (value, want))

    def run_script(self, argv, env):
        result = subprocess.run(argv, cwd=ROOT, env=env, capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def test_the_block_prints_the_closed_forms(self):
        blocks = python_blocks()
        self.assertEqual(len(blocks), 1, "the README has one ```python block")
        env = dict(os.environ, PYTHONPATH=str(PACKAGE_TREE))
        self.check_printed(self.run_script([sys.executable, "-c", blocks[0]], env))

    def test_the_readme_command_runs_the_block_in_the_default_tree(self):
        line = command_line()
        self.assertIsNotNone(line, "the README has one command that runs a script with the package")
        if PACKAGE_TREE != ROOT / "build" / "python":
            self.skipTest(f"the README's command is for build/, this package is in {PACKAGE_TREE}")
        self.assertTrue(line.endswith(" script.py"), line)
        with tempfile.TemporaryDirectory() as scratch:
            script = pathlib.Path(scratch) / "script.py"
            script.write_text(python_blocks()[0], encoding="utf-8")
            command = line[: -len("script.py")] + shlex.quote(str(script))
            env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
            self.check_printed(self.run_script(["bash", "-c", command], env))


if __name__ == "__main__":
    unittest.main()
