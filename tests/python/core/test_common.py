"""ulvane.core.common: encode, decode and _repr_object."""

import re
import unittest

from ulvane.core import common
from ulvane.core.entities import variable_obj


class TextTest(unittest.TestCase):
    def test_encode_gives_utf8_and_passes_bytes(self):
        self.assertEqual(common.encode("Å ng"), b"\xc3\x85 ng")
        data = b"\xff raw"
        self.assertIs(common.encode(data), data)

    def test_decode_reads_utf8_and_passes_str(self):
        self.assertEqual(common.decode(b"\xc3\x85 ng"), "Å ng")
        text = "already text"
        self.assertIs(common.decode(text), text)
        with self.assertRaises(UnicodeDecodeError):
            common.decode(b"\xff")

    def test_other_types_are_refused(self):
        for function in (common.encode, common.decode):
            with self.subTest(function=function.__name__):
                with self.assertRaises(TypeError):
                    function(1)

    def test_encode_refuses_lone_surrogates(self):
        with self.assertRaises(UnicodeEncodeError):
            common.encode("\udc80")


class ReprTest(unittest.TestCase):
    def test_the_identity_form_names_the_type_and_address(self):
        variable = variable_obj("qx")
        self.assertRegex(common._repr_object(variable),
                         "^" + re.escape("<ulvane.core.entities.variable_obj object at ") + "0x[0-9a-f]+>$")
        self.assertIn(f"{id(variable):x}", common._repr_object(variable))


if __name__ == "__main__":
    unittest.main()
