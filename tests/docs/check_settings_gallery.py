#!/usr/bin/env python3
"""Checks the settings gallery, docs/settings.md, against the plug-ins' own parameter tables.

    check_settings_gallery.py FFGLHOST PLUGIN... [--page docs/settings.md]

Runs `FFGLHOST info PLUGIN` for each plug-in and fails, naming the parameter, when a parameter
has no row in the page's table or no strip of pictures, when a row's range or default differs
from the plug-in's, when a row or a strip names a parameter the plug-in no longer has, when an
option's strip has not one picture per choice (for each of the inputs it is shown on), or when a picture the page links is missing.
scripts/make-gallery.sh writes the page; run it again after changing a parameter.
"""
import dataclasses
import pathlib
import re
import subprocess
import sys

PAGE = pathlib.Path(__file__).resolve().parents[2] / "docs" / "settings.md"
TABLE_HEADER = re.compile(r"^\|\s*Setting\s*\|\s*Range\s*\|\s*Default\s*\|")
PICTURE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")
# What the page shows as an event's range and default (an event is a button).
BUTTON = "button"
NO_DEFAULT = "—"


@dataclasses.dataclass
class Parameter:
    name: str
    display: str
    type: str
    default: str
    low: str
    high: str
    options: list


def parse_info(text):
    """The plug-in's name and its parameters from what `ffglhost info` prints."""
    plugin = None
    parameters = []
    columns = None
    in_table = False
    for line in text.splitlines():
        if line.startswith("Plug-in "):
            plugin = line[len("Plug-in "):].strip()
        elif line.startswith("Parameters ("):
            in_table = True
        elif in_table and columns is None and re.match(r"^\s*#\s+Name\s+Display name", line):
            columns = {key: line.index(key) for key in ("Name", "Display name", "Type", "Default", "Range")}
            columns["Notes"] = line.find("Notes")
        elif in_table and columns is not None and line.strip():
            def cell(start, end):
                return line[columns[start]:columns[end] if end else None].strip()
            notes_at = columns["Notes"]
            span = (line[columns["Range"]:notes_at] if notes_at >= 0 else line[columns["Range"]:]).strip()
            low, _, high = span.partition(" .. ")
            notes = line[notes_at:].strip() if notes_at >= 0 else ""
            options = []
            if notes.startswith("options: "):
                options = re.split(r" \(\d+\)(?:, |$)", notes[len("options: "):])[:-1]
            parameters.append(Parameter(cell("Name", "Display name"), cell("Display name", "Type"),
                                        cell("Type", "Default"), cell("Default", "Range"), low, high, options))
    return plugin, parameters


@dataclasses.dataclass
class PluginSection:
    rows: dict = dataclasses.field(default_factory=dict)      # setting -> (range, default)
    strips: dict = dataclasses.field(default_factory=dict)    # setting -> [picture paths]


def parse_page(text):
    """The page's sections by plug-in name ("## NAME"): the table's rows and the strips ("### SETTING")."""
    sections = {}
    section = None
    strip = None
    in_table = False
    for line in text.splitlines():
        if line.startswith("## "):
            section = sections.setdefault(line[3:].strip(), PluginSection())
            strip = None
            in_table = False
        elif section is None:
            continue
        elif line.startswith("### "):
            strip = section.strips.setdefault(line[4:].strip(), [])
            in_table = False
        elif strip is None and TABLE_HEADER.match(line):
            in_table = True
        elif in_table and line.startswith("|"):
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if set(cells[0]) <= set("-: ") or len(cells) < 3:
                continue
            section.rows[cells[0]] = (cells[1], cells[2])
        else:
            in_table = False
            if strip is not None:
                strip.extend(PICTURE.findall(line))
    return sections


def numbers_equal(a, b):
    try:
        return float(a) == float(b)
    except ValueError:
        return False


def expected_range_matches(parameter, shown):
    if parameter.type == "option":
        return [label.strip() for label in shown.split(",")] == parameter.options
    if parameter.type == "event":
        return shown == BUTTON
    if parameter.type == "boolean":
        return shown == "off, on"
    low, _, high = shown.partition(" .. ")
    return numbers_equal(low, parameter.low) and numbers_equal(high, parameter.high)


def expected_range(parameter):
    if parameter.type == "option":
        return ", ".join(parameter.options)
    if parameter.type == "event":
        return BUTTON
    if parameter.type == "boolean":
        return "off, on"
    return f"{parameter.low} .. {parameter.high}"


def expected_default(parameter):
    if parameter.type == "event":
        return NO_DEFAULT
    if parameter.type == "boolean":
        return "on" if numbers_equal(parameter.default, 1) else "off"
    return parameter.default


def default_matches(parameter, shown):
    if parameter.type == "standard":
        return numbers_equal(shown, parameter.default)
    return shown == expected_default(parameter)


def check(page_text, plugins, folder):
    """Faults of the page against {plug-in name: [Parameter]}; pictures are found from `folder`."""
    faults = []
    sections = parse_page(page_text)
    for plugin, parameters in plugins.items():
        section = sections.get(plugin)
        if section is None:
            faults.append(f"{plugin}: the page has no section \"## {plugin}\"")
            continue
        known = {}
        for parameter in parameters:
            known[parameter.display] = parameter
            known[parameter.name] = parameter
        for parameter in parameters:
            where = f"{plugin}: {parameter.name}"
            row_name = next((n for n in (parameter.display, parameter.name) if n in section.rows), None)
            if row_name is None:
                faults.append(f"{where}: no row in the table")
            else:
                shown_range, shown_default = section.rows[row_name]
                if not expected_range_matches(parameter, shown_range):
                    faults.append(f"{where}: range \"{shown_range}\" on the page, \"{expected_range(parameter)}\""
                                  " in the plug-in")
                if not default_matches(parameter, shown_default):
                    faults.append(f"{where}: default \"{shown_default}\" on the page,"
                                  f" \"{expected_default(parameter)}\" in the plug-in")
            strip_name = next((n for n in (parameter.display, parameter.name) if n in section.strips), None)
            if strip_name is None:
                faults.append(f"{where}: no strip of pictures (\"### {parameter.display}\")")
            else:
                pictures = section.strips[strip_name]
                if not pictures:
                    faults.append(f"{where}: its strip has no pictures")
                elif parameter.type == "option" and len(pictures) % len(parameter.options) != 0:
                    faults.append(f"{where}: {len(parameter.options)} options, {len(pictures)} pictures")
        for name in section.rows:
            if name not in known:
                faults.append(f"{plugin}: {name}: a row for a parameter the plug-in does not have")
        for name, pictures in section.strips.items():
            if name not in known:
                faults.append(f"{plugin}: {name}: a strip for a parameter the plug-in does not have")
            for picture in pictures:
                if not (folder / picture).is_file():
                    faults.append(f"{plugin}: {name}: picture {picture} is missing")
    return faults


def read_plugins(ffglhost, files):
    plugins = {}
    for file in files:
        result = subprocess.run([ffglhost, "info", file], capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"ffglhost info {file} failed ({result.returncode}): {result.stderr.strip()}")
        name, parameters = parse_info(result.stdout)
        if name is None or not parameters:
            raise RuntimeError(f"ffglhost info {file}: no plug-in name or no parameters in its answer")
        plugins[name] = parameters
    return plugins


def main(arguments):
    page = PAGE
    if "--page" in arguments:
        at = arguments.index("--page")
        page = pathlib.Path(arguments[at + 1])
        arguments = arguments[:at] + arguments[at + 2:]
    if len(arguments) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    plugins = read_plugins(arguments[0], arguments[1:])
    faults = check(page.read_text(encoding="utf-8"), plugins, page.parent)
    for fault in faults:
        print(f"{page}: {fault}", file=sys.stderr)
    if faults:
        print("Run scripts/make-gallery.sh to make the page anew.", file=sys.stderr)
        return 1
    count = sum(len(parameters) for parameters in plugins.values())
    print(f"{page}: {count} parameters of {len(plugins)} plug-ins, each with its row and pictures")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
