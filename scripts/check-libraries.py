#!/usr/bin/env python3
"""Checks the SDK's libraries by the symbols their archives define and need.

The libraries are given bottom first, as the paths of their archives (.a) or
shared objects (.so); a library's name is its file name without "lib" and the
suffix. Two checks:

  links    No library needs a symbol that only a library above it defines:
           each symbol a library leaves undefined is either defined by the
           library itself or by one below it, or by none of them (the system's).
           Nor does a library above give the strong definition of a symbol a
           library below defines weak (a default overridden from above).
  members  The classes whose member functions (strong text symbols, "T") are
           defined in more than one library equal the ```split-classes block
           of ARCHITECTURE.md, in both directions. Each line of the block is
               CLASS   LIBRARY,LIBRARY...   reason
           with the libraries that define the class's members.

  scripts/check-libraries.py links LIBRARY...
  scripts/check-libraries.py members --architecture FILE --root DIR LIBRARY...
--root is the source tree: the namespaces declared in it tell a namespace's
functions from a class's members. Exit 1 with one line per fault.
"""
import argparse
import os
import re
import subprocess
import sys

NAMESPACE = re.compile(r"^\s*(?:inline\s+)?namespace\s+([A-Za-z_][\w:]*)\s*\{", re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".ipp", ".inc", ".cpp", ".c")
ENTRY = re.compile(r"^(\S+)\s+(\S+)\s+(\S.*)$")


def library_name(path):
    name = os.path.basename(path)
    if name.startswith("lib"):
        name = name[3:]
    return re.sub(r"\.(a|so)(\.[0-9.]*)?$", "", name)


def nm(path, *options):
    """The lines of nm's output; shared objects are read by their dynamic symbols."""
    dynamic = [] if path.endswith(".a") else ["-D"]
    result = subprocess.run(["nm", *dynamic, *options, path], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"nm {path}: {result.stderr.strip()}")
    return result.stdout.splitlines()


def symbols(lines):
    """(type, name) of each symbol line of nm; archive member headers and blank lines skipped."""
    found = []
    for line in lines:
        parts = line.split(None, 2)
        if len(parts) == 3 and len(parts[1]) == 1:
            found.append((parts[1], parts[2]))
        elif len(parts) == 2 and parts[0] in ("U", "w", "v"):
            found.append((parts[0], parts[1]))
    return found


# ---- links

WEAK_DEFINITIONS = ("W", "V")


def upward_links(libraries):
    """One fault line per symbol a library needs that only libraries above it
    define, and per weak definition of a library that one above overrides."""
    defined, strong, weak, needed = [], [], [], []
    for path in libraries:
        found = symbols(nm(path, "--defined-only"))
        defined.append({name for kind, name in found})
        # Upper case is global; weak definitions are "W" and "V".
        strong.append({name for kind, name in found if kind.isupper() and kind not in WEAK_DEFINITIONS})
        weak.append({name for kind, name in found if kind in WEAK_DEFINITIONS})
        needed.append({name for kind, name in symbols(nm(path, "-u"))})
    faults = []
    for index, path in enumerate(libraries):
        above = range(index + 1, len(libraries))
        below = set().union(*defined[: index + 1])
        for name in sorted(needed[index] - below):
            owners = [library_name(libraries[j]) for j in above if name in defined[j]]
            if owners:
                faults.append(f"{library_name(path)} needs {demangle(name)}, defined above it in {', '.join(owners)}")
        for name in sorted(weak[index] - strong[index]):
            owners = [library_name(libraries[j]) for j in above if name in strong[j]]
            if owners:
                faults.append(f"{library_name(path)} defines {demangle(name)} weak, overridden above it in "
                              f"{', '.join(owners)}")
    return faults


def demangle(name):
    result = subprocess.run(["c++filt", name], capture_output=True, text=True)
    if result.returncode != 0:
        return name
    return result.stdout.strip() or name


# ---- members

def split_scope(name):
    """The scope components of a demangled function name, its own name dropped;
    [] for a free function. Brackets and template arguments are kept whole."""
    depth, start, parts = 0, 0, []
    i = 0
    while i < len(name):
        char = name[i]
        if char in "<([":
            if char == "(" and depth == 0:
                # The parameter list: the name ends here, unless this is "(anonymous namespace)".
                if name.startswith("(anonymous namespace)", i):
                    i += len("(anonymous namespace)")
                    continue
                break
            depth += 1
        elif char in ">)]":
            depth -= 1
        elif depth == 0 and name.startswith("::", i):
            parts.append(name[start:i])
            start = i + 2
            i += 2
            continue
        i += 1
    return parts


def class_of(name, namespaces):
    """The class a member function belongs to (with its enclosing classes and
    namespaces), or None for a free function or an operator of a namespace."""
    if name.startswith(("operator ", "vtable for", "typeinfo", "VTT for", "non-virtual thunk", "virtual thunk",
                        "guard variable", "construction vtable")):
        return None
    scope = split_scope(name)
    if not scope or "(anonymous namespace)" in scope:
        return None  # a free function, or a class of one source file only
    last = scope[-1]
    if last == "(anonymous namespace)" or last.split("<")[0] in namespaces:
        return None  # a function of a namespace
    return "::".join(scope)


def declared_namespaces(root):
    names = {"std"}
    for top, _, files in os.walk(root):
        if "/." in top or "/build" in top:
            continue
        for file in files:
            if file.endswith(SOURCE_SUFFIXES):
                try:
                    with open(os.path.join(top, file), encoding="utf-8", errors="replace") as stream:
                        for match in NAMESPACE.finditer(stream.read()):
                            names.update(match.group(1).split("::"))
                except OSError:
                    pass
    return names


def split_classes(libraries, namespaces):
    """{class: [libraries defining its members, bottom first]} for the classes of more than one library."""
    homes = {}
    for path in libraries:
        name = library_name(path)
        for kind, symbol in symbols(nm(path, "-C", "--defined-only")):
            if kind != "T":
                continue
            owner = class_of(symbol, namespaces)
            if owner:
                where = homes.setdefault(owner, [])
                if name not in where:
                    where.append(name)
    return {owner: where for owner, where in homes.items() if len(where) > 1}


def read_listed(path):
    """{class: (libraries, line)} of the ```split-classes block, and faults."""
    listed, faults, inside, found = {}, [], False, False
    try:
        with open(path, encoding="utf-8") as stream:
            lines = stream.read().splitlines()
    except OSError as error:
        return listed, [f"{path}: cannot read: {error.strerror}"]
    for number, line in enumerate(lines, 1):
        text = line.strip()
        if not inside:
            inside = found = text == "```split-classes"
            continue
        if text == "```":
            break
        if not text or text.startswith("#"):
            continue
        entry = ENTRY.match(text)
        if not entry:
            faults.append(f"{path}:{number}: not CLASS LIBRARY,LIBRARY... reason")
            continue
        owner, where = entry.group(1), entry.group(2).split(",")
        if owner in listed:
            faults.append(f"{path}:{number}: {owner} is listed twice")
        listed[owner] = (where, number)
    if not found:
        faults.append(f"{path}: no ```split-classes block")
    return listed, faults


def member_faults(libraries, architecture, namespaces):
    found = split_classes(libraries, namespaces)
    listed, faults = read_listed(architecture)
    for owner, where in sorted(found.items()):
        if owner not in listed:
            faults.append(f"{owner}: members defined in {', '.join(where)}, not listed in {architecture}")
        elif sorted(listed[owner][0]) != sorted(where):
            faults.append(f"{architecture}:{listed[owner][1]}: {owner} is listed in "
                          f"{','.join(listed[owner][0])} but its members are defined in {','.join(where)}")
    for owner, (where, number) in sorted(listed.items(), key=lambda item: item[1][1]):
        if owner not in found:
            faults.append(f"{architecture}:{number}: {owner} no longer has members in two libraries: delete the line")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("check", choices=("links", "members"))
    parser.add_argument("--architecture")
    parser.add_argument("--root")
    parser.add_argument("libraries", nargs="+", help="archives or shared objects, bottom first")
    args = parser.parse_args()
    try:
        if args.check == "links":
            faults = upward_links(args.libraries)
        else:
            if not args.architecture or not args.root:
                parser.error("members needs --architecture and --root")
            faults = member_faults(args.libraries, args.architecture, declared_namespaces(args.root))
    except RuntimeError as error:
        print(error, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
