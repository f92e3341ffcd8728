"""Checks scripts/check-includes.py on small trees made in a temporary folder."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes.py")
spec = importlib.util.spec_from_file_location("check_includes", SCRIPT)
checker = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checker)

TABLE = """# Architecture
```layers
layer bottom
  vyksdk/base        values
layer middle
  vyksdk/left        one side
  vyksdk/right       the other side
layer top
  vyksdk/top         uses everything
{extra}```
"""

# A tree whose includes all point down.
CLEAN = {
    "vyksdk/base/Base.h": "#pragma once\n#include <vector>\n#include \"vyksdk/missing/Gone.h\"\n",
    "vyksdk/left/Left.h": "#include \"vyksdk/base/Base.h\"\n",
    "vyksdk/right/Right.cpp": "#include \"../base/Base.h\"\n",
    "vyksdk/top/Top.cpp": "#include \"vyksdk/left/Left.h\"\n#include \"vyksdk/right/Right.cpp\"\n",
}


def make_tree(root, files, extra=""):
    with open(os.path.join(root, "ARCHITECTURE.md"), "w", encoding="utf-8") as stream:
        stream.write(TABLE.format(extra=extra))
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as stream:
            stream.write(text)


def faults_of(files, extra=""):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files, extra)
        faults, _ = checker.check(root, os.path.join(root, "ARCHITECTURE.md"))
        return faults


class CheckIncludesTest(unittest.TestCase):
    def check_cases(self, table, tree, cases):
        """Checks each (what, files changed or added, a fault line or None for none) on tree under table."""
        for what, files, expected in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**tree, **files})
                with open(os.path.join(root, "ARCHITECTURE.md"), "w", encoding="utf-8") as stream:
                    stream.write(table)
                faults, _ = checker.check(root, os.path.join(root, "ARCHITECTURE.md"))
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertTrue(any(fault.endswith(expected) for fault in faults), faults)

    def test_passes_a_tree_whose_includes_point_down(self):
        self.assertEqual(faults_of(CLEAN), [])

    def test_reports_each_bad_include_with_its_line_and_layers(self):
        # (what is wrong, files changed or added, extra table lines, a fault line the check must print)
        cases = [
            ("an include of a higher layer",
             {"vyksdk/base/Base.cpp": "\n#include \"vyksdk/top/Top.cpp\"\n"}, "",
             "vyksdk/base/Base.cpp:2 -> vyksdk/top/Top.cpp (vyksdk/base in layer bottom includes up to vyksdk/top in layer top)"),
            ("a relative include of a higher layer",
             {"vyksdk/left/Left.cpp": "# include \"../top/Top.cpp\"\n"}, "",
             "vyksdk/left/Left.cpp:1 -> vyksdk/top/Top.cpp (vyksdk/left in layer middle includes up to vyksdk/top in layer top)"),
            ("an include of a folder beside",
             {"vyksdk/left/Left.cpp": "#include <vyksdk/right/Right.cpp>\n"}, "",
             "vyksdk/left/Left.cpp:1 -> vyksdk/right/Right.cpp (vyksdk/left in layer middle includes beside vyksdk/right in layer middle)"),
            ("a folder missing from the table",
             {"components/extra/Extra.h": "\n"}, "",
             "components/extra: a source folder missing from the layer table"),
            ("a listed folder without sources",
             {}, "layer empty\n  vyksdk/empty   nothing\n",
             "vyksdk/empty: listed in the layer table but holds no source files"),
            ("an arrow still to remove that is gone",
             {}, "remove vyksdk/base -> vyksdk/top   was here\n",
             "vyksdk/base -> vyksdk/top is gone: remove it from the list"),
            ("a listed arrow that points down",
             {}, "remove vyksdk/top -> vyksdk/left   allowed anyway\n",
             "vyksdk/top -> vyksdk/left points down: remove it from the list"),
            ("a kept arrow that closes a cycle",
             {"vyksdk/base/Base.cpp": "#include \"vyksdk/left/Left.h\"\n",
              "vyksdk/left/Left.h": "#include \"vyksdk/base/Base.h\"\n"},
             "keep vyksdk/base -> vyksdk/left   for the test\n",
             "folder cycle: vyksdk/base -> vyksdk/left -> vyksdk/base"),
        ]
        for what, files, extra, expected in cases:
            with self.subTest(what):
                faults = faults_of({**CLEAN, **files}, extra)
                self.assertTrue(any(fault.endswith(expected) for fault in faults), faults)

    def test_a_source_file_may_include_any_folder_of_its_library(self):
        # base and left form one library, right and top the next.
        libraries = """# Architecture
```layers
library low
layer bottom
  vyksdk/base        values
layer middle
  vyksdk/left        one side
library high
layer upper
  vyksdk/right       the other side
layer top
  vyksdk/top         uses everything
```
"""
        cases = [
            ("a source file includes a higher folder of its library",
             {"vyksdk/base/Base.cpp": "#include \"vyksdk/left/Left.h\"\n"}, None),
            ("a header includes a higher folder of its library",
             {"vyksdk/base/Base2.h": "#include \"vyksdk/left/Left.h\"\n"},
             "vyksdk/base/Base2.h:1 -> vyksdk/left/Left.h (vyksdk/base in layer bottom includes up to vyksdk/left in layer middle)"),
            ("a source file includes a folder of a higher library",
             {"vyksdk/left/Left.cpp": "#include \"vyksdk/right/Right.cpp\"\n"},
             "vyksdk/left/Left.cpp:1 -> vyksdk/right/Right.cpp (vyksdk/left in layer middle includes up to vyksdk/right in layer upper)"),
        ]
        self.check_cases(libraries, CLEAN, cases)

    def test_keeps_the_subfolders_of_a_folder_listed_apart(self):
        # formats/ holds the list, which may include every format; a format's
        # own subfolders belong to it.
        table = """# Architecture
```layers
library low
layer bottom
  vyksdk/base            values
library formats
layer tools
  vyksdk/formats/a/tool  the first format's toolkit
layer formats
  vyksdk/formats/a       one format
  vyksdk/formats/b       another format
layer list
  vyksdk/formats         the list of formats
apart vyksdk/formats     formats stay apart
```
"""
        tree = {
            "vyksdk/base/Base.h": "#pragma once\n",
            "vyksdk/formats/a/tool/Tool.h": "#include \"vyksdk/base/Base.h\"\n",
            "vyksdk/formats/a/A.h": "#include \"vyksdk/formats/a/tool/Tool.h\"\n",
            "vyksdk/formats/a/A.cpp": "#include \"vyksdk/formats/a/A.h\"\n#include \"vyksdk/formats/List.h\"\n",
            "vyksdk/formats/b/B.h": "#include \"vyksdk/base/Base.h\"\n",
            "vyksdk/formats/List.h": "#pragma once\n",
            "vyksdk/formats/List.cpp": "#include \"vyksdk/formats/a/A.h\"\n#include \"vyksdk/formats/b/B.h\"\n",
        }
        cases = [
            ("a format includes its own toolkit, and the list every format", {}, None),
            ("a source file of one format includes another format's header",
             {"vyksdk/formats/b/B.cpp": "#include \"vyksdk/formats/a/A.h\"\n"},
             "vyksdk/formats/b/B.cpp:1 -> vyksdk/formats/a/A.h (vyksdk/formats/b and vyksdk/formats/a are kept apart)"),
            ("a format's toolkit includes another format",
             {"vyksdk/formats/a/tool/Tool.cpp": "\n#include \"vyksdk/formats/b/B.h\"\n"},
             "vyksdk/formats/a/tool/Tool.cpp:2 -> vyksdk/formats/b/B.h (vyksdk/formats/a and vyksdk/formats/b are kept apart)"),
        ]
        self.check_cases(table, tree, cases)
        self.assertTrue(any("no folder of the table lies below it" in fault
                            for fault in faults_of(CLEAN, "apart vyksdk/top   nothing below\n")))

    def test_a_gathering_header_collects_leaf_headers_for_callers_only(self):
        # base/All.h gathers a leaf header of a higher folder: no arrow, no cycle.
        gathered = {**CLEAN,
                    "vyksdk/base/All.h": "// The list.\n#pragma once\n\n#include \"vyksdk/top/Paths.h\"\n",
                    "vyksdk/top/Paths.h": "#pragma once\ninline constexpr int kPath = 1;\n"}
        rule = "gather vyksdk/base/All.h   the public list\n"
        self.assertEqual(faults_of(gathered, rule), [])
        cases = [
            ("a gathered header that includes a file of the tree",
             {"vyksdk/top/Paths.h": "#include \"vyksdk/left/Left.h\"\n"}, rule,
             "vyksdk/base/All.h gathers vyksdk/top/Paths.h, which includes vyksdk/left/Left.h: "
             "it gathers leaf headers only"),
            ("a gathering header that holds more than includes",
             {"vyksdk/base/All.h": "#pragma once\n#include \"vyksdk/top/Paths.h\"\nint kMore;\n"}, rule,
             "vyksdk/base/All.h:3: a gathering header holds includes only"),
            ("a source file of the tree that includes the gathering header",
             {"vyksdk/left/Left.cpp": "#include \"vyksdk/base/All.h\"\n"}, rule,
             "vyksdk/left/Left.cpp:1 -> vyksdk/base/All.h (a gathering header is for callers: "
             "include the header it gathers)"),
            ("a listed header that does not exist",
             {}, "gather vyksdk/base/Gone.h   was here\n", "gather vyksdk/base/Gone.h: no such source file"),
            ("an unlisted header that includes up",
             {}, "", "vyksdk/base/All.h:4 -> vyksdk/top/Paths.h (vyksdk/base in layer bottom includes up to "
                     "vyksdk/top in layer top)"),
        ]
        for what, files, extra, expected in cases:
            with self.subTest(what):
                faults = faults_of({**gathered, **files}, extra)
                self.assertTrue(any(fault.endswith(expected) for fault in faults), faults)

    def test_tolerates_an_arrow_still_to_remove(self):
        upward = {**CLEAN, "vyksdk/base/Base.cpp": "#include \"vyksdk/top/Top.cpp\"\n"}
        self.assertEqual(faults_of(upward, "remove vyksdk/base -> vyksdk/top   being moved\n"), [])

    def test_the_script_exits_non_zero_only_on_a_fault(self):
        for files, status in [(CLEAN, 0), ({**CLEAN, "vyksdk/left/Up.cpp": "#include \"vyksdk/top/Top.cpp\"\n"}, 1)]:
            with self.subTest(status=status), tempfile.TemporaryDirectory() as root:
                make_tree(root, files)
                run = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                self.assertEqual("vyksdk/left/Up.cpp:1 -> vyksdk/top/Top.cpp" in run.stdout, status == 1)


if __name__ == "__main__":
    unittest.main()
