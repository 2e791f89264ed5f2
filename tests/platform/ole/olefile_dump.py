#!/usr/bin/env python3
"""Writes what Debian's python3-olefile reads of a compound file's root streams, as the judge of
the reader's tests.

usage: olefile_dump.py FILE OUTDIR

OUTDIR/list gets one line per stream of the root storage: its name in hexadecimal Windows-1252
and its size; OUTDIR/<hex name> gets the stream's bytes.
"""
import os
import sys

import olefile


def main():
    path, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    ole = olefile.OleFileIO(path)
    lines = []
    for entry in ole.listdir(streams=True, storages=False):
        if len(entry) != 1:
            continue
        key = entry[0].encode("cp1252").hex()
        data = ole.openstream(entry).read()
        with open(os.path.join(outdir, key), "wb") as f:
            f.write(data)
        lines.append("%s %d\n" % (key, len(data)))
    with open(os.path.join(outdir, "list"), "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
