"""Times one-thread evaluations from a Python thread pool, as Dask's threaded scheduler or a
`concurrent.futures.ThreadPoolExecutor` runs them with one inner thread per task: 16 evaluations of
a sphere potential of 10 positions (threads = 1) at 3 * 10^5 q-points, each task with a potential
of its own on shared wave-vector variables, through executors of 1, 2, 4 and 8 threads, against
the same 16 one after another on the main thread (best of 5 x 2 rounds of the loop, and of 5 x 3
maps of each pool, the first map of each pool untimed). Beside them, what the machine itself
allows: the 16 in a pool of 8 forked processes, which share nothing. Prints the speedup over one
after another, which is at most the thread count (or the cores), for each package given
(NAME=DIR), each in a process of its own, taking turns (package_rounds.py). Run by hand on an
idle machine, e.g. `python3.13 bench/thread_pool_timing.py before=/tmp/old/python
after=build/python`; it is no test."""

import json
import os

from package_rounds import best_of_rounds, packages_from_arguments

WORKERS = (1, 2, 4, 8)
ROUNDS = 5

ROUND = """
import array, json, multiprocessing, random, sys, time
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor
from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

q = [variable_obj(name) for name in ("qx", "qy", "qz")]
material = material_obj.amorphous(2.07e-6, -2.4e-8)
tasks = [potential.sphere(*q, material, 12, pos=[(7.0 * i, 2.0 * k, 0) for i in range(10)]) for k in range(16)]
rng = random.Random(11)
coordinates = [array.array("d", (rng.uniform(-0.5, 0.5) for _ in range(300_000))) for _ in range(3)]
for f in tasks:
    f.threads = 1
    f(*coordinates)


# The result is let go at once, as a task that reduces it would: 16 results held at a time would
# time the first touch of fresh memory rather than the evaluations.
def run(f):
    f(*coordinates)


times = {}
for _ in range(2):
    start = time.perf_counter()
    for f in tasks:
        run(f)
    times["serial"] = min(times.get("serial", 1e9), time.perf_counter() - start)


def run_task(index):
    run(tasks[index])


# What the machine itself allows: the same tasks in as many forked processes as the largest pool
# has threads, which share neither the interpreter lock nor anything else. Forked before any
# thread starts.
counts = json.loads(sys.argv[1])
with ProcessPoolExecutor(max(counts), mp_context=multiprocessing.get_context("fork")) as pool:
    list(pool.map(run_task, range(len(tasks))))
    for _ in range(3):
        start = time.perf_counter()
        list(pool.map(run_task, range(len(tasks))))
        times["processes"] = min(times.get("processes", 1e9), time.perf_counter() - start)
# A long-lived pool, as a scheduler keeps: its threads are started, and their memory touched, by a
# first round that is not timed.
for workers in counts:
    with ThreadPoolExecutor(workers) as pool:
        list(pool.map(run, tasks))
        for _ in range(3):
            start = time.perf_counter()
            list(pool.map(run, tasks))
            times[str(workers)] = min(times.get(str(workers), 1e9), time.perf_counter() - start)
print(json.dumps(times))
"""


def main():
    packages = packages_from_arguments(__doc__)
    print(f"cores: {len(os.sched_getaffinity(0))}, load average before: {os.getloadavg()[0]:.1f}")
    best = best_of_rounds(ROUND, [json.dumps(WORKERS)], packages, ROUNDS)
    columns = [f"{w} threads" for w in WORKERS] + [f"{max(WORKERS)} processes"]
    print("| package | one after another | " + " | ".join(columns) + " |")
    print("|---" * (len(columns) + 2) + "|")
    for name, times in best.items():
        speedups = " | ".join(f"{times['serial'] / times[key]:.2f}x" for key in [*map(str, WORKERS), "processes"])
        print(f"| {name} | {times['serial']:.2f} s | {speedups} |")
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
