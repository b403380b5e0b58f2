"""Python code that runs while an operation of the package is under way (another thread, a signal
handler, a subclass's __getstate__ or __new__, a value's __index__ or __float__) re-initialises a
wrapper or gives it another handle: the operation goes on with a handle of its own, a write that
returns is the value the wrapper then reads, and an evaluation gives a fresh potential's values.

Each row runs in a child process with a time limit, so that a crash or a hang fails the row. An
evaluation runs on the child's main thread, which runs Python's signal handlers from inside it:
a signal sent once the evaluation gate counts the evaluation runs the row's Python code there,
with the evaluation under way for as long as that code takes. The rows marked for the memory
checker also run under valgrind (tools/memcheck-python)."""

import os
import subprocess
import sys
import textwrap
import unittest

# The points of an evaluation: long enough that the signal sent once it has begun reaches it.
POINTS = 1_000_000
TIME_LIMIT = 120

PRELUDE = """
import array, copy, io, math, os, pickle, signal, sys, threading, time
from ulvane.core.entities import cplx_functor_obj, parameter_obj, setting_obj, variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj
import _ulvane_probe as probe

q = [variable_obj(name) for name in ("qx", "qy", "qz")]
material = material_obj.amorphous(2.07e-6, 3.0e-8)
coords = [array.array("d", (math.sin(0.1 * i + k) * 0.3 for i in range(int(sys.argv[1])))) for k in range(3)]


def sphere():
    f = potential.sphere(*q, material, 10, pos=[(i, 0, 0) for i in range(50)])
    f.threads = 1
    return f


def wait_until(done):
    while not done():
        time.sleep(0.0005)  # lets the awaited thread take the GIL


def evaluating():
    return probe.gate_counts()[0]


def during_evaluation(f, meanwhile):
    # f(*coords) on this thread, running meanwhile() from inside it; answers the values.
    ran = []

    def handler(*_):
        if evaluating() != 1:
            raise AssertionError("the signal reached the thread after the evaluation")
        meanwhile()
        ran.append(True)

    signal.signal(signal.SIGUSR1, handler)
    sender = threading.Thread(target=lambda: (wait_until(lambda: evaluating() == 1),
                                              signal.pthread_kill(threading.main_thread().ident, signal.SIGUSR1)))
    sender.start()
    values = list(f(*coords))
    sender.join()
    assert ran, "the evaluation ended before the signal's handler ran"
    return values


def write_while_reinitialised(wrapper, reinitialise):
    # A thread writes 21.0 and waits at the gate for the evaluation; meanwhile the wrapper is
    # re-initialised. The write that returns is the value the wrapper then reads.
    writer = threading.Thread(target=setattr, args=(wrapper, "value", 21.0))

    def meanwhile():
        writer.start()
        wait_until(lambda: probe.gate_counts()[1] == 1)
        reinitialise()

    want = list(sphere()(*coords))
    assert during_evaluation(sphere(), meanwhile) == want
    writer.join()
    assert wrapper.value == 21.0, wrapper.value


class reinitialised_parameter(parameter_obj):
    def __getstate__(self):
        self.__init__(5.0)
        return {"tag": 1}


class reinitialised_setting(setting_obj):
    def __getstate__(self):
        self.__init__("s", 5.0)
        return {"tag": 1}


def copied_while_reinitialised(made, copier, shared):
    # The copy is made of the handle that the wrapper holds once __getstate__ has re-initialised it.
    original = made(1.0)
    copied = copier(original)
    assert (copied.value, copied.tag, type(copied)) == (5.0, 1, type(original)), (copied.value, type(copied))
    copied.value = 6.0
    assert original.value == (6.0 if shared else 5.0), original.value


class cached_functor(cplx_functor_obj):
    # The singleton idiom: __new__ gives the cached live instance once there is one.
    cache = None

    def __new__(cls):
        return cls.cache if cls.cache is not None else super().__new__(cls)


class as_cached_functor(pickle.Pickler):
    # Pickles a cplx_functor_obj as a cached_functor, the one way to make instances of it.
    def reducer_override(self, obj):
        if type(obj) is not cplx_functor_obj:
            return NotImplemented
        loader, (_, graph, part) = obj.__reduce__()
        return loader, (cached_functor, graph, part)


def cached_sphere():
    out = io.BytesIO()
    as_cached_functor(out).dump(sphere())
    return pickle.loads(out.getvalue())


def made_into_live_instance(make):
    # While `live` is evaluated, make(other) makes an instance of the class, which __new__ answers
    # with `live`: it holds the copy's handle from then on, as a plain Python class would, and
    # the evaluation under way gives the values of the functor it began with, and writes into
    # nothing but that functor (memory freed meanwhile and taken by the blocks made after).
    live, other = cached_sphere(), cached_sphere()
    want = list(sphere()(*coords))
    made, blocks = [], []

    def meanwhile():
        cached_functor.cache = live
        made.append(make(other))
        cached_functor.cache = None
        # Blocks about the size of a potential, which would take the place of one freed here.
        blocks.extend(bytearray(n) for n in range(600, 1600, 8))

    assert during_evaluation(live, meanwhile) == want
    assert not any(any(block) for block in blocks), "the evaluation wrote into memory freed under it"
    assert made[0] is live
    assert list(live(*coords)) == want
"""

# name: (whether the memory checker runs it too, the row's code after PRELUDE)
ROWS = {
    "a setting written while re-initialised": (True, """
        s = setting_obj("s", 1.0)
        write_while_reinitialised(s, lambda: s.__init__("s", 5.0))
    """),
    "a parameter written while re-initialised": (True, """
        p = parameter_obj(1.0)
        write_while_reinitialised(p, lambda: p.__init__(5.0))
    """),
    "a variable written while re-initialised": (True, """
        v = variable_obj("v")
        write_while_reinitialised(v, lambda: v.__init__("v"))
    """),
    "a parameter copied by a re-initialising __getstate__": (True, """
        copied_while_reinitialised(reinitialised_parameter, copy.copy, shared=True)
    """),
    "a parameter deep-copied by a re-initialising __getstate__": (True, """
        copied_while_reinitialised(reinitialised_parameter, copy.deepcopy, shared=False)
    """),
    "a setting copied by a re-initialising __getstate__": (True, """
        copied_while_reinitialised(lambda v: reinitialised_setting("s", v), copy.copy, shared=True)
    """),
    "a setting deep-copied by a re-initialising __getstate__": (True, """
        copied_while_reinitialised(lambda v: reinitialised_setting("s", v), copy.deepcopy, shared=False)
    """),
    "copy.copy answered by a live instance under evaluation": (True, """
        made_into_live_instance(copy.copy)
    """),
    "copy.deepcopy answered by a live instance under evaluation": (True, """
        made_into_live_instance(copy.deepcopy)
    """),
    "pickle.loads answered by a live instance under evaluation": (True, """
        made_into_live_instance(lambda other: pickle.loads(pickle.dumps(other)))
    """),
    "a setting's value whose __index__ or __float__ re-initialises it": (False, """
        class reinitialising:
            def __init__(self, setting, args, value):
                self.setting, self.args, self.value = setting, args, value
            def __index__(self):
                self.setting.__init__(*self.args)
                return self.value
            __float__ = __index__
        for initial, args, value in [(1, ("n", 2), 3), (1.5, ("x", 2.5), 3.25)]:
            s = setting_obj("s", initial)
            s.value = reinitialising(s, args, value)
            assert s.value == value and type(s.value) is type(value), (initial, s.value)
    """),
    "a setting re-initialised to another kind of value while its value is converted": (False, """
        s = setting_obj("n", 1)
        class reinitialising:
            def __index__(self):
                s.__init__("n", "text")
                return 3
        try:
            s.value = reinitialising()
        except TypeError as e:
            assert "str" in str(e) and "int" in str(e), e
        else:
            raise AssertionError("a str setting was given an int")
        assert s.value == "text", s.value
    """),
    "a subclass whose __new__ gives another type's instance is refused": (False, """
        class other_parameter(parameter_obj):
            gives = None
            def __new__(cls, *args):
                return cls.gives if cls.gives is not None else super().__new__(cls)
        original = other_parameter(2.0)
        data = pickle.dumps(original)
        other_parameter.gives = parameter_obj(1.0)
        for name, make in [("copy", copy.copy), ("deepcopy", copy.deepcopy), ("loads", lambda _: pickle.loads(data))]:
            try:
                make(original)
            except TypeError as e:
                assert "other_parameter" in str(e) and "parameter_obj" in str(e), e
            else:
                raise AssertionError(name + " handed a parameter_obj the copy's handle")
        assert other_parameter.gives.value == 1.0
    """),
}


def row_script(body):
    return PRELUDE + textwrap.dedent(body)


class MeanwhileTest(unittest.TestCase):
    def test_rows(self):
        for name, (_, body) in ROWS.items():
            with self.subTest(name):
                try:
                    result = subprocess.run([sys.executable, "-c", row_script(body), str(POINTS)],
                                            capture_output=True, text=True, timeout=TIME_LIMIT, env=os.environ)
                except subprocess.TimeoutExpired:
                    self.fail(f"no end within {TIME_LIMIT} s")
                self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
