#!/usr/bin/env python3
"""The layer check on small trees made for each fault, and on the headless host itself."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import headless_layers  # noqa: E402

HEADLESS = pathlib.Path(__file__).resolve().parents[2] / "headless"


def tree(files):
    """A temporary headless/ folder with these files ({path: [included paths]})."""
    folder = tempfile.TemporaryDirectory()
    root = pathlib.Path(folder.name)
    for path, includes in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text("".join(f'#include "headless/{name}"\n' for name in includes) + "int x;\n")
    return folder


class LayerCheck(unittest.TestCase):
    # (what, files, the fault expected or None)
    CASES = [
        ("downward and sideways includes are fine",
         {"os/A.h": [], "gl/B.h": ["os/A.h"], "gl/B.cpp": ["gl/B.h", "gl/C.h"], "gl/C.h": [],
          "commands/Command.h": ["gl/B.h"], "commands/x/X.cpp": ["commands/Command.h", "commands/x/Y.h"],
          "commands/x/Y.h": [], "main.cpp": ["commands/x/Y.h"]}, None),
        ("a lower layer including a higher one",
         {"core/P.h": [], "gl/B.cpp": ["core/P.h"]}, "gl/B.cpp: includes headless/core/P.h from a higher layer"),
        ("the library including the program's commands",
         {"commands/Command.h": [], "session/S.cpp": ["commands/Command.h"]}, "from a higher layer"),
        ("a layer including the program's root",
         {"main.h": [], "os/A.cpp": ["main.h"]}, "os/A.cpp: includes headless/main.h from a higher layer"),
        ("one command including another's folder",
         {"commands/render/R.h": [], "commands/preview/P.cpp": ["commands/render/R.h"]},
         "commands/preview/P.cpp: includes headless/commands/render/R.h from another command's folder"),
        ("two pieces of one layer using each other through their sources",
         {"core/A.h": [], "core/A.cpp": ["core/B.h"], "core/B.h": [], "core/B.cpp": ["core/A.h"]},
         "pieces that use each other: core/A, core/B"),
        ("a system's source counted with its piece",
         {"gl/C.h": [], "gl/CLinux.cpp": ["gl/D.h"], "gl/D.h": ["gl/C.h"]}, "pieces that use each other: gl/C, gl/D"),
        ("an include of a file that is not there",
         {"os/A.cpp": ["os/Gone.h"]}, "os/A.cpp: includes headless/os/Gone.h, which does not exist"),
        ("a folder of thirty files",
         {f"media/M{i}.h": [] for i in range(30)}, None),
        ("a folder of thirty-one files",
         {f"media/M{i}.h": [] for i in range(31)}, "media/: 31 files, more than 30"),
    ]

    def test_cases(self):
        for what, files, expected in self.CASES:
            with self.subTest(what), tree(files) as folder:
                faults = headless_layers.check(folder)
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertTrue(any(expected in fault for fault in faults), faults)

    def test_the_headless_host_keeps_its_layers(self):
        self.assertEqual(headless_layers.check(HEADLESS), [])


if __name__ == "__main__":
    unittest.main()
