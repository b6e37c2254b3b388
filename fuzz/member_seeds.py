#!/usr/bin/env python3
"""Seeds for a zip-format fuzz target from the real archives of tests/data/formats.

Usage: member_seeds.py EXTENSION FIRST SECOND OUT
Writes into OUT every archive *.EXTENSION whole, and each of its members whose name ends with
FIRST or SECOND (a pattern such as RawData0.xml) after the target's selector byte: 0 for FIRST,
1 for SECOND. The fuzz target puts such a member into a valid archive beside a sound other one.
"""
import pathlib
import re
import sys
import zipfile

extension, first, second, out = sys.argv[1:5]
out = pathlib.Path(out)
out.mkdir(parents=True, exist_ok=True)
data = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "formats"
for archive in sorted(data.glob("*." + extension)):
    (out / archive.name).write_bytes(archive.read_bytes())
    with zipfile.ZipFile(archive) as z:
        for name in z.namelist():
            for selector, pattern in ((0, first), (1, second)):
                if re.search(pattern + "$", name):
                    seed = out / (archive.stem + "-" + name.replace("/", "_"))
                    seed.write_bytes(bytes([selector]) + z.read(name))
