"""A box and a sphere of silicon-like SLD, their scattering potentials evaluated over a
1000 x 1000 grid of (qx, qy) at qz = 0: the values at a few q, and the time per point of a warm
evaluation on one thread and on all cores."""

import array
import os
import time

from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

N = 1000
Q_MAX = 0.5  # 1/A


def grid():
    """qx, qy, qz of every grid point, qx running fastest."""
    step = 2 * Q_MAX / (N - 1)
    axis = [-Q_MAX + i * step for i in range(N)]
    qx = array.array("d", axis * N)
    qy = array.array("d", (v for v in axis for _ in range(N)))
    qz = array.array("d", bytes(8 * N * N))
    return qx, qy, qz


def timed(f, coordinates, threads):
    """Seconds of an evaluation over the grid on that many threads (0: all cores), after one that
    starts the thread pool and makes the copies its workers evaluate."""
    f.threads = threads
    f(*coordinates)
    start = time.perf_counter()
    f(*coordinates)
    return time.perf_counter() - start


def main():
    qx, qy, qz = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
    silicon = material_obj.amorphous(2.07e-6, 2.4e-8, name="Si")
    particles = {
        "box 10 x 20 x 30 A": potential.box(qx, qy, qz, silicon, 10, 20, 30),
        "sphere R = 25 A": potential.sphere(qx, qy, qz, silicon, 25, pos=[(0, 0, 0), (100, 0, 0)]),
    }
    coordinates = grid()
    points = N * N
    for label, f in particles.items():
        print(f"{label}: {f.name}, variables {f.variables}")
        for q in [(0.0, 0.0, 0.0), (0.1, 0.0, 0.0), (0.05, 0.05, 0.0), (0.3, -0.2, 0.1)]:
            print(f"  V{q} = {f(*q):.6e}")
        one = timed(f, coordinates, 1)
        every = timed(f, coordinates, 0)
        print(f"  {points} points on 1 thread in {one:.3f} s: {one / points * 1e9:.1f} ns per point")
        print(f"  {points} points on all {os.cpu_count()} cores in {every:.3f} s: {every / points * 1e9:.1f} ns per point,"
              f" {one / every:.1f} times faster")


if __name__ == "__main__":
    main()
