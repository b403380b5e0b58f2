"""Pickling and copying of the wrapper types: every protocol and deepcopy give objects that
evaluate and read back bit for bit as the originals, handles shared within one pickle stay shared,
and damaged pickles are refused in a child process that exits normally."""

import array
import base64
import copy
import io
import os
import pathlib
import pickle
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import _ulvane_probe as probe

from ulvane.core.array import cplx_array_obj, double_array_obj, mask_array_obj
from ulvane.core.entities import parameter_obj, setting_obj, variable_obj
from ulvane.scattering import potential
from ulvane.scattering.geometry import geometry_obj
from ulvane.scattering.material import material_obj
from ulvane.scattering.mdb import source_obj
from ulvane.scattering.shape import shape_obj

PROTOCOLS = range(2, pickle.HIGHEST_PROTOCOL + 1)

# A grid of wave vectors, long enough for the parallel path, and a few points apart.
N = 5000
GRID = [array.array("d", [0.002 * ((i * (k + 3)) % 211) - 0.2 for i in range(N)]) for k in range(3)]
POINTS = [(0.01, 0.02, 0.03), (0.1, -0.05, 0.2), (0.0, 0.0, 0.0)]


def packed(*numbers):
    return struct.pack(f"<{len(numbers)}d", *numbers)


def point_bytes(f):
    """A functor's name, notes, threads, variable order and values at a few points, as bytes."""
    values = b"".join(packed(v.real, v.imag) for v in (f(*p) for p in POINTS))
    return repr((f.name, f.notes, f.threads, f.variables)).encode() + values


def functor_bytes(f):
    """Everything a caller reads of a functor: point_bytes and the values on the array path."""
    return point_bytes(f) + bytes(memoryview(f(*GRID)))


def q_vars():
    return variable_obj("qx"), variable_obj("qy"), variable_obj("qz")


def potentials():
    """One potential of each builder that the archive can hold, with parameters as sizes,
    positions and widths, a name, notes and a thread count."""
    q = q_vars()
    mat = material_obj.amorphous(parameter_obj(2.07e-6, "SLD"), -1e-8, name="Si")
    src = source_obj(1.8, radiation="neutron")
    x = parameter_obj(5.0, "x")
    pos = [(0.0, 0.0, 0.0), (x, 1.5, -2.0), (10.0, parameter_obj(3.0), 4.0)]
    made = [
        potential.box(*q, mat, parameter_obj(10.0, "wx"), 20, 30, 0.5, 0, parameter_obj(1.0), src, pos, "B", "n"),
        potential.sphere(*q, mat, parameter_obj(25.0), 1.5, src, pos, "S", "notes"),
        potential.cylinder(*q, mat, 15, parameter_obj(40.0), 0.2, 0.3, src, pos),
        potential.pyramid(*q, mat, 20, 10, 16, 8, [0, 0, 0], [0, 0, parameter_obj(12.0)], 0.1, 0.2, 0.3, src, pos),
        potential.potential(*q, shape_obj.sphere(parameter_obj(7.0), 0.4), mat, src, pos, "P", "shape"),
        potential.potential(*q, shape_obj.box(3, 4, 5), mat),
    ]
    for threads, f in zip([0, 1, 2, 3, 1, 0], made):
        f.threads = threads
    return made


def shape_bytes(shape):
    return functor_bytes(potential.potential(*q_vars(), shape, material_obj.amorphous(1e-6)))


def material_bytes(material):
    return material.name.encode() + functor_bytes(potential.sphere(*q_vars(), material, 20.0))


# Each wrapper type: examples of it and what a caller reads of one, as bytes.
CASES = [
    ("variable_obj", lambda: [variable_obj("q")], lambda v: v.name.encode() + packed(v.value)),
    ("parameter_obj", lambda: [parameter_obj(-0.1, "width")], lambda p: p.name.encode() + packed(p.value)),
    (
        "setting_obj",
        lambda: [setting_obj("Mode", "fast", "how", True), setting_obj("Count", 7), setting_obj("Scale", 2.5)],
        lambda s: repr((s.name, s.value, s.description, s.readonly)).encode(),
    ),
    ("double_array_obj", lambda: [double_array_obj([1.5, -0.0, 1e-300]), double_array_obj([])], memoryview),
    ("mask_array_obj", lambda: [mask_array_obj([True, False, True])], memoryview),
    ("cplx_array_obj", lambda: [cplx_array_obj([1 + 2j, -3j, complex("nan+1j")])], lambda a: bytes(memoryview(a))),
    ("source_obj", lambda: [source_obj(), source_obj(1.8, "A", "neutron")], lambda s: packed(s.wavelength)),
    ("material_obj", lambda: [material_obj.amorphous(parameter_obj(3e-6), 1e-7, "M")], material_bytes),
    (
        "shape_obj",
        lambda: [shape_obj.box(10, parameter_obj(20.0), 30, 1), shape_obj.cylinder(5, 9, 0.1), shape_obj.pyramid(9, 4, 8, 3)],
        shape_bytes,
    ),
    ("cplx_functor_obj", potentials, functor_bytes),
]


def as_bytes(read, obj):
    return bytes(read(obj))


class RoundTripTest(unittest.TestCase):
    def test_every_protocol_and_deepcopy_give_the_same_object(self):
        for name, make, read in CASES:
            for i, original in enumerate(make()):
                want = as_bytes(read, original)
                copies = [(f"protocol {p}", pickle.loads(pickle.dumps(original, p))) for p in PROTOCOLS]
                copies.append(("deepcopy", copy.deepcopy(original)))
                for how, loaded in copies:
                    with self.subTest(type=name, example=i, by=how):
                        self.assertIs(type(loaded), type(original))
                        self.assertEqual(as_bytes(read, loaded), want)

    def test_a_deep_copy_owns_its_graph_and_a_shallow_copy_shares_it(self):
        width = parameter_obj(10.0)
        f = potential.sphere(*q_vars(), material_obj.amorphous(2e-6), width)
        deep, shallow = copy.deepcopy(f), copy.copy(f)
        before = functor_bytes(f)
        width.value = 12.0
        self.assertEqual(functor_bytes(deep), before)
        self.assertEqual(functor_bytes(shallow), functor_bytes(f))
        self.assertNotEqual(functor_bytes(f), before)


class SharingTest(unittest.TestCase):
    def loaded_pair(self, load):
        radius = parameter_obj(25.0)
        qx, qy, qz = q_vars()
        f = potential.sphere(qx, qy, qz, material_obj.amorphous(2e-6), radius, pos=[(radius, 0, 0)])
        return load([radius, f, qx])

    def test_handles_shared_within_one_pickle_stay_shared(self):
        for how, load in [(f"protocol {p}", lambda o, p=p: pickle.loads(pickle.dumps(o, p))) for p in PROTOCOLS] + [
            ("deepcopy", copy.deepcopy)
        ]:
            with self.subTest(by=how):
                radius, f, qx = self.loaded_pair(load)
                self.assertEqual(f.variables, ("qx", "qy", "qz"))
                radius.value = 30.0
                q = (0.02, 0.01, 0.03)
                want = potential.sphere(*q_vars(), material_obj.amorphous(2e-6), 30.0, pos=[(30.0, 0, 0)])(*q)
                self.assertEqual(f(*q), want)
                # Loaded into one graph with the functor's own variable: evaluating sets it.
                f(0.25, 0.0, 0.0)
                self.assertEqual(qx.value, 0.25)

    def test_separate_pickles_and_the_wrappers_of_separate_parts_share_nothing(self):
        radius = parameter_obj(25.0)
        f = potential.sphere(*q_vars(), material_obj.amorphous(2e-6), radius)
        loaded_radius, loaded_f = pickle.loads(pickle.dumps(radius)), pickle.loads(pickle.dumps(f))
        before = functor_bytes(loaded_f)
        loaded_radius.value = 1.0
        self.assertEqual(functor_bytes(loaded_f), before)

    def test_arrays_sharing_their_elements_share_them_again(self):
        a = double_array_obj([1.0, 2.0])
        b, c = pickle.loads(pickle.dumps([a, copy.copy(a)]))
        b[0] = 5.0
        self.assertEqual(list(c), [5.0, 2.0])
        self.assertEqual(list(a), [1.0, 2.0])

    def test_a_pickle_made_inside_another_carries_its_own_records(self):
        radius = parameter_obj(4.0)

        class Holder:
            def __reduce__(self):
                return pickle.loads, (pickle.dumps(radius),)

        first, inner, last = pickle.loads(pickle.dumps([radius, Holder(), radius]))
        self.assertIs(first, last)
        self.assertEqual((inner.value, first.value), (4.0, 4.0))
        self.assertEqual(inner.value, pickle.loads(pickle.dumps(radius)).value)

    def test_a_pickler_kept_for_later_dumps_leaves_other_pickles_whole(self):
        import io

        stream = io.BytesIO()
        kept = pickle.Pickler(stream, 4)
        p = parameter_obj(1.5)
        kept.dump(p)
        alone = pickle.dumps(parameter_obj(2.5))
        kept.dump(p)
        self.assertEqual(pickle.loads(alone).value, 2.5)
        stream.seek(0)
        reader = pickle.Unpickler(stream)
        self.assertIs(reader.load(), reader.load())


class RefusalTest(unittest.TestCase):
    def test_what_the_archive_cannot_hold_is_refused_by_name(self):
        geometry = geometry_obj.box(1, 2, 3)
        for what in [geometry, potential.shape(*q_vars(), material_obj.amorphous(1e-6), geometry)]:
            with self.subTest(type=type(what).__name__):
                with self.assertRaisesRegex(RuntimeError, "not implemented"):
                    pickle.dumps(what)
                with self.assertRaisesRegex(RuntimeError, "not implemented"):
                    copy.deepcopy(what)

    def test_a_wrapper_without_handle_is_refused(self):
        with self.assertRaisesRegex(TypeError, "no handle"):
            pickle.dumps(parameter_obj.__new__(parameter_obj))


class Tagged(parameter_obj):
    pass


class Slotted(parameter_obj):
    __slots__ = ("unit", "spare")


def every_way():
    """Each way a wrapper is copied: pickle with each protocol, with the C and the Python pickler,
    copy.copy and copy.deepcopy."""
    ways = [(f"protocol {p}", lambda o, p=p: pickle.loads(pickle.dumps(o, p))) for p in PROTOCOLS]
    ways += [(f"Python pickler, protocol {p}", lambda o, p=p: pickle.loads(pickle._dumps(o, p))) for p in (2, 5)]
    return ways + [("copy", copy.copy), ("deepcopy", copy.deepcopy)]


def sphere_of(radius):
    return potential.sphere(*q_vars(), material_obj.amorphous(2e-6), radius, pos=[(radius, 0, 0)])


Q = (0.02, 0.01, 0.03)

# The child: a loader handed types that are not the package's wrapper types, and a subclass that
# names another type's archive; prints what each gave.
CRAFTED = r"""
import io, pickle
from ulvane.core.entities import parameter_obj
from ulvane.scattering.material import material_obj

class Slots:
    __slots__ = ("a", "b")
    __ulvane_archive__ = vars(parameter_obj).get("__ulvane_archive__")

class Foreign(parameter_obj):
    def __new__(cls, *args):
        return Slots()

class Named(parameter_obj):
    __ulvane_archive__ = vars(material_obj).get("__ulvane_archive__")

def loaded_as(cls):
    class Unpickler(pickle.Unpickler):
        def find_class(self, module, name):
            return cls if name == "parameter_obj" else super().find_class(module, name)
    return Unpickler(io.BytesIO(pickle.dumps(parameter_obj(1.0)))).load()

for cls in (Slots, Foreign, material_obj, int):
    try:
        loaded = loaded_as(cls)
        print(cls.__name__, "loaded", loaded.b)
    except TypeError as e:
        print(cls.__name__, "TypeError", "naming it" if cls.__name__ in str(e) else str(e))
named = pickle.loads(pickle.dumps(Named(1.5)))
print(type(named).__name__, named.value)
"""


class StateNestingAndTrustTest(unittest.TestCase):
    """Each row a case that pickles and copies got wrong: a subclass's attributes, a pickle made
    inside another, a loader handed a type that is none of the package's, and an archive whose
    record write failed."""

    def test_rows(self):
        for row in [
            self.a_subclass_keeps_its_attributes,
            self.a_subclass_keeps_its_slots,
            self.a_cycle_and_a_handle_through_the_dict_come_back,
            self.a_pickle_inside_a_pickle_leaves_the_sharing_whole,
            self.the_loader_refuses_every_type_but_its_own,
            self.after_a_failed_record_write_the_archive_takes_no_more,
        ]:
            with self.subTest(row=row.__name__):
                row()

    def a_subclass_keeps_its_attributes(self):
        p = Tagged(2.5, "width")
        p.unit, p.tags = "nm", ["a", "b"]
        for how, copied in every_way():
            with self.subTest(by=how):
                c = copied(p)
                self.assertIs(type(c), Tagged)
                self.assertEqual((c.name, c.value, c.unit, c.tags), ("width", 2.5, "nm", ["a", "b"]))
                self.assertIsNot(vars(c), vars(p))
                # copy.copy copies the dict, the others its contents too.
                self.assertIs(c.tags is p.tags, how == "copy")

    def a_subclass_keeps_its_slots(self):
        s = Slotted(4.0, "depth")
        s.unit = "nm"
        for how, copied in every_way():
            with self.subTest(by=how):
                c = copied(s)
                self.assertIs(type(c), Slotted)
                self.assertEqual((c.name, c.value, c.unit, hasattr(c, "spare")), ("depth", 4.0, "nm", False))

    def a_cycle_and_a_handle_through_the_dict_come_back(self):
        radius = Tagged(25.0)
        radius.me, radius.sphere = radius, sphere_of(radius)
        want = sphere_of(30.0)(*Q)
        for how, copied in every_way():
            if how == "copy":
                continue
            with self.subTest(by=how):
                c = copied(radius)
                self.assertIs(c.me, c)
                c.value = 30.0
                self.assertEqual(c.sphere(*Q), want)
                self.assertEqual(radius.value, 25.0)

    def a_pickle_inside_a_pickle_leaves_the_sharing_whole(self):
        other = parameter_obj(3.0)

        class Holder:
            def __reduce__(self):
                return pickle.loads, (pickle.dumps(other),)

        want = sphere_of(30.0)(*Q)
        for how, dumps in [(f"protocol {p}", lambda o, p=p: pickle.dumps(o, p)) for p in PROTOCOLS] + [
            ("Python pickler", pickle._dumps)
        ]:
            with self.subTest(by=how):
                radius = parameter_obj(25.0)
                loaded_radius, inner, f = pickle.loads(dumps([radius, Holder(), sphere_of(radius)]))
                self.assertEqual(inner.value, 3.0)
                loaded_radius.value = 30.0
                self.assertEqual(f(*Q), want)

    def the_loader_refuses_every_type_but_its_own(self):
        child = subprocess.run([sys.executable, "-c", CRAFTED], capture_output=True, text=True, timeout=120)
        self.assertEqual(child.returncode, 0, child.stderr[-3000:])
        self.assertEqual(child.stdout.splitlines(),
                         [f"{name} TypeError naming it" for name in ("Slots", "Foreign", "material_obj", "int")] +
                         ["Named 1.5"])

    def after_a_failed_record_write_the_archive_takes_no_more(self):
        unwritable = potential.shape(*q_vars(), material_obj.amorphous(1e-6), geometry_obj.box(1, 2, 3))
        memo = {}
        with self.assertRaisesRegex(RuntimeError, "not implemented"):
            copy.deepcopy(unwritable, memo)
        with self.assertRaisesRegex(RuntimeError, "earlier record of this pickle or deepcopy failed to be written"):
            copy.deepcopy(parameter_obj(2.5), memo)
        self.assertEqual(copy.deepcopy(parameter_obj(2.5), {}).value, 2.5)

        kept = pickle.Pickler(io.BytesIO(), 4)
        kept.dump(parameter_obj(1.0))
        with self.assertRaisesRegex(RuntimeError, "not implemented"):
            kept.dump(unwritable)
        with self.assertRaisesRegex(RuntimeError, "earlier record of this pickle or deepcopy failed to be written"):
            kept.dump(parameter_obj(2.5))


# Objects whose data travel as blocks of bytes: what a caller reads of each, and the bytes of the
# data it carries (the elements, a potential's coordinates).
M = 100_000
BIG = [
    ("cplx_array_obj", lambda: cplx_array_obj([complex(i * 0.5, -1e-300 * i) for i in range(M)]), 16 * M),
    ("double_array_obj", lambda: double_array_obj([float(i) ** 0.5 for i in range(M)]), 8 * M),
    ("mask_array_obj", lambda: mask_array_obj([i % 3 == 0 for i in range(M)]), M),
]
P = 10_000


def many_positions():
    """A box potential of P positions given as plain numbers and one of parameters."""
    positions = [(0.5 * i, -0.25 * i, float(i % 7)) for i in range(P)] + [(parameter_obj(2.0, "x"), 1.0, -0.0)]
    return potential.box(*q_vars(), material_obj.amorphous(2e-6, 1e-8), 10, 20, 30, pos=positions, name="many")


def big_cases():
    """(name, object, what a caller reads of it, bytes of its data)."""
    made = [(name, make(), lambda a: bytes(memoryview(a)), data) for name, make, data in BIG]
    # Its pickle holds every bit of its positions; the values at a few points check the build.
    return made + [("potential of plain positions", many_positions(), point_bytes, 24 * (P + 1))]


def out_of_band(obj):
    buffers = []
    return pickle.dumps(obj, 5, buffer_callback=buffers.append), buffers


def old_pickle(text):
    return pickle.loads(zlib.decompress(base64.b64decode(text)))


# Pickles of this release before the data went as blocks: [x, potential.sphere(..., pos=[(0, 0, 0),
# (x, 1.5, -2), (3, 4, 5)])] with protocols 2 and 5, and [a, copy.copy(a), d, m] of three arrays.
OLD_POTENTIALS = {
    2: (
        "eNrNVstu00AUtRMnTZymTdI0VCChLFuBIliwgEUSKroBhJCzIJvKGpxpbRQ/xnZCyoawoSji9QNIqAKJHe0KVq3kkfgHfoUVduqZ"
        "2FEejVe9m3vvzJm5Z47Ho9uP7SJmU+q0u0CDFUk3YQVqtmIr0OLFPVNXRWBKstKFPGInowxgAhXa0BT15y94FAuhJF1VdY0X901g"
        "yDyKbwmImwhwd7F5lNiUuUeMJEp6C0oWDzUv4FGy+YUZGcswTj/vJ6PqMtBabWhSFOsHvXNXrId90Lg6O0qukwQf4zOGhK/pPD6u"
        "jQWeoaVm0nVtYCvabZR6i9IC4geJ7WTlH2OjjICWD1FWQCvyFBUlo90T9zqaZOu+kKsyJw/1YOVk81OKnp1hYqRmj415WhAOdPyA"
        "jU8cf8VywXHPEt5A0U8sQ4YmFC0ZGDCoZ3Km4qzPjWmUBdBSOtZ5drce9sS2fH1xfzuS0kuzyXCUjPXSX/21NhbQAp9rhMGPWhQu"
        "KY9L1k+6oN0JyUYvVXoqjEL4+RDPMh7sqp8AVTcNWe9YogpcCRTQHv8JPFv2lpTIF4a2e0H3CU60bNNNh/+Aj3ji6kkuTEMJyZWd"
        "v1OC7KLb0GJm2crsz5imFMqNxw/KJpTu4+/Ou4e7+E01EJLdyJBzUmWL+OgZ/oB/ZvCgGuWjri7ETFHvOe9v4SPn48GOcxqMyX43"
        "Fefb1o1rT51Tlk7fcZMI1HIXuyVDi/s+P/s4zBwLnmjEfyeSsoXLQ2Xt8lDx1hQXoYN/18YCOkOfsVikt3V9IVVwfzwgzyLu0+rO"
        "WRQipUWIpOphH9DJRxYiqXFlERK5ethTI6U3InHYWITDtB6H9jfRehtSpUECbdhN5GS3zckLqDBI/Pp78sdtc9YEVDxE6wIqwcp/"
        "7MAINQ=="
    ),
    5: (
        "eNrFVj1v00AYtps4adIG0hBKBRLK2AgUdWGAIQmBLoAQSgamyjrca88o/ujZCSkDZAMhiwUj/gB/oBNbCAsDEhIrG6qExEZGxACc"
        "47tLXDUON/WRrOd97x7f+3Gn0/WV108y0hhb/rpX7LS7wIQVzcKwAk1Xd3Xo+F5O3cGWoQKsIb0L/Vf+TKENMDCgC7FqPXgYCAvT"
        "Qs0yDMv0vZS6i4GNyHy56aO0p6jkP5e46yh7W7rxRqKQJam/Qu3JygiY222IuUimRi+kYj3K00jW5YlzkTmjv3Rk9JRPjmpRDuC/"
        "UBqpym/J9Zv+M/KhxKw+5DW73VN3OqbmWqwVKIuWg/rkxp80L0+SFujiez2ZmH0Wiw/vy4njhh/LyanhAArxi9R2bAQxVB0EbDjd"
        "r1RcQ+VFOtMqNcG23nFC72o9ygxl2r5hQ7SP6dgskjwL51FofatFmeFLjQb+URPMgFTaz1G7C9qdSJP4EcnMUnFFdq4iwBJRnac2"
        "MCxsI6vjqAYgVeugffQ8B1gmf6yyvYSuq5u7TKY6Libu+DRTxV3SQXYwWnqkRbm5CylsEcuFjhSHU7HbluEJlFp3bpYw1K5/f35r"
        "60OVMVsm9A+qcvHw/uefS5+qgnt3WiQN3bjmbRy+3N8cMGbLXNbfli9duDeQw4krA8E08v+19WMkKK/EZi7NASuAJrwp2rfCiUY/"
        "c6LRA3lRIINftSgz8ItmQfTOOytS//AIs1tryIK+F4y+KhB9sR7lSU+osCBa+zmB6Pl6lDlY0DXR6GsC0We9Hfi7QfjNwAK0mGHS"
        "l8S7rwcf+UsCVv4BjwqnGg=="
    ),
}
OLD_ARRAYS = (
        "eNprYJ36mJEBDGKnaPQIluaUJeal6iXnF6XqJRYVJVZO6eGNTyvKz41PLErOyCxLnTJ5ClZVfMkFORXxYE58flIWSJkQsrLk/Nzc"
        "/LwpPWzx6UWJBRlAec2gKRnsPazxBYlFJUCuRgaXN4NzANAxDSDXsEEcxQB1HJwPAR/soQwHKN0AoTgOQOgf9TB1U7pYue1tJzCU"
        "TAma0g7EGcwZbBlcGTwg6xidWUDGA5VU7vgxE0kJVh8KpOSXJuWkovgRZhKTsw4T0BFMaI5mQnH0D5ijG4A2/i+/c5+QjXy5icXZ"
        "WO1jdlZihnoal52MIH+xfTK8CrclVQ8AwpuGjw=="
)


class BlockTest(unittest.TestCase):
    """Arrays' elements and a potential's positions given as plain numbers travel as blocks of
    bytes, out of band with protocol 5 and a buffer_callback, each block under its part's CRC-32."""

    @classmethod
    def setUpClass(cls):
        cls.cases = big_cases()

    def test_a_pickle_takes_little_more_than_its_data(self):
        bound = {"potential of plain positions": 4.0}
        for name, obj, _, data in self.cases:
            for p in PROTOCOLS:
                with self.subTest(type=name, protocol=p):
                    # Protocol 2 writes bytes as text, up to two characters a byte.
                    factor = bound.get(name, 2.0 if p == 2 else 1.0)
                    self.assertLessEqual(len(pickle.dumps(obj, p)), factor * data + 4096)

    def test_with_a_buffer_callback_the_data_go_out_of_band(self):
        for name, obj, _, data in self.cases:
            with self.subTest(type=name):
                pickled, buffers = out_of_band(obj)
                self.assertTrue(buffers)
                self.assertTrue(all(isinstance(b, pickle.PickleBuffer) for b in buffers))
                # At least 8 bytes of a position's 24 travel out of band.
                self.assertGreaterEqual(sum(memoryview(b).nbytes for b in buffers), data // 3)
                self.assertLess(len(pickled), 64 * 1024)

    def test_every_way_gives_the_object_bit_for_bit(self):
        # The buffers as pickle hands them over, or as any other buffer of their bytes.
        given = {
            "PickleBuffer": lambda b: b,
            "bytes": bytes,
            "bytearray": bytearray,
            "memoryview": lambda b: memoryview(bytes(b)),
        }
        for name, obj, read, _ in self.cases:
            want, pickled_again = read(obj), pickle.dumps(obj, 5)
            copies = [(f"protocol {p}", pickle.loads(pickle.dumps(obj, p))) for p in PROTOCOLS]
            pickled, buffers = out_of_band(obj)
            copies += [(f"out of band as {k}", pickle.loads(pickled, buffers=map(f, buffers))) for k, f in given.items()]
            copies.append(("deepcopy", copy.deepcopy(obj)))
            for how, loaded in copies:
                with self.subTest(type=name, by=how):
                    self.assertIs(type(loaded), type(obj))
                    self.assertEqual(read(loaded), want)
                    self.assertEqual(pickle.dumps(loaded, 5), pickled_again)

    def test_a_damaged_buffer_is_refused(self):
        def flipped(b, at):
            damaged = bytearray(b)
            damaged[at] ^= 0x10
            return damaged

        damages = [
            ("a byte flipped at the start", lambda b: flipped(b, 0), "damaged: CRC-32"),
            ("a byte flipped at the end", lambda b: flipped(b, -1), "damaged: CRC-32"),
            ("one byte short", lambda b: bytes(b)[:-1], "damaged: CRC-32"),
            ("one byte more", lambda b: bytes(b) + b"\0", "damaged: CRC-32"),
            ("not contiguous", lambda b: memoryview(bytes(b) * 2)[::2], "contiguous"),
        ]
        for name, obj, _, _ in self.cases:
            pickled, buffers = out_of_band(obj)
            for damage, make, message in damages:
                with self.subTest(type=name, damage=damage):
                    with self.assertRaisesRegex(Exception, message):
                        pickle.loads(pickled, buffers=[make(buffers[0])] + buffers[1:])
            # In band the block is most of the pickle.
            with self.subTest(type=name, damage="a byte flipped in the middle of the pickle, in band"):
                in_band = pickle.dumps(obj, 5)
                with self.assertRaisesRegex(ValueError, "damaged: CRC-32"):
                    pickle.loads(bytes(flipped(in_band, len(in_band) // 2)))

    def test_each_part_carries_zlibs_crc32_of_its_bytes(self):
        class parts(pickle.Unpickler):
            # Each part's recorded CRC-32 and zlib's of its bytes, the blocks in their places.
            seen = []

            def find_class(self, module, name):
                found = super().find_class(module, name)
                if (module, name) != ("ulvane.core.common", "_part"):
                    return found

                def check(graph, index, data, crc, blocks=()):
                    data, pieces, done = bytes(data), [], 0
                    for offset, block in blocks:
                        pieces += [data[done:offset], bytes(block)]
                        done = offset
                    parts.seen.append((crc, zlib.crc32(b"".join(pieces) + data[done:])))
                    return found(graph, index, data, crc, *([blocks] if blocks else []))

                return check

        # Long enough to be copied and checked on several threads.
        long = double_array_obj(array.array("d", (i / 7 for i in range(3_000_001))))
        for name, obj in [(name, obj) for name, obj, _, _ in self.cases] + [("3 * 10^6 numbers", long)]:
            for how, pickled, buffers in [(f"protocol {p}", pickle.dumps(obj, p), None) for p in PROTOCOLS] + [
                ("out of band", *out_of_band(obj))
            ]:
                with self.subTest(type=name, by=how):
                    parts.seen = []
                    parts(io.BytesIO(pickled), buffers=buffers).load()
                    self.assertTrue(parts.seen)
                    for recorded, computed in parts.seen:
                        self.assertEqual(recorded, computed)

    def test_crafted_blocks_are_refused_by_name(self):
        class crafted(pickle.Unpickler):
            # The arguments of every part changed by `change`.
            change = None

            def find_class(self, module, name):
                found = super().find_class(module, name)
                if (module, name) != ("ulvane.core.common", "_part"):
                    return found
                return lambda *arguments: found(*crafted.change(*arguments))

        changes = [
            ("an offset beyond the bytes", lambda g, i, d, c, b: (g, i, d, c, ((len(d) + 1, b[0][1]),)), ValueError,
             "block 0 at offset"),
            ("offsets out of order", lambda g, i, d, c, b: (g, i, d, c, ((1, b[0][1]), (0, b[0][1]))), ValueError,
             "block 1 at offset 0"),
            ("a block that is no pair", lambda g, i, d, c, b: (g, i, d, c, (b[0][1],)), TypeError,
             r"block 0 is not an \(offset, buffer\) pair"),
            ("a buffer that is none", lambda g, i, d, c, b: (g, i, d, c, ((b[0][0], 3.5),)), TypeError,
             "a bytes-like object is required"),
        ]
        pickled, buffers = out_of_band(self.cases[0][1])
        for what, change, error, message in changes:
            with self.subTest(change=what):
                crafted.change = change
                with self.assertRaisesRegex(error, message):
                    crafted(io.BytesIO(pickled), buffers=buffers).load()

    def test_positions_given_as_parameters_share_with_the_parameters_pickled_with_them(self):
        named, plain = parameter_obj(4.0, "x"), parameter_obj(6.0)
        positions = [(float(i), 0.0, 1.0) for i in range(P)] + [(named, plain, 2.0)]

        def box(pos):
            return potential.box(*q_vars(), material_obj.amorphous(2e-6, 1e-8), 10, 20, 30, pos=pos)

        f, q = box(positions), (0.02, 0.01, 0.03)
        moved = box(positions[:-1] + [(5.0, 7.0, 2.0)])(*q)
        # One parameter pickled before the potential, one after it.
        for how, load in SHARING_LOADS:
            with self.subTest(by=how):
                loaded_named, loaded_f, loaded_plain = load([named, f, plain])
                loaded_named.value, loaded_plain.value = 5.0, 7.0
                self.assertEqual(loaded_f(*q), moved)
                self.assertEqual(f(*q), box(positions)(*q))

    def test_large_arrays_sharing_their_elements_share_them_again(self):
        a = BIG[1][1]()
        for how, load in SHARING_LOADS:
            with self.subTest(by=how):
                b, c = load([a, copy.copy(a)])
                b[7] = -1.0
                self.assertEqual(c[7], -1.0)
                self.assertEqual(a[7], 7.0**0.5)

    def test_pickles_made_before_the_blocks_still_load(self):
        q = (0.01, 0.02, 0.03)

        def sphere(x):
            positions = [(0.0, 0.0, 0.0), (x, 1.5, -2.0), (3, 4, 5)]
            return potential.sphere(*q_vars(), material_obj.amorphous(2.07e-6, -1e-8, name="Si"), 25.0, 0.5, None,
                                    positions, "S", "n")

        for p, text in OLD_POTENTIALS.items():
            with self.subTest(protocol=p):
                x, f = old_pickle(text)
                self.assertEqual(functor_bytes(f), functor_bytes(sphere(5.0)))
                x.value = 7.0
                self.assertEqual(f(*q), sphere(7.0)(*q))
        a, shared, d, m = old_pickle(OLD_ARRAYS)
        self.assertEqual(bytes(memoryview(a)), bytes(memoryview(cplx_array_obj([1 + 2j, -3j, complex("nan+1j")]))))
        self.assertEqual((list(d), list(m)), ([1.5, -0.0], [True, False]))
        a[0] = 9
        self.assertEqual(shared[0], 9)


# The child: an array of 2 * 10^6 numbers (two of the threads of a long copy) dumped while two
# threads write it, one through `x[i] = v`, the other through its buffer without the GIL (ctypes
# releases it while memmove runs), each element between an old and a new value. Every pickle must
# load, out of band after the writers went on writing, into a state the array had: each element
# old or new. Prints each way's loads that failed or gave another element.
WRITTEN_MEANWHILE = r"""
import array, ctypes, pickle, threading
from ulvane.core.array import double_array_obj

N, ROUNDS = 2_000_000, 5
old = array.array("d", (float(i) for i in range(N)))
new = array.array("d", (-0.5 - i for i in range(N)))
x = double_array_obj(old)
raw = memoryview(x)
target = ctypes.addressof(ctypes.c_char.from_buffer(raw))
stop = threading.Event()

def by_items():
    while not stop.is_set():
        for values in (new, old):
            x[0], x[N // 2], x[N - 1] = values[0], values[N // 2], values[N - 1]

def by_buffer():
    while not stop.is_set():
        for values in (new, old):
            ctypes.memmove(target, values.buffer_info()[0], 8 * N)

def first_other_element(loaded, step=1 << 13):
    got, was, will = memoryview(loaded).cast("B"), memoryview(old).cast("B"), memoryview(new).cast("B")
    for s in range(0, len(got), step):
        if got[s : s + step] in (was[s : s + step], will[s : s + step]):
            continue
        for i in range(s, min(s + step, len(got)), 8):
            if got[i : i + 8] not in (was[i : i + 8], will[i : i + 8]):
                return i // 8
    return None

writers = [threading.Thread(target=by_items), threading.Thread(target=by_buffer)]
for w in writers:
    w.start()
ways = [("protocol 2", 2, False), ("protocol 4", 4, False), ("protocol 5", 5, False), ("out of band", 5, True)]
made = []
for _ in range(ROUNDS):
    for name, protocol, apart in ways:
        buffers = [] if apart else None
        made.append((name, pickle.dumps(x, protocol, buffer_callback=buffers.append if apart else None), buffers))
failed = {}
for name, data, buffers in made:
    try:
        at = first_other_element(pickle.loads(data, buffers=buffers))
        if at is not None:
            failed.setdefault(name, []).append(f"element {at}")
    except Exception as e:
        failed.setdefault(name, []).append(str(e)[:60])
stop.set()
for w in writers:
    w.join()
print(failed if failed else "every pickle loaded a state of the array")
"""


class WrittenMeanwhileTest(unittest.TestCase):
    def test_an_array_written_during_the_dump_loads_as_a_state_it_had(self):
        child = subprocess.run([sys.executable, "-c", WRITTEN_MEANWHILE], capture_output=True, text=True,
                               timeout=300)
        self.assertEqual(child.returncode, 0, child.stderr[-3000:])
        self.assertEqual(child.stdout.strip(), "every pickle loaded a state of the array")


SHARING_LOADS = [
    ("in band", lambda o: pickle.loads(pickle.dumps(o, 5))),
    ("out of band", lambda o: (lambda pickled, buffers: pickle.loads(pickled, buffers=buffers))(*out_of_band(o))),
    ("deepcopy", copy.deepcopy),
]


# The child: the pickles of potentials of a database material, loaded in a process that never
# opened the database; prints what the loaded potentials read.
LOAD_ELSEWHERE = r"""
import pickle, sys
sys.path.insert(0, sys.argv[1])
import test_pickling as t
for data in pickle.loads(sys.stdin.buffer.read()):
    print(t.functor_bytes(pickle.loads(data)).hex())
"""


class DatabaseMaterialTest(unittest.TestCase):
    """A pickle or a deep copy of a database material carries its database's tables: it loads
    after the files are gone, in a process that never opened them."""

    def setUp(self):
        with tempfile.TemporaryDirectory() as directory:
            silica = probe.database_material(directory)
            q = q_vars()
            self.potentials = [
                potential.sphere(*q, silica, parameter_obj(20.0), 0.5, source_obj(1.54), [(0, 0, 0), (30.0, 0, 0)]),
                potential.box(*q, silica, 10, 20, 30, src=source_obj(1.8, "A", "neutron"), name="B", notes="n"),
            ]
            self.pickles = pickle.dumps([pickle.dumps(f, p) for f in self.potentials for p in PROTOCOLS])
            self.copies = [copy.deepcopy(f) for f in self.potentials]

    def test_a_child_evaluates_the_pickles_bit_for_bit_once_the_files_are_gone(self):
        with tempfile.TemporaryDirectory() as elsewhere:
            child = subprocess.run(
                [sys.executable, "-c", LOAD_ELSEWHERE, str(pathlib.Path(__file__).resolve().parent)],
                input=self.pickles, capture_output=True, cwd=elsewhere, timeout=120)
        self.assertEqual(child.returncode, 0, child.stderr.decode()[-3000:])
        want = [functor_bytes(f).hex() for f in self.potentials for _ in PROTOCOLS]
        self.assertEqual(child.stdout.decode().splitlines(), want)

    def test_deep_copies_made_while_the_files_were_there_evaluate_alike(self):
        self.assertEqual([functor_bytes(c) for c in self.copies], [functor_bytes(f) for f in self.potentials])
        self.assertEqual([functor_bytes(copy.deepcopy(f)) for f in self.potentials],
                         [functor_bytes(f) for f in self.potentials])


def sld_bytes(material):
    """The potential of a sphere of the material, evaluated with neutrons and with X-rays: it
    follows the material's SLD bit for bit."""
    q = q_vars()
    return b"".join(functor_bytes(potential.sphere(*q, material, 20.0, 0.0, source))
                    for source in (source_obj(1.8, "A", "neutron"), source_obj(1.54)))


def outside_the_directory(root):
    """A database material whose material file was read as ../shared/materials.db."""
    (root / "work").mkdir()
    (root / "shared").mkdir()
    before = os.getcwd()
    os.chdir(root / "work")
    try:
        return [probe.database_material(".", material_path="../shared/materials.db")]
    finally:
        os.chdir(before)


class DatabaseCasesTest(unittest.TestCase):
    """Database materials pickled and deep-copied give their SLDs bit for bit once the files are
    gone, whatever the database's files are called or wherever they were."""

    ROWS = [
        ("two databases whose files have the same names, in two directories",
         lambda root: [probe.database_material(str(root)), probe.database_material(str(root / "b"), silicon_b=6.2)]),
        ("a database built in memory", lambda root: [probe.database_material(str(root), in_memory=True)]),
        ("a material file read through a relative path that leaves the directory", outside_the_directory),
    ]

    def test_each_database_loads_as_itself(self):
        for name, make in self.ROWS:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as directory:
                    (pathlib.Path(directory) / "b").mkdir()
                    materials = make(pathlib.Path(directory))
                    want = [sld_bytes(m) for m in materials]
                    pickles = [pickle.dumps(materials, p) for p in PROTOCOLS]
                    copies = copy.deepcopy(materials)
                self.assertEqual(len(set(want)), len(want))
                for data in pickles:
                    self.assertEqual([sld_bytes(m) for m in pickle.loads(data)], want)
                self.assertEqual([sld_bytes(m) for m in copies], want)


# The child: every truncation and every byte flipped of each type's pickles (protocols 2 and 5),
# and archive bytes cut short under a valid CRC, within 2 GiB of address space.
DAMAGE = r"""
import io, pickle, resource, sys, zlib
sys.path.insert(0, sys.argv[1])
import test_pickling as t
from ulvane.core import common

resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))

class cut_archive(pickle.Unpickler):
    # The archive bytes of every part cut to `keep` bytes, with their CRC made to match.
    keep = 0
    was_cut = False
    def find_class(self, module, name):
        found = super().find_class(module, name)
        if (module, name) != ("ulvane.core.common", "_part"):
            return found
        def cut(graph, index, data, crc):
            cut_archive.was_cut |= cut_archive.keep < len(data)
            data = data[: cut_archive.keep]
            return found(graph, index, data, zlib.crc32(data))
        return cut

refused = same = 0
for name, make, read in t.CASES:
    for original in make():
        want = t.as_bytes(read, original)
        for protocol in (2, 5):
            data = pickle.dumps(original, protocol)
            for n in range(len(data)):
                try:
                    pickle.loads(data[:n])
                except Exception:
                    refused += 1
                else:
                    sys.exit(f"{name}: a pickle cut to {n} of {len(data)} bytes loaded")
            for i in range(len(data)):
                damaged = bytearray(data)
                damaged[i] ^= 0xFF
                try:
                    loaded = pickle.loads(bytes(damaged))
                    ok = t.as_bytes(read, loaded) == want
                except Exception:
                    refused += 1
                else:
                    if not ok:
                        sys.exit(f"{name}: byte {i} of {len(data)} flipped loaded another object")
                    same += 1
        data = pickle.dumps(original, 5)
        for keep in range(len(data)):
            cut_archive.keep, cut_archive.was_cut = keep, False
            try:
                cut_archive(io.BytesIO(data)).load()
            except Exception:
                refused += 1
            else:
                if cut_archive.was_cut:
                    sys.exit(f"{name}: an archive part cut to {keep} bytes loaded")
print(f"refused {refused}, harmless {same}")
"""


class DamageTest(unittest.TestCase):
    def test_damaged_pickles_are_refused_in_a_child_that_exits_normally(self):
        here = str(pathlib.Path(__file__).resolve().parent)
        child = subprocess.run([sys.executable, "-c", DAMAGE, here], capture_output=True, text=True, timeout=600)
        self.assertEqual(child.returncode, 0, child.stderr[-3000:] + child.stdout[-3000:])
        self.assertRegex(child.stdout, r"refused \d+, harmless \d+")


if __name__ == "__main__":
    unittest.main()
