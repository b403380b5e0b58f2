"""Python code that runs while a potential evaluates: a signal handler on the evaluating thread and
other Python threads. A handler's call, pickle, deep copy or change of the potential under way is
refused with RuntimeError, and so is its write of a value the evaluation reads, while other
potentials give their values; the outer call gives its values bit for bit, or the handler's
exception. Another thread runs while a one-thread evaluation does, waits for a write until the
evaluations under way end, and gets its turn after the evaluation under way. Each scenario with a
signal runs in a child process with a time limit, so that a hang fails the test."""

import array
import copy
import json
import os
import pickle
import random
import signal
import subprocess
import sys
import textwrap
import threading
import time
import unittest
import warnings

from ulvane.core.entities import parameter_obj, variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

CHILD = textwrap.dedent("""
    import array, copy, json, pickle, random, signal, sys
    from ulvane.core.entities import parameter_obj, variable_obj
    from ulvane.scattering import potential
    from ulvane.scattering.material import material_obj

    threads, mode = int(sys.argv[1]), sys.argv[2]
    q = [variable_obj(name) for name in ("qx", "qy", "qz")]
    material = material_obj.amorphous(2e-6, -1e-8)
    width = parameter_obj(20.0, "width")
    f = potential.pyramid(*q, material, width, 8, 16, 6, [0, 0, 0], [0, 0, 12],
                          pos=[(0, 0, 0), (30, 0, 0), (0, 40, 0)])
    other = potential.sphere(*q, material, 10, pos=[(0, 0, 0), (5, 5, 5)])
    f.threads = other.threads = threads
    rng = random.Random(3)

    def grid(n):
        return [array.array("d", (rng.uniform(-0.5, 0.5) for _ in range(n))) for _ in range(3)]

    small = grid(2000)
    want_small, want_other = bytes(memoryview(f(*small))), bytes(memoryview(other(*small)))
    want_point = f(0.1, 0.2, 0.05)

    def set_width():
        width.value = 20.0

    # Each returns True for the right values; a refusal raises RuntimeError.
    actions = {
        "array": lambda: bytes(memoryview(f(*small))) == want_small,
        "point": lambda: f(0.1, 0.2, 0.05) == want_point,
        "pickle": lambda: bytes(memoryview(pickle.loads(pickle.dumps(f))(*small))) == want_small,
        "deepcopy": lambda: bytes(memoryview(copy.deepcopy(f)(*small))) == want_small,
        "threads": lambda: setattr(f, "threads", threads) or True,
        "write": lambda: set_width() or True,
        "other": lambda: bytes(memoryview(other(*small))) == want_other,
    }
    # Whether f's evaluation is under way: a change of its thread count is refused then.
    def under_way():
        try:
            f.threads = threads
            return False
        except RuntimeError:
            return True

    report = {}
    busy = False
    points = 200_000
    for name, action in actions.items():
        def handler(*_):
            global busy
            if busy:  # a handler slower than the timer would nest without end
                return
            busy = True
            try:
                calls["during"] += under_way()
                calls["right" if action() else "wrong"] += 1
            except RuntimeError as error:
                calls["refused"] += 1
                calls["messages"].append(str(error))
                if mode == "raise":
                    raise
            finally:
                busy = False

        # Grows until a handler ran during the outer call.
        while True:
            coordinates = grid(points)
            want = bytes(memoryview(f(*coordinates)))
            calls = {"during": 0, "right": 0, "wrong": 0, "refused": 0, "messages": []}
            signal.signal(signal.SIGALRM, handler)
            signal.setitimer(signal.ITIMER_REAL, 0.005, 0.005)
            try:
                got = bytes(memoryview(f(*coordinates)))
                outcome = "same" if got == want else "differs"
            except RuntimeError as error:
                outcome = "raised: " + str(error)
            finally:
                signal.setitimer(signal.ITIMER_REAL, 0)
                signal.signal(signal.SIGALRM, signal.SIG_DFL)
            if calls["during"] or points > 10**7:
                break
            points *= 2
        report[name] = dict(calls, outcome=outcome)
    print(json.dumps(report))
""")

REFUSALS = {
    "call": "cplx_functor_obj: this functor is being evaluated, copied or pickled by this very thread",
    "write": "a value that an array evaluation reads cannot be written by code that runs during the evaluation",
}


class HandlerDuringEvaluationTest(unittest.TestCase):
    def run_child(self, threads, mode):
        done = subprocess.run([sys.executable, "-c", CHILD, str(threads), mode], capture_output=True, text=True,
                              timeout=600)
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])
        return json.loads(done.stdout)

    def test_a_handler_that_catches_the_refusal_leaves_the_outer_call_whole(self):
        for threads in (1, 2, 0):
            report = self.run_child(threads, "catch")
            for action, calls in report.items():
                with self.subTest(threads=threads, action=action):
                    self.assertGreater(calls["during"], 0)
                    self.assertEqual(calls["outcome"], "same")
                    self.assertEqual(calls["wrong"], 0)
                    if action == "other":
                        self.assertEqual(calls["refused"], 0)
                        self.assertGreater(calls["right"], 0)
                    else:
                        self.assertGreater(calls["refused"], 0)
                        expected = REFUSALS["write" if action == "write" else "call"]
                        for message in calls["messages"]:
                            self.assertTrue(message.startswith(expected), message)

    def test_a_refusal_that_leaves_the_handler_ends_the_outer_call(self):
        for threads in (1, 0):
            report = self.run_child(threads, "raise")
            for action, calls in report.items():
                with self.subTest(threads=threads, action=action):
                    self.assertGreater(calls["during"], 0)
                    if action == "other":
                        self.assertEqual(calls["outcome"], "same")
                    else:
                        expected = REFUSALS["write" if action == "write" else "call"]
                        self.assertTrue(calls["outcome"].startswith("raised: " + expected), calls["outcome"])


def grid(n, seed=5):
    rng = random.Random(seed)
    return [array.array("d", (rng.uniform(-0.5, 0.5) for _ in range(n))) for _ in range(3)]


def sphere(q, radius, positions=10):
    return potential.sphere(*q, material_obj.amorphous(2.07e-6, -2.4e-8), radius,
                            pos=[(7.0 * i, 1.0, -2.0) for i in range(positions)])


def values(f, coordinates):
    return bytes(memoryview(f(*coordinates)))


# The steps a counting thread makes during each of a few calls of few points: of a sphere of
# 40,000 positions, each point some 0.5 ms of work, and of a box, each point some 10 ns. With the
# switch interval this long the counter moves during a call only if the call released the lock.
FEW_POINTS = textwrap.dedent("""
    import array, json, random, sys, threading, time
    from ulvane.core.entities import variable_obj
    from ulvane.scattering import potential
    from ulvane.scattering.material import material_obj

    q = [variable_obj(name) for name in ("qx", "qy", "qz")]
    material = material_obj.amorphous(2.07e-6, -2.4e-8)
    kinds = {"dear": lambda: potential.sphere(*q, material, 12, pos=[(0.5 * i, 1.0, -2.0) for i in range(40_000)]),
             "cheap": lambda: potential.box(*q, material, 10, 20, 30)}
    rng = random.Random(6)
    counter, stop = [0], threading.Event()

    def count():
        while not stop.is_set():
            counter[0] += 1
            time.sleep(0.0001)

    def steps(kind, threads, points, calls):
        f = kinds[kind]()
        f.threads = threads
        coordinates = [array.array("d", (rng.uniform(-0.5, 0.5) for _ in range(points))) for _ in range(3)]
        moved = []
        for _ in range(calls):
            before = counter[0]
            f(*coordinates)
            moved.append(counter[0] - before)
        return moved

    sys.setswitchinterval(1000)
    counting = threading.Thread(target=count)
    counting.start()
    try:
        report = {f"{kind} on {threads} threads, {points} points": steps(kind, threads, points, calls)
                  for kind, points, calls in (("cheap", 64, 20), ("dear", 16, 5)) for threads in (1, 2)}
    finally:
        stop.set()
        counting.join()
    print(json.dumps(report))
""")


class OtherThreadsTest(unittest.TestCase):
    def setUp(self):
        self.q = tuple(variable_obj(name) for name in ("qx", "qy", "qz"))

    def test_another_thread_runs_while_a_one_thread_evaluation_does(self):
        # With a switch interval this long a thread never hands over the GIL while it holds it:
        # the counter moves during a call only if the call released it. From the main thread and
        # from another one.
        f = sphere(self.q, 12)
        f.threads = 1
        coordinates = grid(100_000)
        f(*coordinates)
        counter, stop, moved = [0], threading.Event(), {}

        def count():
            while not stop.is_set():
                counter[0] += 1
                time.sleep(0.0005)

        def evaluate(caller):
            for _ in range(50):
                before = counter[0]
                f(*coordinates)
                moved[caller] = counter[0] - before
                if moved[caller]:
                    return

        interval = sys.getswitchinterval()
        sys.setswitchinterval(1000)
        counting = threading.Thread(target=count)
        counting.start()
        try:
            evaluate("main thread")
            other = threading.Thread(target=evaluate, args=("another thread",))
            other.start()
            other.join()
        finally:
            stop.set()
            sys.setswitchinterval(interval)
            counting.join()
        for caller, count in moved.items():
            with self.subTest(caller):
                self.assertGreater(count, 0)

    def test_calls_of_few_dear_points_let_another_thread_run_from_the_second_on(self):
        # The same counting thread, in a child with a time limit. A first call of a few points
        # learns the time of a point, on one thread as on two, so that every later call whose
        # work repays it releases the lock; calls of cheap points never do.
        done = subprocess.run([sys.executable, "-c", FEW_POINTS], capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])
        report = json.loads(done.stdout)
        for row, moved in report.items():
            with self.subTest(row):
                if row.startswith("dear"):
                    self.assertGreater(min(moved[1:]), 0, moved)
                else:
                    self.assertEqual(sum(moved), 0, moved)

    def test_writes_from_another_thread_fall_between_evaluations(self):
        # Two threads evaluate potentials on shared variables and a shared radius while a third
        # writes the radius: each result is that of one radius, as in calls one after another.
        radius = parameter_obj(10.0, "radius")
        functors = [sphere(self.q, radius), sphere(self.q, radius, positions=3)]
        coordinates = grid(60_000)
        for threads in (1, 0):
            want = {}
            for f in functors:
                f.threads = threads
                for r in (10.0, 12.0):
                    radius.value = r
                    want[id(f), values(f, coordinates)] = r
            results = [[] for _ in functors]
            stop = threading.Event()

            def evaluate(f, out):
                for _ in range(12):
                    out.append(values(f, coordinates))

            def write():
                while not stop.is_set():
                    for r in (10.0, 12.0):
                        radius.value = r

            callers = [threading.Thread(target=evaluate, args=(f, out)) for f, out in zip(functors, results)]
            writer = threading.Thread(target=write)
            writer.start()
            for caller in callers:
                caller.start()
            for caller in callers:
                caller.join()
            stop.set()
            writer.join()
            for f, out in zip(functors, results):
                with self.subTest(threads=threads):
                    self.assertEqual(len(out), 12)
                    self.assertTrue(all((id(f), v) in want for v in out), "a result mixes two radii")

    def test_a_caller_waits_for_the_evaluation_under_way_at_most(self):
        # One thread evaluates again and again; each use of the same potential from the main
        # thread finishes within two of its evaluations, counted, whatever their speed.
        f = sphere(self.q, 12, positions=50)
        coordinates = grid(200_000)
        f(*coordinates)
        done, stop = [0], threading.Event()

        def loop():
            while not stop.is_set():
                f(*coordinates)
                done[0] += 1

        uses = {"pickle": lambda: pickle.dumps(f), "deepcopy": lambda: copy.deepcopy(f),
                "point call": lambda: f(0.01, 0.02, 0.03), "threads": lambda: setattr(f, "threads", 0)}
        looping = threading.Thread(target=loop)
        looping.start()
        try:
            while done[0] < 2:
                time.sleep(0.001)
            waits = {name: [] for name in uses}
            for _ in range(5):
                for name, use in uses.items():
                    before = done[0]
                    use()
                    waits[name].append(done[0] - before)
        finally:
            stop.set()
            looping.join()
        for name, counted in waits.items():
            with self.subTest(name):
                self.assertLessEqual(max(counted), 2, counted)


# A child forked from a thread other than the main one runs its signal handlers during its own
# evaluations: the handler finds the evaluation under way.
FORKED = textwrap.dedent("""
    import array, os, random, signal, sys, threading, time, warnings
    from ulvane.core.entities import variable_obj
    from ulvane.scattering import potential
    from ulvane.scattering.material import material_obj

    q = [variable_obj(name) for name in ("qx", "qy", "qz")]
    rng = random.Random(2)

    def run():
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            child = os.fork()
        if child:
            _, status = os.waitpid(child, 0)
            os._exit(os.waitstatus_to_exitcode(status))
        seen = []
        positions = 10
        while not seen:
            f = potential.sphere(*q, material_obj.amorphous(2e-6, 1e-8), 20, pos=[(i, 0, 0) for i in range(positions)])
            coordinates = [array.array("d", (rng.uniform(-0.5, 0.5) for _ in range(100_000))) for _ in range(3)]

            def handler(*_):
                try:
                    f.threads = 0
                    seen.append("after")
                except RuntimeError:
                    seen.append("during")

            signal.signal(signal.SIGALRM, handler)
            signal.setitimer(signal.ITIMER_REAL, 0.005, 0.005)
            start = time.monotonic()
            f(*coordinates)
            signal.setitimer(signal.ITIMER_REAL, 0)
            # Too short a call to meet a signal check: again, with more positions.
            if time.monotonic() - start < 0.2:
                seen.clear()
                positions *= 4
        os._exit(0 if "during" in seen else 3)

    forking = threading.Thread(target=run)
    forking.start()
    forking.join()
""")


class ForkedChildTest(unittest.TestCase):
    def test_a_child_forked_from_another_thread_runs_its_handlers_during_an_evaluation(self):
        done = subprocess.run([sys.executable, "-c", FORKED], capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])


if __name__ == "__main__":
    unittest.main()
