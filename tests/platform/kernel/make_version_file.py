#!/usr/bin/env python3
"""Writes a program file with (or without) a version resource, from the formats' own tables, with
struct only: a 16-bit NE file whose resource table holds an icon and an RT_VERSION resource (the
16-bit VS_VERSION_INFO tree, ANSI texts), or a PE32 / PE32+ file with a .rsrc section holding
RT_VERSION/1/0x0409 (the 32-bit tree, UTF-16 texts), and files that carry none or a broken one.

usage: make_version_file.py OUT KIND [MAJOR.MINOR.BUILD.PRIVATE [KEY=VALUE...]]
KIND: ne, pe32, pe64 (with the version and the strings of table 040904E4), ne-none (an icon
only), mz (a DOS program), pe-broken (a resource directory outside every section).
"""
import struct
import sys

RT_ICON, RT_VERSION = 3, 16
LANG_CODEPAGE = "040904E4"


def align(n, a=4):
    return (n + a - 1) // a * a


def pad(b, a=4):
    return b + b"\0" * (align(len(b), a) - len(b))


def fixed_info(version):
    ms = (version[0] << 16) | version[1]
    ls = (version[2] << 16) | version[3]
    # VS_FIXEDFILEINFO: signature, struct version, file MS/LS, product MS/LS, flags mask, flags,
    # OS (VOS_DOS_WINDOWS16), type (VFT_APP), subtype, date MS/LS.
    return struct.pack("<13I", 0xFEEF04BD, 0x10000, ms, ls, ms, ls, 0x3F, 0, 0x10001, 1, 0, 0, 0)


# 16-bit tree: WORD length, WORD value length (bytes), the key (ANSI, NUL), pad, value, pad,
# children.
def node16(key, value=b"", children=()):
    head = pad(struct.pack("<HH", 0, len(value)) + key.encode("cp1252") + b"\0")
    body = pad(head + value) if children else head + value
    for child in children:
        body = pad(body) + child
    return struct.pack("<H", len(body)) + body[2:]


# 32-bit tree: WORD length, WORD value length (WCHARs for text, bytes for binary), WORD type,
# the key (UTF-16, NUL), pad, value, pad, children.
def node32(key, value=b"", text=False, children=()):
    vlen = len(value) // 2 if text else len(value)
    head = pad(struct.pack("<HHH", 0, vlen, 1 if text else 0) + key.encode("utf-16-le") + b"\0\0")
    body = pad(head + value) if children else head + value
    for child in children:
        body = pad(body) + child
    return struct.pack("<H", len(body)) + body[2:]


def version_tree(version, strings, wide):
    if wide:
        table = [node32(k, (v + "\0").encode("utf-16-le"), text=True) for k, v in strings]
        return node32("VS_VERSION_INFO", fixed_info(version), children=[
            node32("StringFileInfo", children=[node32(LANG_CODEPAGE, children=table)]),
            node32("VarFileInfo", children=[node32("Translation", struct.pack("<HH", 0x409, 1252))]),
        ])
    table = [node16(k, (v + "\0").encode("cp1252")) for k, v in strings]
    return node16("VS_VERSION_INFO", fixed_info(version), children=[
        node16("StringFileInfo", children=[node16(LANG_CODEPAGE, children=table)]),
        node16("VarFileInfo", children=[node16("Translation", struct.pack("<HH", 0x409, 1252))]),
    ])


def mz_header(new_header):
    # e_magic, then zeros up to e_lfanew at 0x3C; a 64-byte stub.
    return b"MZ" + b"\0" * 0x3A + struct.pack("<I", new_header)


def ne_file(version, strings, with_version=True):
    shift = 4
    header_at = 0x40
    icon = b"\x11" * 32
    resources = [(RT_ICON, icon)]
    if with_version:
        resources.append((RT_VERSION, version_tree(version, strings, wide=False)))
    # Resource table: alignment shift, TYPEINFO records each followed by its NAMEINFO records,
    # a type of 0 to end; then the resident-name table.
    table_at = 0x40  # relative to the NE header
    table_size = 2 + sum(8 + 12 for _ in resources) + 2
    data_at = align(header_at + table_at + table_size + 16, 1 << shift)
    table = struct.pack("<H", shift)
    data = b""
    for rtype, payload in resources:
        offset = data_at + len(data)
        table += struct.pack("<HHI", 0x8000 | rtype, 1, 0)
        table += struct.pack("<HHHHHH", offset >> shift, align(len(payload), 1 << shift) >> shift,
                             0x0030, 0x8001, 0, 0)
        data += payload + b"\0" * (align(len(payload), 1 << shift) - len(payload))
    table += struct.pack("<H", 0)
    resident = b"\x07WINWORD\0\0"
    header = bytearray(0x40)
    header[0:2] = b"NE"
    struct.pack_into("<H", header, 0x24, table_at)  # ne_rsrctab
    struct.pack_into("<H", header, 0x26, table_at + len(table))  # ne_restab
    struct.pack_into("<B", header, 0x36, 2)  # target OS: Windows
    out = mz_header(header_at) + bytes(header) + table + resident
    out += b"\0" * (data_at - len(out))
    return out + data


def pe_file(version, strings, plus, broken=False):
    tree = version_tree(version, strings, wide=True)
    file_align, section_align = 0x200, 0x1000
    rsrc_rva = 0x1000
    # .rsrc: root directory (one ID entry, RT_VERSION) -> name directory (ID 1) -> language
    # directory (0x0409) -> data entry -> the tree.
    def directory(entry_id, target, subdir):
        return struct.pack("<IIHHHH", 0, 0, 0, 0, 0, 1) + struct.pack(
            "<II", entry_id, target | (0x80000000 if subdir else 0))
    root = directory(RT_VERSION, 0x18, True)
    names = directory(1, 0x30, True)
    langs = directory(0x0409, 0x48, False)
    data_offset = 0x58
    entry = struct.pack("<IIII", rsrc_rva + data_offset, len(tree), 1252, 0)
    rsrc = root + names + langs + entry
    rsrc += b"\0" * (data_offset - len(rsrc)) + tree
    raw_size = align(len(rsrc), file_align)
    rsrc += b"\0" * (raw_size - len(rsrc))

    optional_size = 240 if plus else 224
    headers_size = align(0x40 + 4 + 20 + optional_size + 40, file_align)
    coff = struct.pack("<HHIIIHH", 0x8664 if plus else 0x14C, 1, 0, 0, 0, optional_size,
                       0x0102 if not plus else 0x0022)
    if plus:
        opt = struct.pack("<HBBIIIII", 0x20B, 1, 0, 0, raw_size, 0, 0, 0)
        opt += struct.pack("<QII", 0x140000000, section_align, file_align)
    else:
        opt = struct.pack("<HBBIIIIII", 0x10B, 1, 0, 0, raw_size, 0, 0, 0, 0)
        opt += struct.pack("<III", 0x400000, section_align, file_align)
    opt += struct.pack("<HHHHHHI", 4, 0, 0, 0, 4, 0, 0)
    opt += struct.pack("<IIIHH", rsrc_rva + align(raw_size, section_align), headers_size, 0, 2, 0)
    if plus:
        opt += struct.pack("<QQQQII", 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    else:
        opt += struct.pack("<IIIIII", 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    dirs = [(0, 0)] * 16
    dirs[2] = (0x9000 if broken else rsrc_rva, len(rsrc))
    for rva, size in dirs:
        opt += struct.pack("<II", rva, size)
    assert len(opt) == optional_size
    section = struct.pack("<8sIIIIIIHHI", b".rsrc", len(rsrc), rsrc_rva, raw_size, headers_size,
                          0, 0, 0, 0, 0x40000040)
    out = mz_header(0x40) + b"PE\0\0" + coff + opt + section
    out += b"\0" * (headers_size - len(out))
    return out + rsrc


def main():
    out, kind = sys.argv[1], sys.argv[2]
    version = [int(p) for p in (sys.argv[3] if len(sys.argv) > 3 else "1.0.0.0").split(".")]
    strings = [tuple(arg.split("=", 1)) for arg in sys.argv[4:]]
    if kind == "ne":
        data = ne_file(version, strings)
    elif kind == "ne-none":
        data = ne_file(version, strings, with_version=False)
    elif kind in ("pe32", "pe64", "pe-broken"):
        data = pe_file(version, strings, plus=kind == "pe64", broken=kind == "pe-broken")
    elif kind == "mz":
        data = mz_header(0) + b"\xB8\x00\x4C\xCD\x21" + b"\0" * 59
    else:
        sys.exit("unknown kind " + kind)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
