"""Functors called as careless or concurrent Python callers call them: coordinate lists changed by
their own items, settings changed and other functors evaluated from other threads while an
evaluation runs with the GIL released, evaluations in a forked child and at interpreter exit."""

import itertools
import math
import os
import signal
import subprocess
import sys
import textwrap
import threading
import unittest
import warnings

from ulvane.core.array import double_array_obj
from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.geometry import geometry_obj
from ulvane.scattering.material import material_obj

POINTS = 20000


def coordinates(n=POINTS):
    return [double_array_obj([math.sin(0.1 * i + k) * 0.3 for i in range(n)]) for k in range(3)]


class fixture:
    def __init__(self):
        self.q = (variable_obj("qx"), variable_obj("qy"), variable_obj("qz"))
        self.mat = material_obj.amorphous(2.07e-6, 3.0e-8)

    def sphere(self, positions=10):
        return potential.sphere(*self.q, self.mat, 10, pos=[(i, 0, 0) for i in range(positions)])


class changing_item:
    """A coordinate whose __float__ changes the list that holds it."""

    def __init__(self, value, owner, change):
        self.value, self.owner, self.change = value, owner, change

    def __float__(self):
        self.change(self.owner)
        return self.value


class CoordinateReadingTest(unittest.TestCase):
    def test_a_list_changed_by_its_items_is_read_as_it_was_given(self):
        t = fixture()
        f = potential.box(*t.q, t.mat, 10, 20, 30)
        values = [0.1, -0.2, 0.3, 0.05]
        want = [f(v, 0.0, 0.0) for v in values]
        changes = {"clear": list.clear, "pop": lambda xs: xs and xs.pop(), "del slice": lambda xs: xs.__delitem__(
            slice(1, None)), "append": lambda xs: xs.append(changing_item(9.0, xs, list.clear))}
        for name, change in changes.items():
            with self.subTest(name):
                xs = []
                xs.extend(changing_item(v, xs, change) for v in values)
                self.assertEqual(list(f(xs, [0.0] * len(values), [0.0] * len(values))), want)


class ConcurrentCallerTest(unittest.TestCase):
    def setUp(self):
        self.t = fixture()
        self.coords = coordinates()

    def serial(self, f):
        f.threads = 1
        values = list(f(*self.coords))
        f.threads = 0
        return values

    def test_thread_count_changes_wait_for_a_running_evaluation(self):
        f = self.t.sphere()
        want = self.serial(f)
        stop = threading.Event()

        def change():
            for count in itertools.cycle([0, 1, 2, 4, 8, 3]):
                if stop.is_set():
                    return
                f.threads = count

        changer = threading.Thread(target=change)
        changer.start()
        results = []
        try:
            for _ in range(30):
                results.append(list(f(*self.coords)))
        finally:
            stop.set()
            changer.join()
        for values in results:
            self.assertEqual(values, want)

    def test_functors_on_shared_variables_from_four_threads(self):
        box = potential.box(*self.t.q, self.t.mat, 10, 20, 30)
        sphere = potential.sphere(*self.t.q, self.t.mat, 12)
        # Mesh form factors are evaluated point by point through the variables' cells, which
        # the two meshes share: a chunk that wrote them with the GIL released would mix points.
        meshes = [potential.shape(*self.t.q, self.t.mat, geometry_obj.box(*widths))
                  for widths in ((10, 20, 30), (12, 12, 12))]
        want = {id(f): self.serial(f) for f in (box, sphere, *meshes)}
        functors = [box, meshes[0], sphere, meshes[1]]
        results = [[] for _ in functors]

        def run(f, out):
            for _ in range(50):
                out.append(list(f(*self.coords)))

        callers = [threading.Thread(target=run, args=(f, out)) for f, out in zip(functors, results)]
        for caller in callers:
            caller.start()
        for caller in callers:
            caller.join()
        for f, out in zip(functors, results):
            self.assertEqual(len(out), 50)
            for values in out:
                self.assertTrue(values == want[id(f)], "a concurrent result differs from the serial one")


class ProcessLifeTest(unittest.TestCase):
    def test_a_forked_child_evaluates_in_parallel(self):
        t = fixture()
        f = t.sphere()
        coords = coordinates()
        f.threads = 1
        want = list(f(*coords))
        f.threads = 4
        self.assertEqual(list(f(*coords)), want)
        with warnings.catch_warnings():
            # Forking a process with threads is what is being tried here.
            warnings.simplefilter("ignore", DeprecationWarning)
            child = os.fork()
        if child == 0:
            signal.alarm(30)  # a hang ends the child, and the test fails
            same = False
            try:
                same = list(f(*coords)) == want and list(f(*coords)) == want
            finally:
                os._exit(0 if same else 1)
        _, status = os.waitpid(child, 0)
        self.assertTrue(os.WIFEXITED(status), f"the child ended by signal {os.WTERMSIG(status)}")
        self.assertEqual(os.WEXITSTATUS(status), 0, "the child's results differ")
        self.assertEqual(list(f(*coords)), want)

    def test_threads_0_evaluates_on_the_cores_of_the_affinity_mask(self):
        # A child held to two cores before its first evaluation: its potential's pool has one
        # worker beside the calling thread, a thread of the process of its own.
        cores = sorted(os.sched_getaffinity(0))
        if len(cores) < 3:
            self.skipTest("fewer than 3 cores: a mask of 2 would not narrow them")
        script = textwrap.dedent("""
            import math, os, sys
            os.sched_setaffinity(0, {int(core) for core in sys.argv[1:]})
            from ulvane.core.array import double_array_obj
            from ulvane.core.entities import variable_obj
            from ulvane.scattering import potential
            from ulvane.scattering.material import material_obj

            q = (variable_obj("qx"), variable_obj("qy"), variable_obj("qz"))
            f = potential.sphere(*q, material_obj.amorphous(2.07e-6, 3.0e-8), 10, pos=[(i, 0, 0) for i in range(20)])
            f.threads = 0
            coords = [double_array_obj([math.sin(0.1 * i + k) * 0.3 for i in range(200_000)]) for k in range(3)]
            before = len(os.listdir("/proc/self/task"))
            f(*coords)
            print(len(os.listdir("/proc/self/task")) - before)
        """)
        done = subprocess.run([sys.executable, "-c", script, str(cores[0]), str(cores[-1])], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr[-2000:])
        self.assertEqual(int(done.stdout), 1)

    def test_interpreter_exit_during_a_parallel_evaluation_is_clean(self):
        script = textwrap.dedent("""
            import math, threading, time
            from ulvane.core.array import double_array_obj
            from ulvane.core.entities import variable_obj
            from ulvane.scattering import potential
            from ulvane.scattering.material import material_obj

            q = (variable_obj("qx"), variable_obj("qy"), variable_obj("qz"))
            f = potential.sphere(*q, material_obj.amorphous(2.07e-6, 3.0e-8), 10,
                                 pos=[(i, 0, 0) for i in range(20)])
            f.threads = 0
            coords = [double_array_obj([math.sin(0.1 * i + k) * 0.3 for i in range(50000)]) for k in range(3)]
            started = threading.Event()

            def run():
                started.set()
                while True:
                    f(*coords)

            threading.Thread(target=run, daemon=True).start()
            started.wait()
            time.sleep(0.05)
        """)
        for run in range(20):
            done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, f"run {run}: {done.stderr[-2000:]}")


if __name__ == "__main__":
    unittest.main()
