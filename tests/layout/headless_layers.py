#!/usr/bin/env python3
"""Checks how the headless host's files use each other, and that no folder holds more than
MOST_FILES of them.

The folders under headless/ are layers, bottom up: os, gl, core, media, session, commands;
main.cpp sits on top. A file may include headers of its own layer and of the layers below it,
never above; under commands/, a command's folder may include the commands/ folder's own
headers and its own, never another command's. Nor may two pieces use each other: a piece is a
header and its sources (Name.h, Name.cpp, NamePosix.cpp, NameWin32.cpp), and the pieces'
include graph has no loops.

    headless_layers.py HEADLESS_FOLDER    prints each fault; exit status 1 if there is any
"""
import pathlib
import re
import sys

LAYERS = ["os", "gl", "core", "media", "session", "commands"]
TOP = len(LAYERS)  # main.cpp and anything else at the folder's root
INCLUDE = re.compile(r'^\s*#\s*include\s+"headless/([^"]+)"', re.M)
SYSTEM_SUFFIXES = ("Posix", "Win32", "Linux", "Windows")
MOST_FILES = 30


def layer_of(relative):
    """(rank, command folder or None) of a path relative to headless/."""
    parts = pathlib.PurePosixPath(relative).parts
    if len(parts) > 1 and parts[0] in LAYERS:
        command = parts[1] if parts[0] == "commands" and len(parts) > 2 else None
        return LAYERS.index(parts[0]), command
    return TOP, None


def piece_of(relative):
    path = pathlib.PurePosixPath(relative)
    stem = path.stem
    for suffix in SYSTEM_SUFFIXES:
        if stem.endswith(suffix) and len(stem) > len(suffix):
            stem = stem[: -len(suffix)]
    return str(path.parent / stem)


def find_loops(graph):
    """Strongly connected groups of more than one piece (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph.get(node, ())):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            group = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                group.append(other)
                if other == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def check(folder):
    folder = pathlib.Path(folder)
    faults = []
    graph = {}
    for path in sorted(folder.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(folder).as_posix()
        rank, command = layer_of(relative)
        piece = piece_of(relative)
        graph.setdefault(piece, set())
        for included in INCLUDE.findall(path.read_text(errors="replace")):
            if not (folder / included).exists():
                faults.append(f"{relative}: includes headless/{included}, which does not exist")
                continue
            their_rank, their_command = layer_of(included)
            if their_rank > rank:
                faults.append(f"{relative}: includes headless/{included} from a higher layer "
                              f"({LAYERS[their_rank] if their_rank < TOP else 'the program'} above "
                              f"{LAYERS[rank] if rank < TOP else 'the program'})")
            elif rank == their_rank == LAYERS.index("commands") and their_command not in (None, command):
                faults.append(f"{relative}: includes headless/{included} from another command's folder")
            other = piece_of(included)
            if other != piece:
                graph[piece].add(other)
    sizes = {}
    for path in folder.rglob("*"):
        if path.suffix in (".h", ".cpp"):
            sizes[path.parent] = sizes.get(path.parent, 0) + 1
    for parent, count in sorted(sizes.items()):
        if count > MOST_FILES:
            faults.append(f"{parent.relative_to(folder).as_posix() or '.'}/: {count} files, more than {MOST_FILES}")
    for group in find_loops(graph):
        faults.append("pieces that use each other: " + ", ".join(group))
    return faults


def main(arguments):
    if len(arguments) != 1:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    faults = check(arguments[0])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
