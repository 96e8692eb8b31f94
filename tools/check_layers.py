#!/usr/bin/env python3
"""Checks the layers of the tree and its formatting (docs/architecture.md gives the rules).

Every fault is printed as FILE:LINE: what is wrong; the exit status is 1 when there is any.
  - station code (interp/ station/ afb/ camera/ image/ display/) includes only station code,
    platform/ (but not platform/machine.h, the whole machine) and astro/; platform/ and
    astro/ include only themselves; sim/ includes only sim/, platform/ and astro/.
    The includes listed under "Accepted includes" in docs/architecture.md are let through;
    an entry that no longer matches an include is a fault too.
  - no include cycle between the station's components (a component is name.h with name.cc);
  - every tracked .h and .cc file is as clang-format (the tree's .clang-format) formats it.
Unit tests (*_test.cc), the programs' *_main.cc, tests/, fuzz/, bench/, qxfile/ and qxweb/
may include anything. Usage: tools/check_layers.py [ROOT] (default: this checkout).
"""

import os
import re
import shutil
import subprocess
import sys

STATION = {"interp", "station", "afb", "camera", "image", "display"}
# astro/, the ephemeris, stands on its own beside platform/ and serves the station and models.
MAY_INCLUDE = {"platform": {"platform"}, "astro": {"astro"}, "sim": {"sim", "platform", "astro"}}
for folder in STATION:
    MAY_INCLUDE[folder] = STATION | {"platform", "astro"}
# The station reaches the machine through the platform's services only.
HIDDEN_FROM_STATION = {"platform/machine.h"}

INCLUDE = re.compile(r'\s*#\s*include\s+"([^"]+)"')
ACCEPTED_ROW = re.compile(r"\|\s*`([^`]+)`\s*\|\s*`([^`]+)`\s*\|")
# The style file is tuned to Debian's clang-format 14; other versions format a little apart.
CLANG_FORMAT = ("clang-format-14", "clang-format")


def tracked_sources(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "*.h", "*.cc"],
                            capture_output=True, text=True, check=True).stdout
    return sorted(path for path in listed.split("\0") if path)


def checked(path):
    """Whether the include rules apply to `path` (test and program code may include anything)."""
    folder = path.split("/")[0]
    return folder in MAY_INCLUDE and not path.endswith(("_test.cc", "_main.cc"))


def includes(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def accepted_includes(root):
    """(file, header) pairs of the table under "## Accepted includes"."""
    accepted = set()
    try:
        with open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8") as notes:
            section = None
            for line in notes:
                if line.startswith("## "):
                    section = line[3:].strip()
                elif section == "Accepted includes":
                    row = ACCEPTED_ROW.match(line)
                    if row:
                        accepted.add((row.group(1), row.group(2)))
    except FileNotFoundError:
        pass
    return accepted


def component(path):
    return path.rsplit(".", 1)[0]


def layer_faults(root, sources, edges):
    """Include-rule faults; fills `edges` (component -> {component: (file, line)})."""
    faults = []
    accepted = accepted_includes(root)
    used = set()
    known = set(sources)
    for path in filter(checked, sources):
        folder = path.split("/")[0]
        for number, header in includes(root, path):
            target = header.split("/")[0]
            hidden = folder in STATION and header in HIDDEN_FROM_STATION
            if target not in MAY_INCLUDE[folder] or hidden:
                if (path, header) in accepted:
                    used.add((path, header))
                else:
                    faults.append(f"{path}:{number}: {folder}/ may not include {header}")
            elif folder in STATION and target in STATION and header in known:
                if component(header) != component(path):
                    edges.setdefault(component(path), {}).setdefault(component(header),
                                                                     (path, number))
    for path, header in sorted(accepted - used):
        faults.append(f"docs/architecture.md: accepted include of {header} by {path} "
                      "no longer happens: remove its entry")
    return faults


def strongly_connected(edges):
    """The groups of components that lie on a cycle (Tarjan's algorithm)."""
    index, low, stack, groups = {}, {}, [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        for succ in sorted(edges.get(node, {})):
            if succ not in index:
                visit(succ)
                low[node] = min(low[node], low[succ])
            elif succ in stack:
                low[node] = min(low[node], index[succ])
        if low[node] == index[node]:
            group = stack[stack.index(node):]
            del stack[stack.index(node):]
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def cycle_through(edges, group):
    """One cycle inside `group`, from its first component back to it (breadth first)."""
    members = set(group)
    first = group[0]
    came_from = {first: None}
    queue = [first]
    while queue:
        node = queue.pop(0)
        for succ in sorted(edges.get(node, {})):
            if succ == first:
                path = [node]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return list(reversed(path)) + [first]
            if succ in members and succ not in came_from:
                came_from[succ] = node
                queue.append(succ)
    return [first]


def cycle_faults(edges):
    faults = []
    for group in strongly_connected(edges):
        cycle = cycle_through(edges, group)
        faults.append("component cycle: " + " -> ".join(cycle))
        for here, there in zip(cycle, cycle[1:]):
            path, number = edges[here][there]
            faults.append(f"{path}:{number}: {here} includes {there}.h")
    return faults


def format_faults(root, sources):
    program = next((p for p in CLANG_FORMAT if shutil.which(p)), None)
    if program is None:
        return ["clang-format not found: tools/setup.sh installs it"]
    if not sources:
        return []
    run = subprocess.run([program, "--dry-run", "--Werror", *sources], cwd=root,
                         capture_output=True, text=True)
    if run.returncode == 0:
        return []
    # clang-format names each place as FILE:LINE:COLUMN: error: ..., then shows the line.
    places = [line for line in run.stderr.splitlines() if ": error: " in line]
    return places or [run.stderr.strip() or f"{program} failed"]


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    sources = tracked_sources(root)
    edges = {}
    faults = layer_faults(root, sources, edges) + cycle_faults(edges)
    faults += format_faults(root, sources)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check_layers: {len(faults)} fault(s); docs/architecture.md gives the rules")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
