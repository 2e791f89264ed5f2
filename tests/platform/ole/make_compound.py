#!/usr/bin/env python3
"""Writes compound files for the reader's tests, straight from the format's tables with struct.

usage: make_compound.py OUTDIR

Writes into OUTDIR:
  small.cfb   512-byte sectors: two large streams whose sectors interleave, three small streams
              (mini sectors interleaved) including "Contents" and a name with letters above 0x7F
  wide.cfb    the same streams with 4096-byte sectors (version 4, 64-bit stream sizes)
  listed.cfb  512-byte sectors with 110 allocation-table sectors, so that the last one is listed
              in an extension (DIFAT) sector; one large and one small stream
and for each FILE a FILE.layout of "key value" lines giving where its parts are, for the tests
that damage a copy:
  fat OFFSET            file offset of the first allocation-table sector
  minifat OFFSET        file offset of the mini allocation table's first sector
  dir OFFSET            file offset of the directory's first sector
  entry NAME INDEX      the directory entry of each stream (NAME in hexadecimal Windows-1252)
  first NAME SECTOR     the first (mini) sector of each stream
  difat OFFSET          file offset of the extension sector (listed.cfb only)
The stream bytes are a function of the name and the size, so the tests need only the layout and
an outside reader to compare with.
"""
import os
import struct
import sys

END, FREE, FATSECT, DIFSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFF
SIGNATURE = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1])


def content(name, size):
    seed = sum(name.encode("cp1252")) & 0xFF
    return bytes((seed + i * 7 + (i >> 8)) & 0xFF for i in range(size))


def upper_key(name):
    return (len(name), name.upper())


def build(sector_size, streams, fat_sectors=None):
    version = 3 if sector_size == 512 else 4
    shift = 9 if sector_size == 512 else 12
    per = sector_size // 4
    big = [(n, d) for n, d in streams if len(d) >= 4096]
    small = [(n, d) for n, d in streams if len(d) < 4096]

    # Mini sectors of the small streams, interleaved.
    mini_chains = {n: [] for n, _ in small}
    mini_data = []
    counts = {n: (len(d) + 63) // 64 for n, d in small}
    i = 0
    while any(len(mini_chains[n]) < counts[n] for n, _ in small):
        for n, d in small:
            k = len(mini_chains[n])
            if k < counts[n]:
                mini_chains[n].append(i)
                mini_data.append(d[k * 64:(k + 1) * 64].ljust(64, b"\0"))
                i += 1
    ministream = b"".join(mini_data)
    minifat = [FREE] * max(1, ((i + per - 1) // per) * per)
    for n, chain in mini_chains.items():
        for a, b in zip(chain, chain[1:] + [END]):
            minifat[a] = b

    entries = 1 + len(streams)
    dir_sectors = (entries * 128 + sector_size - 1) // sector_size
    minifat_sectors = len(minifat) // per
    mini_sectors = (len(ministream) + sector_size - 1) // sector_size
    big_counts = {n: (len(d) + sector_size - 1) // sector_size for n, d in big}
    data_sectors = dir_sectors + minifat_sectors + mini_sectors + sum(big_counts.values())
    nfat = 1
    while True:
        ndifat = 0 if nfat <= 109 else (nfat - 109 + per - 2) // (per - 1)
        if (nfat * per) >= nfat + ndifat + data_sectors:
            break
        nfat += 1
    if fat_sectors:
        nfat = fat_sectors
        ndifat = 0 if nfat <= 109 else (nfat - 109 + per - 2) // (per - 1)

    # Sector numbers: allocation table, extension sectors, directory, mini table, mini stream,
    # then the large streams' sectors interleaved.
    next_sector = [0]

    def take(count):
        s = list(range(next_sector[0], next_sector[0] + count))
        next_sector[0] += count
        return s

    fat_list = take(nfat)
    difat_list = take(ndifat)
    dir_chain = take(dir_sectors)
    minifat_chain = take(minifat_sectors)
    mini_chain = take(mini_sectors)
    big_chains = {n: [] for n, _ in big}
    while any(len(big_chains[n]) < big_counts[n] for n, _ in big):
        for n, _ in big:
            if len(big_chains[n]) < big_counts[n]:
                big_chains[n] += take(1)
    total = next_sector[0]

    fat = [FREE] * (nfat * per)
    for s in fat_list:
        fat[s] = FATSECT
    for s in difat_list:
        fat[s] = DIFSECT
    for chain in [dir_chain, minifat_chain, mini_chain] + list(big_chains.values()):
        for a, b in zip(chain, chain[1:] + [END]):
            fat[a] = b

    sectors = {}
    for k, s in enumerate(fat_list):
        sectors[s] = struct.pack("<%dI" % per, *fat[k * per:(k + 1) * per])
    rest = fat_list[109:]
    for k, s in enumerate(difat_list):
        part = rest[k * (per - 1):(k + 1) * (per - 1)]
        part = part + [FREE] * (per - 1 - len(part))
        nxt = difat_list[k + 1] if k + 1 < len(difat_list) else END
        sectors[s] = struct.pack("<%dI" % per, *(part + [nxt]))
    for k, s in enumerate(minifat_chain):
        sectors[s] = struct.pack("<%dI" % per, *minifat[k * per:(k + 1) * per])
    for k, s in enumerate(mini_chain):
        sectors[s] = ministream[k * sector_size:(k + 1) * sector_size]
    for n, d in big:
        for k, s in enumerate(big_chains[n]):
            sectors[s] = d[k * sector_size:(k + 1) * sector_size]

    # The directory: the root, then the streams as a binary search tree in the format's order.
    names = [n for n, _ in streams]
    index = {n: k + 1 for k, n in enumerate(names)}
    left = {n: NOSTREAM for n in names}
    right = {n: NOSTREAM for n in names}

    def tree(sorted_names):
        if not sorted_names:
            return NOSTREAM
        mid = len(sorted_names) // 2
        n = sorted_names[mid]
        left[n] = tree(sorted_names[:mid])
        right[n] = tree(sorted_names[mid + 1:])
        return index[n]

    root_child = tree(sorted(names, key=upper_key))

    def entry(name, kind, lft, rgt, child, start, size):
        utf16 = name.encode("utf-16-le") + b"\0\0"
        e = utf16.ljust(64, b"\0")
        e += struct.pack("<HBB", len(utf16), kind, 1)
        e += struct.pack("<III", lft, rgt, child)
        e += bytes(16) + struct.pack("<I", 0) + bytes(16)
        e += struct.pack("<IQ", start, size)
        assert len(e) == 128
        return e

    directory = entry("Root Entry", 5, NOSTREAM, NOSTREAM, root_child,
                      mini_chain[0] if mini_chain else END, len(ministream))
    firsts = {}
    for n, d in streams:
        if len(d) >= 4096:
            start = big_chains[n][0]
        else:
            start = mini_chains[n][0] if mini_chains[n] else END
        firsts[n] = start
        directory += entry(n, 2, left[n], right[n], NOSTREAM, start, len(d))
    directory = directory.ljust(dir_sectors * sector_size, b"\0")
    for k, s in enumerate(dir_chain):
        sectors[s] = directory[k * sector_size:(k + 1) * sector_size]

    header = SIGNATURE + bytes(16) + struct.pack("<HHHHH", 0x3E, version, 0xFFFE, shift, 6)
    header += bytes(6)
    header += struct.pack("<IIIIIIIII", dir_sectors if version == 4 else 0, nfat, dir_chain[0], 0,
                          4096, minifat_chain[0] if minifat_sectors else END, minifat_sectors,
                          difat_list[0] if difat_list else END, ndifat)
    header_list = fat_list[:109] + [FREE] * (109 - len(fat_list[:109]))
    header += struct.pack("<109I", *header_list)
    assert len(header) == 512
    out = header.ljust(sector_size, b"\0")
    for s in range(total):
        out += sectors.get(s, b"").ljust(sector_size, b"\0")

    def offset(s):
        return (s + 1) * sector_size

    layout = ["fat %d" % offset(fat_list[0]), "dir %d" % offset(dir_chain[0])]
    if minifat_sectors:
        layout.append("minifat %d" % offset(minifat_chain[0]))
    if difat_list:
        layout.append("difat %d" % offset(difat_list[0]))
    for n in names:
        key = n.encode("cp1252").hex()
        layout.append("entry %s %d" % (key, index[n]))
        layout.append("first %s %d" % (key, firsts[n]))
    return out, "\n".join(layout) + "\n"


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)

    def streams(names_sizes):
        return [(n, content(n, s)) for n, s in names_sizes]

    mixed = [("Contents", 300), ("Big", 9000), ("Other", 5000), ("\u00dcbersicht\u00e9", 64),
             ("Empty", 0), ("Tiny", 4095)]
    files = {
        "small.cfb": build(512, streams(mixed)),
        "wide.cfb": build(4096, streams(mixed)),
        "listed.cfb": build(512, streams([("Contents", 100), ("Big", 6000)]), fat_sectors=110),
    }
    for name, (data, layout) in files.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
        with open(os.path.join(outdir, name + ".layout"), "w") as f:
            f.write(layout)


if __name__ == "__main__":
    main()
