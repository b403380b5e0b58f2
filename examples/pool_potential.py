"""A potential evaluated across processes: a cluster of 64 spheres over a 1000 x 1000 grid of
(qx, qy) at qz = 0.1, split in two halves that a process pool of the spawn start method
evaluates, each worker on one thread; the pool carries the potential, the coordinates and the
results by pickling them. Prints the time of one process and of the pool, and whether the two
results agree bit for bit (exit status 1 when they do not)."""

import array
import sys
import time
from concurrent.futures import ProcessPoolExecutor
from multiprocessing import get_context

from ulvane.core.entities import parameter_obj, variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

N = 1000
Q_MAX = 0.5  # 1/A
WORKERS = 2


def grid():
    """qx, qy, qz of every grid point, qx running fastest."""
    step = 2 * Q_MAX / (N - 1)
    axis = [-Q_MAX + i * step for i in range(N)]
    return (array.array("d", axis * N), array.array("d", (v for v in axis for _ in range(N))),
            array.array("d", [0.1] * (N * N)))


def cluster():
    """Spheres of radius 25 A on an 8 x 8 square of spacing 60 A, its spacing a parameter."""
    q = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
    silicon = material_obj.amorphous(2.07e-6, -2.4e-8, "Si")
    spacing = parameter_obj(60.0, "spacing")
    f = potential.sphere(*q, silicon, parameter_obj(25.0, "radius"),
                         pos=[(i * spacing.value, j * spacing.value, 0.0) for i in range(8) for j in range(8)])
    f.threads = 1
    return f


def evaluate(f, coordinates):
    """What a worker runs: the potential over its share of the points, as bytes."""
    return bytes(memoryview(f(*coordinates)))


def main():
    f, coordinates = cluster(), grid()
    start = time.perf_counter()
    alone = evaluate(f, coordinates)
    one_process = time.perf_counter() - start

    half = N * N // WORKERS
    shares = [[c[i * half:(i + 1) * half] for c in coordinates] for i in range(WORKERS)]
    with ProcessPoolExecutor(WORKERS, mp_context=get_context("spawn")) as pool:
        pool.submit(int).result()  # the workers started, so that the time is the evaluation's
        start = time.perf_counter()
        pooled = b"".join(pool.map(evaluate, [f] * WORKERS, shares))
        in_pool = time.perf_counter() - start

    same = pooled == alone
    print(f"{N * N} points: one process {one_process:.3f} s, {WORKERS} spawned workers {in_pool:.3f} s")
    print("the pool's result equals one process's bit for bit" if same else "the pool's result differs")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
