#!/usr/bin/env python3
"""Checks that the folders under src/ include one another without a cycle.

Every `#include "folder/..."` line of a file in src/FOLDER/ is an arrow FOLDER -> folder. The
script exits 0 when the arrows make no cycle, and 1 naming one cycle otherwise: its folders in
order, with one file and line for each arrow. `--print` prints the graph first.

    python3 scripts/check_layers.py [--print] [SOURCE_DIR]
"""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".in"}


def include_arrows(src):
    """{(from, to): (file, line)}: the first include line found for each arrow between folders."""
    arrows = {}
    for path in sorted(src.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCE_SUFFIXES:
            continue
        folder = path.relative_to(src).parts[0]
        if folder == path.name:
            continue  # a file directly in src/ belongs to no folder
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) == folder or not (src / match.group(1)).is_dir():
                continue
            arrows.setdefault((folder, match.group(1)), (path.relative_to(src.parent), number))
    return arrows


def strong_components(nodes, after):
    """The strongly connected components of the graph (Tarjan), each a set of folders."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(n):
        index[n] = low[n] = len(index)
        stack.append(n)
        on_stack.add(n)
        for m in after[n]:
            if m not in index:
                visit(m)
                low[n] = min(low[n], low[m])
            elif m in on_stack:
                low[n] = min(low[n], index[m])
        if low[n] == index[n]:
            component = set()
            while True:
                m = stack.pop()
                on_stack.discard(m)
                component.add(m)
                if m == n:
                    break
            components.append(component)

    for n in nodes:
        if n not in index:
            visit(n)
    return components


def cycle_through(start, component, after):
    """The shortest cycle [start, ..., start] within `component` (breadth-first search)."""
    came_from = {}
    frontier = [start]
    while frontier:
        ahead = []
        for n in frontier:
            for m in after[n]:
                if m not in component:
                    continue
                if m == start:
                    path = [n]
                    while path[-1] != start:
                        path.append(came_from[path[-1]])
                    return path[::-1] + [start]
                if m not in came_from:
                    came_from[m] = n
                    ahead.append(m)
        frontier = ahead
    return None


def find_cycle(nodes, arrows):
    """One cycle as a list of folders [a, b, ..., a], or None."""
    after = {n: sorted(t for (f, t) in arrows if f == n) for n in nodes}
    for component in strong_components(sorted(nodes), after):
        if len(component) < 2:
            continue  # a folder's includes of its own files are not arrows
        return cycle_through(min(component), component, after)
    return None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source_dir", nargs="?", default=".",
                        help="the project's folder, holding src/ (default: this folder)")
    parser.add_argument("--print", action="store_true", help="print the folder graph")
    args = parser.parse_args(argv)
    src = pathlib.Path(args.source_dir) / "src"
    if not src.is_dir():
        print(f"check_layers: no folder {src}", file=sys.stderr)
        return 2
    arrows = include_arrows(src)
    nodes = sorted({p.name for p in src.iterdir() if p.is_dir()})
    if args.print:
        for n in nodes:
            print(f"{n} -> {' '.join(sorted(t for (f, t) in arrows if f == n))}".rstrip())
    cycle = find_cycle(nodes, arrows)
    if cycle is None:
        return 0
    print("check_layers: the folders include one another in a cycle: " + " -> ".join(cycle),
          file=sys.stderr)
    for f, t in zip(cycle, cycle[1:]):
        where, line = arrows[(f, t)]
        print(f"  {f} -> {t}: {where}:{line}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
