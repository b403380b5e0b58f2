"""The scattering potentials of a box and of a pair of spheres 100 A apart, of one silicon-like
SLD, evaluated over a 1000 x 1000 grid of (qx, qy) at qz = 0: the values at a few q, and the
time per point on one thread and on all cores, of the first evaluation and of the steady ones
after it."""

import array
import os
import time

from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

N = 1000
POINTS = N * N
Q_MAX = 0.5  # 1/A
CALLS = 10  # evaluations over the grid on each thread count: the first, then the steady ones


def grid():
    """qx, qy, qz of every grid point, qx running fastest."""
    step = 2 * Q_MAX / (N - 1)
    axis = [-Q_MAX + i * step for i in range(N)]
    qx = array.array("d", axis * N)
    qy = array.array("d", (v for v in axis for _ in range(N)))
    qz = array.array("d", bytes(8 * N * N))
    return qx, qy, qz


def timed(f, coordinates, threads):
    """Seconds of the first of CALLS evaluations over the grid on that many threads (0: all cores)
    and of the fastest of the others. The first starts the thread pool and makes the copies its
    workers evaluate, and the first ones fault in the pages of their fresh 16 MB output, which the
    allocator then keeps for the calls after them."""
    f.threads = threads
    seconds = []
    for _ in range(CALLS):
        start = time.perf_counter()
        f(*coordinates)
        seconds.append(time.perf_counter() - start)
    return seconds[0], min(seconds[1:])


def report(where, seconds):
    """One line: the first call's time and the steady time, per point of the grid."""
    first, steady = (t / POINTS * 1e9 for t in seconds)
    print(f"  {POINTS} points {where}: first call {first:.1f} ns per point,"
          f" steady {steady:.1f} ns per point (best of {CALLS - 1})")


def main():
    qx, qy, qz = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
    silicon = material_obj.amorphous(2.07e-6, -2.4e-8, name="Si")  # Im < 0 absorbs
    particles = {
        "box 10 x 20 x 30 A": potential.box(qx, qy, qz, silicon, 10, 20, 30),
        "spheres R = 25 A at x = 0, 100 A": potential.sphere(qx, qy, qz, silicon, 25,
                                                             pos=[(0, 0, 0), (100, 0, 0)]),
    }
    coordinates = grid()
    for label, f in particles.items():
        print(f"{label}: {f.name}, variables {f.variables}")
        for q in [(0.0, 0.0, 0.0), (0.1, 0.0, 0.0), (0.05, 0.05, 0.0), (0.3, -0.2, 0.1)]:
            print(f"  V{q} = {f(*q):.6e}")
        one = timed(f, coordinates, 1)
        every = timed(f, coordinates, 0)
        report("on 1 thread", one)
        report(f"on all {len(os.sched_getaffinity(0))} cores", every)
        print(f"  steady, all cores are {one[1] / every[1]:.1f} times faster than 1 thread")


if __name__ == "__main__":
    main()
