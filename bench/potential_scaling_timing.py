"""Times the box potential (10 x 20 x 30 A) from Python at 10^6 and 10^7 random q in [-0.6, 0.6]^3,
given as buffers of doubles, at the origin and at (50, -30, 20), on one thread and on every core
this process may run on (best of five calls after a warm-up call, each into a fresh output), and
prints the table of ns per point and speedups with the load average before and after. Run by hand
with the built package on PYTHONPATH (build/python), pinned as it is to be measured, e.g.
`taskset -c 0-7 python3.13 bench/potential_scaling_timing.py`; it is no test."""

import array
import math
import os
import random
import time

from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

SIZES = (1_000_000, 10_000_000)
SLD = (2.07e-6, 2.4e-8)
PLACES = {"the origin": (0, 0, 0), "(50, -30, 20)": (50, -30, 20)}


def wave_vectors(points):
    rng = random.Random(25)
    return [array.array("d", (rng.uniform(-0.6, 0.6) for _ in range(points))) for _ in range(3)]


def ns_per_point(f, q, threads, runs=5):
    f.threads = threads
    f(*q)
    best = math.inf
    for _ in range(runs):
        start = time.perf_counter()
        f(*q)
        best = min(best, time.perf_counter() - start)
    return best / len(q[0]) * 1e9


def main():
    cores = len(os.sched_getaffinity(0))
    qx, qy, qz = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
    material = material_obj.amorphous(*SLD, name="Si")
    print(f"load average before: {os.getloadavg()[0]:.1f}")
    print(f"| points | 1 thread | all {cores} cores | speedup |")
    print("|---|---|---|---|")
    for points in SIZES:
        q = wave_vectors(points)
        for where, r in PLACES.items():
            f = potential.box(qx, qy, qz, material, 10, 20, 30, pos=[r])
            one, all_cores = ns_per_point(f, q, 1), ns_per_point(f, q, cores)
            print(f"| 10^{round(math.log10(points))}, box at {where} | {one:.2f} ns/pt | {all_cores:.2f} "
                  f"| {one / all_cores:.2f} |")
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
