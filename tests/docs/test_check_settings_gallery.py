#!/usr/bin/env python3
"""The settings gallery's check on small pages made for each fault, then on docs/settings.md.

    test_check_settings_gallery.py [FFGLHOST PLUGIN...]

With the host and the plug-ins, the real page is checked against them too.
"""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import check_settings_gallery as gallery  # noqa: E402

# What `ffglhost info` prints for a small plug-in, its columns as the host lays them out.
INFO = """\
Plug-in      Small Effect
ID           SMAL
Type         effect

Parameters (4)
  #  Name        Display name  Type      Default  Range        Notes
  0  Mode        Mode          option    Soft     0 .. 1       options: Hard (0), Soft (1), Alpha (Key) (2)
  1  Edge_Width  Edge Width    standard  0.25     0 .. 2
  2  Reset       Reset         event     0        0 .. 1
  3  Grow        Grow          standard  0        -1 .. 1
"""

TABLE = """\
## Small Effect

| Setting | Range | Default | What it does |
| --- | --- | --- | --- |
| Mode | Hard, Soft, Alpha (Key) | Soft | how |
| Edge Width | 0 .. 2 | 0.25 | how wide |
| Reset | button | — | starts again |
| Grow | -1 .. 1 | 0 | grows |
"""

STRIPS = """
### Mode

| Hard | Soft (default) | Alpha (Key) |
| --- | --- | --- |
| ![Mode = Hard](g/a.jpg) | ![Mode = Soft](g/a.jpg) | ![Mode = Alpha (Key)](g/a.jpg) |

### Edge Width

| 0 (min) | 0.25 (default) | 2 (max) |
| --- | --- | --- |
| ![Edge Width = 0](g/a.jpg) | ![Edge Width = 0.25](g/a.jpg) | ![Edge Width = 2](g/a.jpg) |

### Reset

| before | after |
| --- | --- |
| ![Reset, before](g/a.jpg) | ![Reset, after](g/a.jpg) |

### Grow

| -1 (min) | 0 (default) | 1 (max) |
| --- | --- | --- |
| ![Grow = -1](g/a.jpg) | ![Grow = 0](g/a.jpg) | ![Grow = 1](g/a.jpg) |
"""


class ReadingInfo(unittest.TestCase):
    def test_the_table_as_the_host_prints_it(self):
        name, parameters = gallery.parse_info(INFO)
        self.assertEqual(name, "Small Effect")
        self.assertEqual([(p.name, p.display, p.type, p.default, p.low, p.high) for p in parameters],
                         [("Mode", "Mode", "option", "Soft", "0", "1"),
                          ("Edge_Width", "Edge Width", "standard", "0.25", "0", "2"),
                          ("Reset", "Reset", "event", "0", "0", "1"),
                          ("Grow", "Grow", "standard", "0", "-1", "1")])
        self.assertEqual(parameters[0].options, ["Hard", "Soft", "Alpha (Key)"])


class GalleryCheck(unittest.TestCase):
    # (what, page, the fault expected or None); every case's page links g/a.jpg, which exists.
    CASES = [
        ("a page that keeps up", TABLE + STRIPS, None),
        ("a missing row", TABLE.replace("| Edge Width | 0 .. 2 | 0.25 | how wide |\n", "") + STRIPS,
         "Small Effect: Edge_Width: no row in the table"),
        ("a wrong default", TABLE.replace("| 0.25 | how wide", "| 0.3 | how wide") + STRIPS,
         'Small Effect: Edge_Width: default "0.3" on the page, "0.25" in the plug-in'),
        ("a wrong range", TABLE.replace("| -1 .. 1 |", "| 0 .. 1 |") + STRIPS,
         'Small Effect: Grow: range "0 .. 1" on the page, "-1 .. 1" in the plug-in'),
        ("an option the page does not list", TABLE.replace("Hard, Soft, Alpha (Key)", "Hard, Soft") + STRIPS,
         'Small Effect: Mode: range "Hard, Soft" on the page, "Hard, Soft, Alpha (Key)" in the plug-in'),
        ("a wrong option default", TABLE.replace("| Soft | how |", "| Hard | how |") + STRIPS,
         'Small Effect: Mode: default "Hard" on the page, "Soft" in the plug-in'),
        ("an event shown as a number", TABLE.replace("| button | — |", "| 0 .. 1 | 0 |") + STRIPS,
         'Small Effect: Reset: range "0 .. 1" on the page, "button" in the plug-in'),
        ("a row for a parameter that is gone", TABLE + "| Blur | 0 .. 1 | 0 | blurs |\n" + STRIPS,
         "Small Effect: Blur: a row for a parameter the plug-in does not have"),
        ("a missing strip", TABLE + STRIPS.split("### Grow")[0],
         'Small Effect: Grow: no strip of pictures ("### Grow")'),
        ("a strip for a parameter that is gone", TABLE + STRIPS + "\n### Blur\n\n| 0 |\n| --- |\n| ![x](g/a.jpg) |\n",
         "Small Effect: Blur: a strip for a parameter the plug-in does not have"),
        ("a missing picture", TABLE + STRIPS.replace("![Grow = 1](g/a.jpg)", "![Grow = 1](g/gone.jpg)"),
         "Small Effect: Grow: picture g/gone.jpg is missing"),
        ("an option's strip short of a picture",
         TABLE + STRIPS.replace(" ![Mode = Alpha (Key)](g/a.jpg) |", " |"),
         "Small Effect: Mode: 3 options, 2 pictures"),
        ("no section for the plug-in", TABLE.replace("## Small Effect", "## Other Effect") + STRIPS,
         'Small Effect: the page has no section "## Small Effect"'),
    ]

    def test_cases(self):
        _, parameters = gallery.parse_info(INFO)
        with tempfile.TemporaryDirectory() as folder:
            (pathlib.Path(folder) / "g").mkdir()
            (pathlib.Path(folder) / "g" / "a.jpg").write_bytes(b"\xff\xd8")
            for what, page, expected in self.CASES:
                with self.subTest(what):
                    faults = gallery.check(page, {"Small Effect": parameters}, pathlib.Path(folder))
                    if expected is None:
                        self.assertEqual(faults, [])
                    else:
                        self.assertIn(expected, faults)


class RealPage(unittest.TestCase):
    host_and_plugins = []

    def test_docs_settings_keeps_up_with_the_plugins(self):
        if not self.host_and_plugins:
            self.skipTest("no ffglhost and plug-ins given")
        plugins = gallery.read_plugins(self.host_and_plugins[0], self.host_and_plugins[1:])
        self.assertEqual(len(plugins), len(self.host_and_plugins) - 1)
        faults = gallery.check(gallery.PAGE.read_text(encoding="utf-8"), plugins, gallery.PAGE.parent)
        self.assertEqual(faults, [], "\n" + "\n".join(faults) + "\nRun scripts/make-gallery.sh to make the page anew.")


if __name__ == "__main__":
    RealPage.host_and_plugins = sys.argv[1:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
