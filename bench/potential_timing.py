"""Times the box, sphere and cylinder potentials from Python over 10^6 random q in [-0.6, 0.6]^3,
on one thread, two threads and all cores (best of five calls after a warm-up call), and numpy's vectorised
box formula on one thread when numpy is importable. Run by hand with the built package on
PYTHONPATH (build/python); it is no test."""

import array
import math
import random
import time

from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

POINTS = 1_000_000
SLD = (2.07e-6, 2.4e-8)


def wave_vectors():
    rng = random.Random(25)
    return [array.array("d", (rng.uniform(-0.6, 0.6) for _ in range(POINTS))) for _ in range(3)]


def best_of(call, runs=5):
    call()
    best = math.inf
    for _ in range(runs):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best / POINTS * 1e9


def numpy_box(q):
    import numpy as np

    qx, qy, qz = (np.frombuffer(c, dtype=np.float64) for c in q)

    def sinc(t):
        return np.where(np.abs(t) <= 2.0**-52, 1.0, np.sin(t) / np.where(t == 0, 1.0, t))

    def call():
        f = 10 * 20 * 30 * sinc(qx * 5) * sinc(qy * 10) * sinc(qz * 15)
        return 16 * math.pi * complex(*SLD) * f

    return best_of(call)


def main():
    qx, qy, qz = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
    material = material_obj.amorphous(*SLD, name="Si")
    shapes = {
        "box 10 x 20 x 30": potential.box(qx, qy, qz, material, 10, 20, 30),
        "sphere R = 10": potential.sphere(qx, qy, qz, material, 10),
        "cylinder R = 10, H = 30": potential.cylinder(qx, qy, qz, material, 10, 30),
    }
    q = wave_vectors()
    for label, f in shapes.items():
        times = {}
        for threads in (1, 2, 0):
            f.threads = threads
            times[threads] = best_of(lambda: f(*q))
        print(f"{label}: {times[1]:.1f} ns per point on 1 thread, {times[2]:.1f} on 2, {times[0]:.1f} on all cores")
    try:
        print(f"numpy box formula: {numpy_box(q):.1f} ns per point on 1 thread")
    except ImportError:
        print("numpy box formula: numpy is not importable")


if __name__ == "__main__":
    main()
