#!/usr/bin/env python3
# Writes setup.lyt, a setup layout fixture, straight from the format's tables: the 54-byte
# standard header (type 0xA7BEDCB5, version 0x00010000, creator "TOLVANE Setup Toolkit"), the
# layout flags, the entry count, 28-byte entries and the name records (16-bit length counting the
# terminating zero, then the name). Run it in this directory to make the file again.
import struct

entries = [
    # attribute, time, size, version high, version low, volume, destination, name
    (0x20, 1751371200, 12345, 0x00030001, 0x00000002, 0, 1, "LIB.QVB"),
    (0x21, 1751371202, 99, 0, 0, 0, 2, "system\\qvlib.dll"),
]
flags = 3

header = struct.pack("<IIHII32sI", 0x93B5AD71, 0x236F15EE, 54, 0xA7BEDCB5, 0x00010000,
                     b"TOLVANE Setup Toolkit", 1751371300)
body = struct.pack("<HI", flags, len(entries))
offset = 6 + 28 * len(entries)
records = b""
for attribute, time, size, high, low, volume, destination, name in entries:
    body += struct.pack("<BBIIIIHII", attribute, 0, time, size, high, low, volume, destination,
                        offset)
    encoded = name.encode("cp1252") + b"\0"
    records += struct.pack("<H", len(encoded)) + encoded
    offset += 2 + len(encoded)
with open("setup.lyt", "wb") as f:
    f.write(header + body + records)
