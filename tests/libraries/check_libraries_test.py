"""Checks scripts/check-libraries.py on small archives compiled in a temporary folder.

  VYK_CHECK_CXX=COMPILER python3 check_libraries_test.py   (c++ when not set)
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-libraries.py")
spec = importlib.util.spec_from_file_location("check_libraries", SCRIPT)
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)

COMPILER = os.environ.get("VYK_CHECK_CXX") or "c++"

# Two libraries, "low" below "high". The class Gauge is declared for both; its
# members are defined in low, except those the sources below add.
HEADER = """#pragma once
namespace kit_detail { int Twice(int value); }
class Gauge {
public:
    int Read() const;
    int Scaled() const;
    struct Part { int Size() const; int Count() const; };
};
int HighHelper(int value);
int Limit();
inline int Half(int value) { return value / 2; }
"""
LOW = {
    "Gauge.cpp": '#include "kit.h"\nint Gauge::Read() const { return Half(2); }\n'
                 'int Gauge::Scaled() const { return kit_detail::Twice(Read()); }\n'
                 'int Gauge::Part::Count() const { return 3; }\n',
    "Twice.cpp": '#include "kit.h"\nnamespace kit_detail { int Twice(int value) { return 2 * value; } }\n',
}
HIGH = {
    "High.cpp": '#include "kit.h"\nint HighHelper(int value) { return Gauge().Read() + Half(value); }\n'
                'namespace kit_detail { int Thrice(int value) { return 3 * value; } }\n',
}
# A call from low up to high.
UPWARD = {"Up.cpp": '#include "kit.h"\nint Gauge::Part::Size() const { return HighHelper(2); }\n'}
# A weak default of Limit, and strong definitions that override it.
WEAK_LIMIT = {"Limit.cpp": '#include "kit.h"\n__attribute__((weak)) int Limit() { return 1; }\n'}
STRONG_LIMIT = {"StrongLimit.cpp": '#include "kit.h"\nint Limit() { return 7; }\n'}
# A member of the nested class Gauge::Part defined in high, and one in low.
PART_SIZE = '#include "kit.h"\nint Gauge::Part::Size() const { return 4; }\n'


def compile_library(folder, name, sources, shared=False):
    """Compiles the sources into folder/libNAME.a (or .so); returns its path."""
    objects = []
    for file, text in sources.items():
        source = os.path.join(folder, f"{name}_{file}")
        with open(source, "w", encoding="utf-8") as stream:
            stream.write(text)
        objects.append(source[:-4] + ".o")
        subprocess.run([COMPILER, "-std=c++20", "-fPIC", "-c", "-I", folder, source, "-o", objects[-1]], check=True)
    if shared:
        library = os.path.join(folder, f"lib{name}.so")
        subprocess.run([COMPILER, "-shared", *objects, "-o", library], check=True)
        return library
    library = os.path.join(folder, f"lib{name}.a")
    subprocess.run(["ar", "rcs", library, *objects], check=True)
    return library


@unittest.skipUnless(shutil.which(COMPILER) and shutil.which("nm") and shutil.which("ar"),
                     f"needs {COMPILER}, nm and ar to build the archives it checks")
class CheckLibrariesTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        with open(os.path.join(self.folder, "kit.h"), "w", encoding="utf-8") as stream:
            stream.write(HEADER)

    def libraries(self, low_extra=None, high_extra=None, shared=False):
        """A new pair of archives (or shared objects), bottom first, in a folder of its own."""
        folder = tempfile.mkdtemp(dir=self.folder)
        shutil.copy(os.path.join(self.folder, "kit.h"), folder)
        low = compile_library(folder, "low", {**LOW, **(low_extra or {})}, shared)
        high = compile_library(folder, "high", {**HIGH, **(high_extra or {})}, shared)
        return [low, high]

    def member_faults(self, libraries, block):
        architecture = os.path.join(self.folder, "ARCHITECTURE.md")
        with open(architecture, "w", encoding="utf-8") as stream:
            stream.write(f"# Libraries\n```split-classes\n{block}```\n")
        return checker.member_faults(libraries, architecture, checker.declared_namespaces(self.folder))

    def test_libraries_whose_links_point_down_pass(self):
        self.assertEqual(checker.upward_links(self.libraries()), [])

    def test_a_planted_upward_call_is_reported_with_both_libraries(self):
        faults = checker.upward_links(self.libraries(low_extra=UPWARD))
        self.assertEqual(faults, ["low needs HighHelper(int), defined above it in high"])
        # Taken in the other order, high's call of low points up instead.
        self.assertEqual(checker.upward_links(list(reversed(self.libraries()))),
                         ["high needs Gauge::Read() const, defined above it in low"])

    def test_a_weak_default_overridden_above_is_reported(self):
        # Half, inline, is weak in both libraries, and a default overridden
        # in its own library stays there: neither is a fault.
        cases = [
            # (low's extra sources, high's, faults expected)
            (WEAK_LIMIT, None, []),
            ({**WEAK_LIMIT, **STRONG_LIMIT}, None, []),
            (WEAK_LIMIT, STRONG_LIMIT, ["low defines Limit() weak, overridden above it in high"]),
        ]
        for low, high, faults in cases:
            with self.subTest(low=sorted(low), high=sorted(high or {})):
                for shared in (False, True):
                    self.assertEqual(checker.upward_links(self.libraries(low, high, shared)), faults)

    def test_shared_objects_are_read_by_their_dynamic_symbols(self):
        self.assertEqual(checker.upward_links(self.libraries(shared=True)), [])
        self.assertEqual(checker.upward_links(self.libraries(low_extra=UPWARD, shared=True)),
                         ["low needs HighHelper(int), defined above it in high"])
        split = self.libraries(high_extra={"Part.cpp": PART_SIZE}, shared=True)
        self.assertEqual(checker.split_classes(split, checker.declared_namespaces(self.folder)),
                         {"Gauge::Part": ["low", "high"]})

    def test_the_script_exits_one_with_the_fault_and_zero_when_clean(self):
        for extra, code in ((None, 0), (UPWARD, 1)):
            result = subprocess.run([sys.executable, SCRIPT, "links", *self.libraries(low_extra=extra)],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, code, result.stdout + result.stderr)
            self.assertEqual(bool(result.stdout.strip()), code == 1)

    def test_classes_with_members_in_two_libraries_match_the_list_both_ways(self):
        # Gauge::Part is split when its size is defined in high; functions of
        # the namespace kit_detail, defined in both libraries, never count.
        split = self.libraries(high_extra={"Part.cpp": PART_SIZE})
        whole = self.libraries(low_extra={"Part.cpp": PART_SIZE})
        cases = [
            # (libraries, block, faults expected, a text each fault holds)
            (whole, "", 0, ""),
            (split, "Gauge::Part  low,high  its size is measured above\n", 0, ""),
            (split, "", 1, "Gauge::Part: members defined in low, high, not listed"),
            (split, "Gauge::Part  low  wrong libraries\n", 1, "but its members are defined in low,high"),
            (whole, "Gauge::Part  low,high  gone\n", 1, "no longer has members in two libraries"),
            (whole, "Gauge::Part\n", 1, "not CLASS LIBRARY"),
        ]
        for libraries, block, count, text in cases:
            with self.subTest(block=block, libraries=[os.path.basename(path) for path in libraries]):
                faults = self.member_faults(libraries, block)
                self.assertEqual(len(faults), count, faults)
                self.assertTrue(all(text in fault for fault in faults), faults)


if __name__ == "__main__":
    unittest.main()
