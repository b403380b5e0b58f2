"""Times a potential's array call from Python's main thread as a fit driven from Python makes it:
the box (10 x 20 x 30 A) at the origin, at 500, 1,024, 2,000, 5,000 and 20,000 q-points given as
buffers of doubles, 200 calls in a row, on one thread and on all cores; the best of 7 such rounds,
in microseconds per call. Each package given is measured in a process of its own, the packages
taking turns round by round (package_rounds.py). Prints one table with a
column per package and thread count, and the load average before and after. Run by hand, pinned
as it is to be measured, e.g.
`taskset -c 0-3 python3.13 bench/functor_call_timing.py before=/tmp/old/python after=build/python`;
it is no test."""

import json
import os

from package_rounds import best_of_rounds, packages_from_arguments

SIZES = (500, 1024, 2000, 5000, 20_000)
CALLS = 200
ROUNDS = 7

# One round in a child process: the best time per call of CALLS calls for each size and thread count.
ROUND = """
import array, json, random, sys, time
from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

q = [variable_obj(name) for name in ("qx", "qy", "qz")]
f = potential.box(*q, material_obj.amorphous(2.07e-6, -2.4e-8), 10, 20, 30)
rng = random.Random(7)
times = {}
for threads in (1, 0):
    f.threads = threads
    for points in json.loads(sys.argv[1]):
        coordinates = [array.array("d", (rng.uniform(-0.6, 0.6) for _ in range(points))) for _ in range(3)]
        for _ in range(20):
            f(*coordinates)
        start = time.perf_counter()
        for _ in range(int(sys.argv[2])):
            f(*coordinates)
        times[f"{points} {threads}"] = (time.perf_counter() - start) / int(sys.argv[2]) * 1e6
print(json.dumps(times))
"""


def main():
    packages = packages_from_arguments(__doc__)
    cores = len(os.sched_getaffinity(0))
    print(f"load average before: {os.getloadavg()[0]:.1f}")
    best = best_of_rounds(ROUND, [json.dumps(SIZES), str(CALLS)], packages, ROUNDS)
    columns = [(name, threads) for threads in (1, 0) for name in packages]
    print("| points | " + " | ".join(f"{name}, {'1 thread' if t == 1 else f'all {cores} cores'}"
                                       for name, t in columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for points in SIZES:
        print(f"| {points:,} | " + " | ".join(f"{best[name][f'{points} {t}']:.1f}" for name, t in columns) + " |")
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
