"""A child process forked while another thread evaluates, and Ctrl-C while the main thread waits.

In a child forked while another thread is inside an evaluation (counted by the evaluation gate
before and after the fork, with none of its calls ended in between) every use of the potential under
way, writes and other potentials give what the parent gives; so does a child forked by a signal
handler while the main thread evaluates (on one thread or on a pool) or waits. A signal whose
handler raises while the main thread waits for its turn behind another thread's two-second
evaluation, or waits at the gate to write, ends the wait with the handler's exception while that
evaluation still runs; a handler that does not raise lets the wait go on. Afterwards the turn and
the gate serve as before. Each row runs in a child process with a time limit, so that a hang or a
crash fails the row."""

import json
import subprocess
import sys
import textwrap
import unittest
from concurrent.futures import ThreadPoolExecutor

COMMON = textwrap.dedent("""
    import array, json, os, pickle, random, signal, sys, threading, time, warnings
    import _ulvane_probe as probe
    from ulvane.core.entities import parameter_obj, setting_obj, variable_obj
    from ulvane.scattering import potential
    from ulvane.scattering.material import material_obj

    # Forking a process with threads is what is being tried here.
    warnings.simplefilter("ignore", DeprecationWarning)
    q = [variable_obj(name) for name in ("qx", "qy", "qz")]
    material = material_obj.amorphous(2e-6, -1e-8)
    radius = parameter_obj(12.0, "radius")
    rng = random.Random(4)

    def grid(n):
        return [array.array("d", (rng.uniform(-0.5, 0.5) for _ in range(n))) for _ in range(3)]

    def values(f, coordinates):
        return bytes(memoryview(f(*coordinates)))

    def sphere(positions):
        return potential.sphere(*q, material, radius, pos=[(7.0 * i, 1.0, -2.0) for i in range(positions)])

    def evaluating():
        return probe.evaluation_gate_counts()[0]

    def long_sphere(seconds, points=100_000):
        # The time of a tenth of the points sets the number of positions, which it grows with.
        sample = grid(points // 10)
        f = sphere(20)
        f.threads = 1
        f(*sample)
        start = time.monotonic()
        f(*sample)
        took = (time.monotonic() - start) * 10
        f = sphere(max(20, int(20 * seconds / took)))
        f.threads = 1
        return f, grid(points)

    small = grid(2000)

    def report(**fields):
        print(json.dumps(fields), flush=True)
        os._exit(0)
""")

# argv[1]: the row. Another thread evaluates f again and again; the child forked while it is inside
# an evaluation does the row's use once and exits 0 when it gave the parent's values and left
# nothing counted at the gate.
FORK = COMMON + textwrap.dedent("""
    row = sys.argv[1]
    f, long_grid = long_sphere(0.5)
    other = sphere(3)
    other.threads = 4
    want = {"point": f(0.1, 0.2, 0.05), "small": values(f, small), "other": values(other, small)}
    radius.value = 13.0
    want["wider"] = values(f, small)
    radius.value = 12.0

    def set_threads():
        f.threads = 1
        return f.threads == 1 and values(f, small) == want["small"]

    def write():
        radius.value = 13.0
        return values(f, small) == want["wider"]

    def new_parameter():
        p = parameter_obj(1.0)
        p.value = 2
        return p.value == 2

    uses = {
        "point call": lambda: f(0.1, 0.2, 0.05) == want["point"],
        "array call": lambda: values(f, small) == want["small"],
        "threads": set_threads,
        "parameter write": write,
        "new parameter": new_parameter,
        "other potential": lambda: values(other, small) == want["other"],
    }

    def act_and_exit(use):
        signal.signal(signal.SIGALRM, signal.SIG_DFL)
        signal.alarm(20)  # a hang ends the child
        ok = False
        try:
            ok = use() and probe.evaluation_gate_counts() == (0, 0, 0)
        finally:
            os._exit(0 if ok else 1)

    # The rows whose fork a signal handler makes while the main thread does something itself:
    # its use, and how many of the counted evaluations are its own meanwhile.
    def own_evaluation(threads):
        g, g_grid = long_sphere(1.0)
        g.threads = threads
        want_g = values(g, g_grid)
        return (lambda: values(g, g_grid) == want_g), 1

    def spare_write():
        spare.value = 6.0
        return spare.value == 6.0

    spare = parameter_obj(5.0)
    handler_rows = {
        "from a handler in an evaluation": lambda: own_evaluation(1),
        "from a handler in an evaluation on four threads": lambda: own_evaluation(4),
        "from a handler in a wait for the turn": lambda: (uses["point call"], 0),
        "from a handler in a wait to write": lambda: (spare_write, 0),
    }
    if row in handler_rows:
        own_use, own = handler_rows[row]()

    done = [0]

    def loop():
        while True:
            f(*long_grid)
            done[0] += 1

    threading.Thread(target=loop, daemon=True).start()

    if row in handler_rows:
        # The handler forks while the main thread is inside its use (its evaluation, or its wait
        # behind the loop's evaluation) and the loop's evaluation is under way: the child goes on
        # with the use, then uses f and writes.
        while evaluating() == 0:
            time.sleep(0.001)
        forked, in_child, in_use = [], [], [False]

        def handler(*_):
            if forked or in_child or not in_use[0] or evaluating() <= own:
                return
            before = done[0]
            if evaluating() <= own:
                return
            child = os.fork()
            if child == 0:
                signal.signal(signal.SIGALRM, signal.SIG_DFL)
                signal.alarm(20)  # a hang ends the child
                in_child.append(True)
                return
            forked.append((child, evaluating() > own and done[0] == before))

        signal.signal(signal.SIGALRM, handler)
        signal.setitimer(signal.ITIMER_REAL, 0.05, 0.05)
        in_use[0] = True
        used = own_use()
        in_use[0] = False
        if in_child:
            act_and_exit(lambda: used and uses["point call"]() and uses["array call"]() and new_parameter())
        signal.setitimer(signal.ITIMER_REAL, 0)
        child, inside = forked[0] if forked else (None, False)
    else:
        child, inside = None, False
        for attempt in range(20):
            while evaluating() == 0:
                time.sleep(0.001)
            before = done[0]
            if evaluating() == 0:
                continue
            child = os.fork()
            if child == 0:
                act_and_exit(uses[row])
            inside = evaluating() > 0 and done[0] == before
            if inside:
                break
            os.waitpid(child, 0)
    status = os.waitpid(child, 0)[1] if child else -1
    report(inside=inside, status=os.waitstatus_to_exitcode(status) if child else None)
""")

# argv[1]: the use, argv[2] the signal. Another thread evaluates f for about two seconds; the
# main thread uses f or writes while it does, and 0.2 s later a signal comes.
WAIT = COMMON + textwrap.dedent("""
    use, how = sys.argv[1], sys.argv[2]
    f, long_grid = long_sphere(2.0)
    want_point, want_small = f(0.1, 0.2, 0.05), values(f, small)
    spare, setting = variable_obj("spare"), setting_obj("Option", 1.0)

    class alarm_exc(Exception):
        pass

    # Each: the use, and whether its result is right.
    uses = {
        "point call": (lambda: f(0.1, 0.2, 0.05), lambda got: got == want_point),
        "array call": (lambda: values(f, small), lambda got: got == want_small),
        "threads": (lambda: setattr(f, "threads", 1), lambda _: f.threads == 1),
        "pickle": (lambda: pickle.dumps(f), lambda got: values(pickle.loads(got), small) == want_small),
        "parameter": (lambda: setattr(radius, "value", 12.0), lambda _: radius.value == 12.0),
        "variable": (lambda: setattr(spare, "value", 0.25), lambda _: spare.value == 0.25),
        "setting": (lambda: setattr(setting, "value", 2.0), lambda _: setting.value == 2.0),
    }
    act, right = uses[use]

    finished = threading.Event()
    # While the other evaluation runs: the main thread's own count at the gate has gone with its use.
    def under_way():
        return evaluating() >= 1 and not finished.is_set()

    handled = []
    if how == "quiet":
        signal.signal(signal.SIGINT, lambda *_: handled.append(under_way()))
    elif how == "alarm":
        def on_alarm(*_):
            raise alarm_exc()
        signal.signal(signal.SIGALRM, on_alarm)

    def evaluate():
        values(f, long_grid)
        finished.set()

    other = threading.Thread(target=evaluate)
    other.start()
    while evaluating() == 0:
        time.sleep(0.001)
    timer = threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT))
    if how == "alarm":
        signal.setitimer(signal.ITIMER_REAL, 0.2)
    else:
        timer.start()
    try:
        got = act()
        outcome, ok = "returned", right(got)
    except (KeyboardInterrupt, alarm_exc) as error:
        outcome, ok = type(error).__name__, None
    during = under_way()
    other.join()
    if how != "alarm":
        timer.join()
    # The turn and the gate serve as before: the same use again, and a call.
    after = right(act()) and values(f, small) == want_small
    report(outcome=outcome, ok=ok, during=during, handled=handled, after=after)
""")


def run_rows(script, rows):
    """Each row's report, from a process of its own with a time limit; a failed process gives its
    error text instead."""
    def run(row):
        try:
            done = subprocess.run([sys.executable, "-c", script, *row], capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            return "timed out"
        if done.returncode != 0:
            return f"exit code {done.returncode}: {done.stderr[-3000:]}"
        return json.loads(done.stdout)

    with ThreadPoolExecutor(max_workers=4) as pool:
        return dict(zip(rows, pool.map(run, rows)))


class ForkWhileEvaluatingTest(unittest.TestCase):
    def test_a_child_forked_while_another_thread_evaluates_serves_every_use(self):
        rows = [(row,) for row in ("point call", "array call", "threads", "parameter write", "new parameter",
                                   "other potential", "from a handler in an evaluation",
                                   "from a handler in an evaluation on four threads",
                                   "from a handler in a wait for the turn", "from a handler in a wait to write")]
        for (row,), outcome in run_rows(FORK, rows).items():
            with self.subTest(row):
                self.assertIsInstance(outcome, dict, outcome)
                self.assertTrue(outcome["inside"], "the other thread's evaluation did not span the fork")
                self.assertEqual(outcome["status"], 0, "the child hung, failed or gave other values")


class SignalWhileWaitingTest(unittest.TestCase):
    # (use, signal, what the use ends with): SIGINT sent by os.kill, SIGALRM from setitimer whose
    # handler raises, and SIGINT with a handler that returns.
    ROWS = [
        ("point call", "sigint", "KeyboardInterrupt"),
        ("array call", "sigint", "KeyboardInterrupt"),
        ("threads", "sigint", "KeyboardInterrupt"),
        ("pickle", "sigint", "KeyboardInterrupt"),
        ("array call", "alarm", "alarm_exc"),
        ("point call", "quiet", "returned"),
        ("parameter", "sigint", "KeyboardInterrupt"),
        ("variable", "sigint", "KeyboardInterrupt"),
        ("setting", "alarm", "alarm_exc"),
        ("parameter", "quiet", "returned"),
    ]

    def test_a_signal_ends_a_wait_for_the_turn_or_at_the_gate(self):
        reports = run_rows(WAIT, [(use, how) for use, how, _ in self.ROWS])
        for use, how, ending in self.ROWS:
            outcome = reports[use, how]
            with self.subTest(use=use, signal=how):
                self.assertIsInstance(outcome, dict, outcome)
                self.assertEqual(outcome["outcome"], ending)
                if ending == "returned":
                    # The handler ran while the other evaluation did; the use then went on.
                    self.assertEqual(outcome["handled"], [True])
                    self.assertTrue(outcome["ok"])
                else:
                    self.assertTrue(outcome["during"], "the exception came after the other evaluation")
                self.assertTrue(outcome["after"], "the turn or the gate serves wrong afterwards")


if __name__ == "__main__":
    unittest.main()
