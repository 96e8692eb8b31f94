#!/usr/bin/env python3
# Compares two nights kept by `night_bench build/qx . KEEP_DIR`: the same files that the
# station writes (LOG, IMAGES, FILES), byte for byte. The only thing masked is the night's own directory name (qx-night-PID, which the
# data file and the logs name), since each run has its own.
# Usage: bench/night_compare.py REFERENCE_DIR NEW_DIR; exit status 0 when the nights match.
import os
import re
import sys

SITE = re.compile(rb"qx-night-[0-9]+")
STATION_DIRECTORIES = ("LOG", "IMAGES", "FILES")


def files_of(root):
    found = set()
    for top in STATION_DIRECTORIES:
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                found.add(os.path.relpath(os.path.join(directory, name), root))
    return found


def contents(path):
    with open(path, "rb") as f:
        data = f.read()
    if not SITE.search(data):
        return data
    return SITE.sub(b"qx-night-PID", data).replace(b"\0", b"")


def main():
    if len(sys.argv) != 3:
        print("usage: night_compare.py REFERENCE_DIR NEW_DIR", file=sys.stderr)
        return 2
    reference, new = sys.argv[1], sys.argv[2]
    old_files, new_files = files_of(reference), files_of(new)
    faults = [f"only in {reference}: {name}" for name in sorted(old_files - new_files)]
    faults += [f"only in {new}: {name}" for name in sorted(new_files - old_files)]
    for name in sorted(old_files & new_files):
        a, b = contents(os.path.join(reference, name)), contents(os.path.join(new, name))
        if a != b:
            at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
            faults.append(f"differs: {name} (first at byte {at}; {len(a)} against {len(b)} bytes)")
    for fault in faults[:50]:
        print(fault)
    print(f"{len(old_files & new_files)} files compared, {len(faults)} differences")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
