"""The array wrappers: elements, the buffer protocol without copies, C-level sharing."""

import array
import struct
import unittest

import _ulvane_probe as probe
from ulvane.core.array import cplx_array_obj, double_array_obj, mask_array_obj

# type, values, buffer format, item size, struct format of one element
TYPES = [
    (double_array_obj, [1.5, -2.0, 3.0], "d", 8, "d"),
    (mask_array_obj, [True, False, True], "?", 1, "?"),
    (cplx_array_obj, [1 + 2j, -3j, 4.0], "Zd", 16, "dd"),
]


def packed(item_format, values):
    if item_format == "dd":
        return b"".join(struct.pack("dd", complex(v).real, complex(v).imag) for v in values)
    return b"".join(struct.pack(item_format, v) for v in values)


class ElementTest(unittest.TestCase):
    def test_length_indexing_and_assignment(self):
        for array_type, values, *_ in TYPES:
            with self.subTest(type=array_type.__name__):
                wrapper = array_type(values)
                self.assertEqual(len(wrapper), 3)
                self.assertEqual(list(wrapper), values)
                self.assertEqual(wrapper[-1], values[-1])
                wrapper[0] = values[1]
                self.assertEqual(wrapper[0], values[1])
                with self.assertRaises(IndexError):
                    wrapper[3]
                with self.assertRaises(IndexError):
                    wrapper[-4] = values[0]
                with self.assertRaises(TypeError):
                    del wrapper[0]

    def test_any_iterable_is_accepted(self):
        self.assertEqual(list(double_array_obj(x / 2 for x in range(3))), [0.0, 0.5, 1.0])
        self.assertEqual(list(cplx_array_obj((1, 2.5))), [1 + 0j, 2.5 + 0j])
        self.assertEqual(list(mask_array_obj([0, 2, "", "x"])), [False, True, False, True])
        self.assertEqual(len(double_array_obj([])), 0)

    def test_bad_values_are_refused(self):
        with self.assertRaises(TypeError):
            double_array_obj(5)
        with self.assertRaises(TypeError):
            double_array_obj([1.0, "2"])
        with self.assertRaises(TypeError):
            cplx_array_obj(["1j"])
        wrapper = double_array_obj([1.0])
        with self.assertRaises(TypeError):
            wrapper[0] = None
        self.assertEqual(wrapper[0], 1.0)


class BufferTest(unittest.TestCase):
    def test_the_buffer_has_the_format_and_layout_of_the_elements(self):
        for array_type, values, buffer_format, item_size, item_format in TYPES:
            with self.subTest(type=array_type.__name__):
                view = memoryview(array_type(values))
                self.assertEqual((view.format, view.itemsize, view.shape, view.ndim, view.readonly),
                                 (buffer_format, item_size, (3,), 1, False))
                self.assertEqual(view.tobytes(), packed(item_format, values))

    def test_a_memoryview_shares_the_elements(self):
        wrapper = double_array_obj([1.0, 2.0, 3.0])
        view = memoryview(wrapper)
        view[0] = 10.0
        self.assertEqual(wrapper[0], 10.0)
        wrapper[2] = 30.0
        self.assertEqual(view[2], 30.0)
        raw = view.cast("B")
        raw[8:16] = struct.pack("d", 20.0)
        self.assertEqual(wrapper[1], 20.0)

    def test_a_view_outlives_its_wrapper(self):
        view = memoryview(mask_array_obj([True, False]))
        self.assertEqual(view.tolist(), [True, False])

    def test_an_empty_array_gives_an_empty_buffer(self):
        view = memoryview(cplx_array_obj([]))
        self.assertEqual((len(view), view.tobytes()), (0, b""))

    def test_array_array_reads_and_writes_through_the_buffer(self):
        wrapper = double_array_obj([1.0, 2.0])
        copy = array.array("d")
        copy.frombytes(memoryview(wrapper).cast("B"))
        self.assertEqual(copy.tolist(), [1.0, 2.0])
        memoryview(wrapper)[:] = array.array("d", [5.0, 6.0])
        self.assertEqual(list(wrapper), [5.0, 6.0])

    def test_a_buffer_of_the_element_format_is_read_in_one_pass_and_copied(self):
        source = array.array("d", [0.25, 0.5, 0.75])
        wrapper = double_array_obj(source)
        self.assertEqual(list(wrapper), [0.25, 0.5, 0.75])
        source[0] = 9.0
        self.assertEqual(wrapper[0], 0.25)
        flags = bytearray(b"\x00\x01\x07")
        mask = mask_array_obj(memoryview(flags).cast("?"))
        self.assertEqual(list(mask), [False, True, True])
        self.assertEqual(list(cplx_array_obj(memoryview(cplx_array_obj([1j, 2])))), [1j, 2 + 0j])

    def test_a_buffer_of_another_format_is_converted_element_by_element(self):
        self.assertEqual(list(double_array_obj(array.array("i", [1, -2]))), [1.0, -2.0])
        self.assertEqual(list(mask_array_obj(array.array("b", [0, 3]))), [False, True])


class SharingTest(unittest.TestCase):
    def test_a_wrapper_made_from_a_handle_shares_its_elements(self):
        for array_type, values, *_ in TYPES:
            with self.subTest(type=array_type.__name__):
                wrapper = array_type(values)
                shared = probe.share(wrapper)
                self.assertIs(type(shared), array_type)
                shared[1] = values[0]
                self.assertEqual(wrapper[1], values[0])

    def test_a_view_keeps_the_elements_after_the_wrapper_adopts_new_ones(self):
        wrapper = double_array_obj([1.0, 2.0])
        view = memoryview(wrapper)
        probe.adopt_double_array(wrapper, [7.0])
        self.assertEqual((list(wrapper), view.tolist()), ([7.0], [1.0, 2.0]))


if __name__ == "__main__":
    unittest.main()
