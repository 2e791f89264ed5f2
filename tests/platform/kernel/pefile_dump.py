#!/usr/bin/env python3
"""Prints what python3-pefile reads of a PE file's version resource, one line each:
"FileVersionMS 0x........", "FileVersionLS 0x........", then "KEY=VALUE" for every string of
every string table (UTF-8). Exits 1 when pefile finds no version resource.

usage: pefile_dump.py FILE
"""
import sys

import pefile

pe = pefile.PE(sys.argv[1])
if not getattr(pe, "VS_FIXEDFILEINFO", None):
    sys.exit(1)
fixed = pe.VS_FIXEDFILEINFO[0]
print("FileVersionMS 0x%08X" % fixed.FileVersionMS)
print("FileVersionLS 0x%08X" % fixed.FileVersionLS)
for info in getattr(pe, "FileInfo", []):
    for entry in info:
        for table in getattr(entry, "StringTable", []):
            for key, value in table.entries.items():
                print("%s=%s" % (key.decode("utf-8"), value.decode("utf-8")))
