"""Ctrl-C during a long array evaluation: SIGINT one second into an evaluation of about five
seconds raises KeyboardInterrupt within 0.3 s, on one thread and on all cores, and the same call
then gives the full result, equal bit for bit to the points evaluated apart."""

import array
import os
import signal
import threading
import time
import unittest

from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

POINTS = 400_000
TARGET_SECONDS = 5.0


def sphere(positions):
    q = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
    return potential.sphere(*q, material_obj.amorphous(2e-6, 1e-8), 30.0, pos=[(3.0 * i, 0.5, -1.0) for i in range(positions)])


def grid(n):
    return [array.array("d", [1e-4 * ((i * (k + 2)) % 3001) for i in range(n)]) for k in range(3)]


class InterruptTest(unittest.TestCase):
    def long_evaluation(self, threads):
        """A sphere whose evaluation over the grid takes about TARGET_SECONDS: the time of a
        sample sets the number of positions, which the time of a point grows with."""
        sample_positions, sample = 50, grid(POINTS // 10)
        f = sphere(sample_positions)
        f.threads = threads
        f(*sample)
        start = time.monotonic()
        f(*sample)
        seconds = (time.monotonic() - start) * 10
        f = sphere(max(sample_positions, int(sample_positions * TARGET_SECONDS / seconds)))
        f.threads = threads
        return f

    def check_interrupt(self, threads):
        f, coordinates = self.long_evaluation(threads), grid(POINTS)
        sent = []

        def interrupt():
            sent.append(time.monotonic())
            os.kill(os.getpid(), signal.SIGINT)

        timer = threading.Timer(1.0, interrupt)
        start = time.monotonic()
        timer.start()
        with self.assertRaises(KeyboardInterrupt):
            f(*coordinates)
        caught = time.monotonic()
        timer.join()
        self.assertEqual(len(sent), 1)
        self.assertLess(caught - sent[0], 0.3)
        self.assertGreater(caught - start, 1.0)

        full = f(*coordinates)
        self.assertEqual(len(full), POINTS)
        picked = range(0, POINTS, 997)
        apart = f(*[array.array("d", [c[i] for i in picked]) for c in coordinates])
        self.assertEqual(bytes(memoryview(apart)), b"".join(bytes(memoryview(full)[i : i + 1]) for i in picked))

    def test_one_thread(self):
        self.check_interrupt(1)

    def test_all_cores(self):
        self.check_interrupt(0)


if __name__ == "__main__":
    unittest.main()
