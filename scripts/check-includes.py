#!/usr/bin/env python3
"""Checks that includes between source folders follow the layer table.

The table is the ```layers block of ARCHITECTURE.md (see there). Every folder
below vyksdk/ and components/ that holds source files is a node; an include
from a file of folder A of a file of folder B is an arrow A -> B. A "library"
line groups the layers below it, up to the next one, into one library: a
source file (.cpp, .c) may include the headers of any folder of its own
library, since a library's modules may call each other; headers still point
down. The check fails, with one line per fault, when
  - an arrow points to a folder of the same or a higher layer, unless the
    table keeps it ("keep") or lists it as still to remove ("remove");
  - a listed arrow no longer occurs or points down (the list only shrinks);
  - a source folder is missing from the table, or a listed one holds no sources;
  - the arrows, less those still to remove, form a cycle;
  - a file below one subfolder of a folder listed "apart" includes a file
    below another of its subfolders (the folder's own files may include any);
  - a header listed to "gather" holds anything but includes, gathers a header
    that includes a source file, or is included by a source file. Such a
    header collects leaf headers for the SDK's callers under one old path;
    its includes make no arrows.

  scripts/check-includes.py [--root DIR] [--arrows]
--arrows prints every arrow still to remove with its include count and files.
"""
import argparse
import collections
import os
import re
import sys

SOURCE_TOPS = ("vyksdk", "components")
SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cpp")
IMPLEMENTATION_SUFFIXES = (".c", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
ARROW = re.compile(r"^(keep|remove)\s+(\S+)\s*->\s*(\S+)(?:\s+(.*))?$")
RULE = re.compile(r"^(apart|gather)\s+(\S+)(?:\s+(.*))?$")


class Table:
    """The layers (bottom first), each folder's layer, and the listed arrows."""

    def __init__(self):
        self.layers = []
        self.layer_of = {}
        self.libraries = []
        self.library_of_layer = []
        self.kept = {}
        self.to_remove = {}
        self.apart = {}
        self.gathering = {}


def read_table(path):
    """Parses the ```layers block; returns (table, faults)."""
    table, faults = Table(), []
    try:
        with open(path, encoding="utf-8") as stream:
            lines = stream.read().splitlines()
    except OSError as error:
        return table, [f"{path}: cannot read the layer table: {error.strerror}"]
    inside = found = False
    for number, line in enumerate(lines, 1):
        text = line.strip()
        if not inside:
            inside = found = text == "```layers"
            continue
        if text == "```":
            break
        if not text or text.startswith("#"):
            continue
        where = f"{path}:{number}"
        arrow = ARROW.match(text)
        if arrow:
            kind, source, target = arrow.group(1, 2, 3)
            listed = table.kept if kind == "keep" else table.to_remove
            if (source, target) in table.kept or (source, target) in table.to_remove:
                faults.append(f"{where}: {source} -> {target} is listed twice")
            listed[(source, target)] = where
        elif RULE.match(text):
            kind, name = RULE.match(text).group(1, 2)
            listed = table.apart if kind == "apart" else table.gathering
            if name in listed:
                faults.append(f"{where}: {kind} {name} is listed twice")
            listed[name] = where
        elif text.startswith("library "):
            table.libraries.append(text.split(None, 1)[1])
        elif text.startswith("layer "):
            table.layers.append(text.split(None, 1)[1])
            table.library_of_layer.append(len(table.libraries) - 1 if table.libraries else None)
        elif not table.layers:
            faults.append(f"{where}: a folder before the first layer line")
        else:
            folder = text.split(None, 1)[0]
            if folder in table.layer_of:
                faults.append(f"{where}: {folder} is listed twice")
            table.layer_of[folder] = len(table.layers) - 1
    if not found:
        faults.append(f"{path}: no ```layers block")
    for source, target in list(table.kept) + list(table.to_remove):
        for folder in (source, target):
            if folder not in table.layer_of:
                faults.append(f"{path}: arrow {source} -> {target}: {folder} is not in the table")
    for folder, where in table.apart.items():
        if not any(listed.startswith(folder + "/") for listed in table.layer_of):
            faults.append(f"{where}: apart {folder}: no folder of the table lies below it")
    return table, faults


def source_files(root):
    """Maps each source file (path from the root) to its folder."""
    files = {}
    for top in SOURCE_TOPS:
        for folder, subfolders, names in os.walk(os.path.join(root, top)):
            subfolders.sort()
            relative = os.path.relpath(folder, root)
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    files[os.path.join(relative, name)] = relative
    return files


def includes(root, files):
    """Yields (file, line, target file) for each include of a source file.

    Resolved as the compiler does with the project's folder on the include
    path: a quoted name first beside the including file, then from the root.
    Names that resolve to no source file (system and library headers) are skipped.
    """
    for path, folder in files.items():
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quote, name = match.groups()
                candidates = [os.path.normpath(os.path.join(folder, name))] if quote == '"' else []
                candidates.append(os.path.normpath(name))
                target = next((c for c in candidates if c in files), None)
                if target:
                    yield path, number, target


def part_below(folder, top):
    """The subfolder of top that holds folder; None for top itself or a folder outside it."""
    if not folder.startswith(top + "/"):
        return None
    return folder[len(top) + 1:].split("/", 1)[0]


def apart_faults(table, files, uses):
    """Includes that cross between the subfolders of a folder listed apart."""
    faults = []
    for path, number, target in uses:
        for top in table.apart:
            source, dest = part_below(files[path], top), part_below(files[target], top)
            if source and dest and source != dest:
                faults.append(f"{path}:{number} -> {target} ({top}/{source} and {top}/{dest} are kept apart)")
    return faults


def gathering_faults(root, table, files, uses):
    """Faults of the headers listed to gather: see the module's comment."""
    faults = []
    includers = collections.defaultdict(list)
    for path, number, target in uses:
        includers[path].append(target)
    for header, where in sorted(table.gathering.items()):
        if header not in files:
            faults.append(f"{where}: gather {header}: no such source file")
            continue
        with open(os.path.join(root, header), encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                text = line.strip()
                if text and not text.startswith("//") and text != "#pragma once" and not INCLUDE.match(text):
                    faults.append(f"{header}:{number}: a gathering header holds includes only")
        for target in includers[header]:
            for inner in includers[target]:
                faults.append(f"{header} gathers {target}, which includes {inner}: it gathers leaf headers only")
    for path, number, target in uses:
        if target in table.gathering and path not in table.gathering:
            faults.append(f"{path}:{number} -> {target} (a gathering header is for callers: "
                          f"include the header it gathers)")
    return faults


def find_cycle(arrows):
    """Returns one cycle of folders (first folder repeated at the end), or None."""
    state = {}

    def visit(folder, trail):
        state[folder] = "open"
        trail.append(folder)
        for target in sorted(arrows.get(folder, ())):
            if state.get(target) == "open":
                return trail[trail.index(target):] + [target]
            if target not in state:
                cycle = visit(target, trail)
                if cycle:
                    return cycle
        trail.pop()
        state[folder] = "done"
        return None

    for folder in sorted(arrows):
        if folder not in state:
            cycle = visit(folder, [])
            if cycle:
                return cycle
    return None


def check(root, table_path):
    """Returns (faults, arrows): arrows maps (A, B) to the includes that make it."""
    table, faults = read_table(table_path)
    files = source_files(root)
    folders = set(files.values())
    for folder in sorted(folders - set(table.layer_of)):
        faults.append(f"{folder}: a source folder missing from the layer table")
    for folder in sorted(set(table.layer_of) - folders):
        faults.append(f"{folder}: listed in the layer table but holds no source files")
    if faults:
        return faults, {}

    def library(folder):
        return table.library_of_layer[table.layer_of[folder]]

    uses = list(includes(root, files))
    faults += apart_faults(table, files, uses)
    faults += gathering_faults(root, table, files, uses)
    arrows = collections.defaultdict(list)
    for path, number, target in uses:
        source, dest = files[path], files[target]
        if source == dest or path in table.gathering:
            continue
        if path.endswith(IMPLEMENTATION_SUFFIXES) and library(source) is not None \
                and library(source) == library(dest):
            continue
        arrows[(source, dest)].append((path, number, target))
    for (source, dest), uses in sorted(arrows.items()):
        low, high = table.layer_of[dest], table.layer_of[source]
        if low < high or (source, dest) in table.kept or (source, dest) in table.to_remove:
            continue
        how = "beside" if low == high else "up to"
        for path, number, target in uses:
            faults.append(f"{path}:{number} -> {target} ({source} in layer {table.layers[high]} "
                          f"includes {how} {dest} in layer {table.layers[low]})")
    for listed in (table.to_remove, table.kept):
        for (source, dest), where in sorted(listed.items(), key=lambda item: item[1]):
            if (source, dest) not in arrows:
                faults.append(f"{where}: {source} -> {dest} is gone: remove it from the list")
            elif table.layer_of[dest] < table.layer_of[source]:
                faults.append(f"{where}: {source} -> {dest} points down: remove it from the list")

    graph = collections.defaultdict(set)
    for source, dest in arrows:
        if (source, dest) not in table.to_remove:
            graph[source].add(dest)
    cycle = find_cycle(graph)
    if cycle:
        faults.append("folder cycle: " + " -> ".join(cycle))
    return faults, {key: arrows[key] for key in table.to_remove if key in arrows}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Checks includes against the layer table.")
    parser.add_argument("--root", default=os.path.dirname(here), help="the project's folder")
    parser.add_argument("--arrows", action="store_true", help="list the arrows still to remove")
    args = parser.parse_args()
    faults, remaining = check(args.root, os.path.join(args.root, "ARCHITECTURE.md"))
    if args.arrows:
        for (source, dest), uses in sorted(remaining.items(), key=lambda item: len(item[1])):
            names = sorted({os.path.basename(path) for path, _, _ in uses})
            print(f"{source} -> {dest} {len(uses)}: {' '.join(names)}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include layering faults; the table is in ARCHITECTURE.md", file=sys.stderr)
        return 1
    print(f"includes follow the layer table ({len(remaining)} arrows still to remove)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
