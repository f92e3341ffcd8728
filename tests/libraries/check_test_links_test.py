"""Checks scripts/check-test-links.py on small link files written in a temporary folder.

  python3 check_test_links_test.py
"""
import importlib.util
import os
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-test-links.py")
spec = importlib.util.spec_from_file_location("check_test_links", SCRIPT)
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)

ORDER = "order base core scene io top\n"
LIBRARIES = ("links base\nlinks core base\nlinks scene core\nlinks io scene\nlinks top io\n"
             "links support base gtest\nlinks gtest\n")


class CheckTestLinks(unittest.TestCase):
    def run_checker(self, lines):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "test-links.txt")
            with open(path, "w", encoding="utf-8") as stream:
                stream.write(ORDER + LIBRARIES + lines)
            return checker.faults(*checker.read(path))

    def test_each_case_gives_its_faults(self):
        cases = [
            ("a program on its library and the support passes",
             "tests t_scene scene\nlinks t_scene scene support gtest\n", []),
            ("a program on a library below its own passes",
             "tests t_scene scene\nlinks t_scene core support\n", []),
            ("a program naming the library above fails",
             "tests t_scene scene\nlinks t_scene scene io support\n",
             ["t_scene links io, which sits above scene, the library its folder tests"]),
            ("a library above reached through the top library fails once each",
             "tests t_core core\nlinks t_core top\n",
             ["t_core links scene, which sits above core, the library its folder tests",
              "t_core links io, which sits above core, the library its folder tests",
              "t_core links top, which sits above core, the library its folder tests"]),
            ("a library above reached through a support target fails",
             "tests t_scene scene\nlinks t_scene scene helper\nlinks helper top\n",
             ["t_scene links io, which sits above scene, the library its folder tests",
              "t_scene links top, which sits above scene, the library its folder tests"]),
            ("the top program may link everything",
             "tests t_top top\nlinks t_top top support\n", []),
            ("a program whose library is unknown fails",
             "tests t_odd odd\nlinks t_odd base\n",
             ["t_odd: its library odd is not one of the SDK's libraries"]),
            ("a program without a link line fails",
             "tests t_scene scene\n", ["t_scene: its link line is not listed"]),
            ("a file without programs fails", "", ["no test program is listed"]),
        ]
        for name, lines, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.run_checker(lines), expected)

    def test_an_unreadable_line_is_refused(self):
        with self.assertRaises(ValueError):
            self.run_checker("tests t_scene\n")


if __name__ == "__main__":
    unittest.main()
