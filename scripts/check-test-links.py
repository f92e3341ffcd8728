#!/usr/bin/env python3
"""Checks that each test program links its folder's library and those below it,
no more.

Reads the file tests/CMakeLists.txt writes at configure time, one entry a line:
  order LIBRARY...            the SDK's libraries, bottom first
  tests PROGRAM LIBRARY       a test program and the library its folder tests
  links TARGET TARGET...      the targets a target's link line names (a
                              program's own; a library's for its users)
A program fails when what its link line brings in, directly or through the
targets it names, holds a library of the order above its own. Targets outside
the order (the test support, GoogleTest) are followed, not ranked.

  scripts/check-test-links.py FILE
Exit 1 with one line per fault.
"""
import sys


def read(path):
    order, programs, links = [], {}, {}
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            words = line.split()
            if not words:
                continue
            kind, rest = words[0], words[1:]
            if kind == "order":
                order = rest
            elif kind == "tests" and len(rest) == 2:
                programs[rest[0]] = rest[1]
            elif kind == "links" and rest:
                links[rest[0]] = rest[1:]
            else:
                raise ValueError(f"{path}:{number}: cannot read: {line.strip()}")
    return order, programs, links


def reached(target, links):
    """Every target the target's link line brings in, with the target itself."""
    seen, queue = {target}, [target]
    while queue:
        for linked in links.get(queue.pop(), []):
            if linked not in seen:
                seen.add(linked)
                queue.append(linked)
    return seen


def faults(order, programs, links):
    rank = {library: index for index, library in enumerate(order)}
    found = []
    if not programs:
        found.append("no test program is listed")
    for program, library in sorted(programs.items()):
        if library not in rank:
            found.append(f"{program}: its library {library} is not one of the SDK's libraries")
            continue
        if program not in links:
            found.append(f"{program}: its link line is not listed")
            continue
        above = sorted((rank[name], name) for name in reached(program, links) - {program}
                       if rank.get(name, -1) > rank[library])
        for _, name in above:
            found.append(f"{program} links {name}, which sits above {library}, the library its folder tests")
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    try:
        found = faults(*read(argv[1]))
    except (OSError, ValueError) as error:
        print(error, file=sys.stderr)
        return 1
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
