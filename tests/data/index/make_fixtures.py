#!/usr/bin/env python3
"""Writes the index-file fixtures of the tests from the formats as documented, with `struct`
only, independently of the system's code: word indexes (versions 1 and 2, variable and fixed
records), compact word indexes (a one-node and a multi-node tree) with their sources, a .cdx
file with the store it is written from, and a .qvt node table. Beside them, manifest.txt says
what each file holds (texts in hex), the inputs a writer is given to write the same bytes, and
where each count, length and offset field lies (for the damage tests).

Usage: make_fixtures.py OUTDIR
"""
import os
import struct
import sys

MAGIC1, MAGIC2 = 0x93B5AD71, 0x236F15EE
WORDINDEX, CDX = 0xEFFEDBCA, 0x43445820
NONE = 0xFFFFFFFF
TIME = 0x5F5E1000  # the header time of every fixture; writers put their own there


def header(file_type, version, creator=b""):
    return struct.pack("<IIHII32sI", MAGIC1, MAGIC2, 54, file_type, version,
                       creator.ljust(32, b"\0")[:32], TIME)


def fold(b):
    """A-Z folded to a-z, every other byte unchanged."""
    return bytes(c + 32 if 65 <= c <= 90 else c for c in b)


def signed_key(b):
    return tuple((c - 256 if c >= 128 else c) for c in fold(b))


class Manifest:
    def __init__(self):
        self.lines = []

    def section(self, name):
        self.lines.append("[%s]" % name)

    def add(self, *fields):
        self.lines.append("\t".join(str(f) for f in fields))

    def field(self, offset, width, what):
        self.add("field", offset, width, what)

    def write(self, path):
        with open(path, "w") as f:
            f.write("\n".join(self.lines) + "\n")


def hx(b):
    return b.hex()


def records_field(records):
    """An entry's records: each "=" and its hex, joined by ","; "-" for none."""
    return ",".join("=" + r.hex() for r in records) or "-"


# ---------------------------------------------------------------- word index (versions 1, 2)

def word_index(adds, version=2, record_size=NONE, creator=b"QVAUTHOR fixture", fields=None):
    """The file a word index holds after it was created, given adds of (word, data) in order and
    closed: records appended in add order, words in the heap in the order they were first added,
    the entry table sorted. Returns the bytes and the entries (word, [records]) in entry order."""
    words = []          # [stored word, [records], heap offset, first, last]
    by_fold = {}
    data = bytearray()
    heap = bytearray()
    for word, rec in adds:
        key = fold(word)
        if key not in by_fold:
            by_fold[key] = [word, [], len(heap), NONE, NONE]
            heap += word + b"\0"
            words.append(by_fold[key])
        w = by_fold[key]
        off = len(data)
        if record_size == NONE:
            data += struct.pack("<II", NONE, len(rec)) + rec
        else:
            data += struct.pack("<I", NONE) + rec[:record_size].ljust(record_size, b"\0")
        if w[4] != NONE:
            struct.pack_into("<I", data, w[4], off)
        if w[3] == NONE:
            w[3] = off
        w[4] = off
        stored = rec if record_size == NONE else rec[:record_size].ljust(record_size, b"\0")
        w[1].append(stored)
    order = sorted(words, key=(lambda w: signed_key(w[0])) if version == 1 else
                   (lambda w: fold(w[0])))
    out = bytearray(header(WORDINDEX, version, creator))
    out += struct.pack("<IIII", len(order), len(data), len(heap), record_size)
    out += data + heap
    table_at = len(out)
    for w in order:
        out += struct.pack("<III", w[2], w[3], w[4])
    if fields is not None:
        for off, what in ((54, "count"), (58, "data size"), (62, "heap size"),
                          (66, "record size")):
            fields.append((off, 4, what))
        for i in range(len(order)):
            for j, what in enumerate(("word offset", "first record", "last record")):
                fields.append((table_at + 12 * i + 4 * j, 4, "entry %d %s" % (i, what)))
        at = 70
        while at < 70 + len(data):
            fields.append((at, 4, "next record"))
            if record_size == NONE:
                fields.append((at + 4, 4, "record length"))
                at += 8 + struct.unpack_from("<I", data, at - 70 + 4)[0]
            else:
                at += 4 + record_size
    return bytes(out), [(w[0], w[1]) for w in order]


# ---------------------------------------------------------------- prefix tree

def width(largest):
    return 1 if largest < 0x100 else 2 if largest < 0x10000 else 4


def shared(a, b):
    n = 0
    for x, y in zip(fold(a), fold(b)):
        if x != y:
            break
        n += 1
    return n


def tree_compare(a, b):
    fa, fb = fold(a), fold(b)
    return (fa > fb) - (fa < fb)


def build_tree(pairs, base, fields=None):
    """The prefix tree over (key, value) pairs written at file offset base: returns the bytes and
    the root offset (0 and nothing for fewer than two keys). Keys are sorted with A-Z folded; of
    keys equal so, the first given stays."""
    seen = set()
    keys = []
    for k, v in pairs:
        if fold(k) not in seen:
            seen.add(fold(k))
            keys.append((k, v))
    keys.sort(key=lambda kv: fold(kv[0]))
    if len(keys) < 2:
        return b"", 0
    out = bytearray()

    def choose(first, n, k, inherited, gathered, parent_key):
        chosen = []
        for j in range(k):
            p = first + j * n // k
            if j > 0:
                prev = keys[chosen[-1]][0]
                s = shared(prev, keys[p][0])
                while p - 1 > chosen[-1] and shared(prev, keys[p - 1][0]) == s:
                    p -= 1
            chosen.append(p)
        stored = []
        for j, p in enumerate(chosen):
            key = keys[p][0]
            if j > 0:
                start = shared(keys[chosen[j - 1]][0], key) + 1
            elif parent_key is not None:
                start = max(gathered + 1, shared(parent_key, key) + 1)
            else:
                start = gathered + 1
            start = min(start, len(key))
            stored.append(start - gathered)
        prefix = gathered - inherited
        lw = width(max([prefix] + stored))
        vw = width(max(keys[p][1] for p in chosen))
        size = 4 + 1 + lw + prefix + 1 + sum(lw + s + 4 + vw for s in stored)
        return chosen, stored, lw, vw, size

    def node(first, n, inherited, parent_key, parent):
        gathered = max(inherited, shared(keys[first][0], keys[first + n - 1][0]))
        pick = None
        if n < 64:
            pick = choose(first, n, n, inherited, gathered, parent_key)
            if pick[4] > 512:
                pick = None
        if pick is None:
            low, high = 2, min(n + 1, 129)
            while high - low > 1:
                mid = (low + high) // 2
                if choose(first, n, mid, inherited, gathered, parent_key)[4] <= 512:
                    low = mid
                else:
                    high = mid
            pick = choose(first, n, min(low, n), inherited, gathered, parent_key)
        chosen, stored, lw, vw, size = pick
        self_at = base + len(out)
        lfmt = {1: "<B", 2: "<H", 4: "<I"}[lw]
        vfmt = {1: "<B", 2: "<H", 4: "<I"}[vw]
        if fields is not None:
            fields.append((self_at, 4, "tree parent"))
            fields.append((self_at + 5, lw, "tree prefix length"))
        out.extend(struct.pack("<IB", parent, (lw - 1) * 16 + (vw - 1)))
        out.extend(struct.pack(lfmt, gathered - inherited))
        out.extend(keys[first][0][inherited:gathered])
        if fields is not None:
            fields.append((base + len(out), 1, "tree key count"))
        out.append(len(chosen))
        child_fields = []
        for p, s in zip(chosen, stored):
            if fields is not None:
                fields.append((base + len(out), lw, "tree key length"))
            out.extend(struct.pack(lfmt, s))
            out.extend(keys[p][0][gathered:gathered + s])
            child_fields.append(len(out))
            if fields is not None:
                fields.append((base + len(out), 4, "tree child"))
            out.extend(struct.pack("<I", 0))
            out.extend(struct.pack(vfmt, keys[p][1]))
        for j, p in enumerate(chosen):
            lo = p + 1
            hi = chosen[j + 1] if j + 1 < len(chosen) else first + n
            if lo < hi:
                child = node(lo, hi - lo, gathered, keys[p][0], self_at)
                struct.pack_into("<I", out, child_fields[j], child)
        return self_at

    root = node(0, len(keys), 0, None, 0)
    return bytes(out), root


def tree_nodes(tree, base):
    """The number of nodes of a tree written at base (to tell one-node trees from others)."""
    count, at = 0, 0
    while at < len(tree):
        flag = tree[at + 4]
        lw, vw = (flag >> 4) + 1, (flag & 15) + 1
        lfmt = {1: "<B", 2: "<H", 4: "<I"}[lw]
        plen = struct.unpack_from(lfmt, tree, at + 5)[0]
        at += 5 + lw + plen
        keys = tree[at]
        at += 1
        for _ in range(keys):
            klen = struct.unpack_from(lfmt, tree, at)[0]
            at += lw + klen + 4 + vw
        count += 1
    return count


# ---------------------------------------------------------------- compact word index

def compact_index(entries, fields=None):
    """The compact form of a word index's entries (word, [records]) in entry order."""
    records = bytearray()
    firsts = []
    for _, recs in entries:
        firsts.append(len(records) if recs else NONE)
        for i, r in enumerate(recs):
            records += struct.pack("<I", len(r) | (0x80000000 if i == len(recs) - 1 else 0)) + r
    words = bytearray()
    offsets = []
    for n, (word, _) in enumerate(entries):
        offsets.append(len(words))
        words += word + b"\0" + struct.pack("<II", n, firsts[n])
    table = b"".join(struct.pack("<II", offsets[n], firsts[n]) for n in range(len(entries)))
    out = bytearray(header(WORDINDEX, 3))
    out += struct.pack("<IIII", len(records), len(words), len(entries), 0)
    out += records + words + table
    tree_fields = [] if fields is not None else None
    tree, root = build_tree([(w, offsets[n]) for n, (w, _) in enumerate(entries)], len(out),
                            tree_fields)
    struct.pack_into("<I", out, 66, root)
    out += tree
    if fields is not None:
        for off, what in ((54, "record area size"), (58, "word area size"), (62, "count"),
                          (66, "root")):
            fields.append((off, 4, what))
        at = 70
        for _, recs in entries:
            for r in recs:
                fields.append((at, 4, "record length"))
                at += 4 + len(r)
        words_at = 70 + len(records)
        for n, (word, _) in enumerate(entries):
            at = words_at + offsets[n] + len(word) + 1
            fields.append((at, 4, "word entry number"))
            fields.append((at + 4, 4, "word first record"))
        table_at = words_at + len(words)
        for n in range(len(entries)):
            fields.append((table_at + 8 * n, 4, "entry word offset"))
            fields.append((table_at + 8 * n + 4, 4, "entry first record"))
        fields += tree_fields
    return bytes(out), root, tree_nodes(tree, 0)


# ---------------------------------------------------------------- .cdx

def clean(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != 0x5C:
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(text):
            break
        code = text[i + 1]
        i += 2
        if code in b"BbIiTt":
            if code in b"BbIi" and i < len(text) and text[i] == 0x30:
                i += 1
            if i < len(text) and text[i] == 0x20:
                i += 1
        else:
            out.append(code)
    return bytes(out)


def upper(c):
    return c - 32 if 97 <= c <= 122 else c


def group(text):
    if not text:
        return -1
    return 0x30 if 0x30 <= text[0] <= 0x39 else upper(text[0])


def natural_key(text):
    """Letters compared as capitals, runs of digits by their value; a string that begins another
    sorts first."""
    parts = []
    i = 0
    while i < len(text):
        if 0x30 <= text[i] <= 0x39:
            j = i
            while j < len(text) and 0x30 <= text[j] <= 0x39:
                j += 1
            parts.append((0, int(text[i:j])))
            i = j
        else:
            parts.append((1, upper(text[i])))
            i += 1
    return parts


def sort_level(entries):
    """Grouped by first character, natural order within a group; entries that compare equal end
    up in the reverse of their store order."""
    def key(e):
        return (group(e["clean"]), natural_key(e["clean"]))
    decorated = [(key(e), -i, e) for i, e in enumerate(entries)]
    decorated.sort(key=lambda d: (d[0], d[1]))
    return [d[2] for d in decorated]


def merge_ranges(ranges):
    out = []
    for r in sorted(ranges):
        if out and out[-1][0] == r[0] and out[-1][1] == r[1] and r[2] <= out[-1][3] + 2:
            out[-1] = (r[0], r[1], out[-1][2], max(out[-1][3], r[3]))
        else:
            out.append(r)
    return out


def cdx_file(tables, index_tables, nodes, range_index, fields=None):
    """The .cdx file of a store: tables is {table name: {key: [values]}}, index_tables the values
    of "Index Tables", nodes {node id: (flags, details or None)} what the library answers, range
    index the name of the index that carries node ranges. Returns the bytes and, per index in
    directory order, (name, properties, entries), entries being (depth, text, targets) depth
    first in written order."""
    out = bytearray(header(CDX, 2))
    directory = bytearray()
    slot_at = []
    for v in index_tables:
        name = v[3:]
        if fields is not None:
            fields.append((54 + 8 + len(directory), 2, "directory name length"))
        directory += struct.pack("<H", len(name)) + name
        slot_at.append(54 + 8 + len(directory))
        directory += b"\0" * 20
    if fields is not None:
        fields.append((54, 4, "directory size"))
        fields.append((58, 4, "index count"))
        for at in slot_at:
            for j, what in enumerate(("properties", "top count", "top table", "top first",
                                      "top tree")):
                fields.append((at + 4 * j, 4, "slot " + what))
    out += struct.pack("<II", len(directory) + 4, len(index_tables)) + directory
    listing = [None] * len(index_tables)

    for n in reversed(range(len(index_tables))):
        tname = index_tables[n][:3]
        iname = index_tables[n][3:]
        table = tables.get(tname, {})
        sorted_depth = [table.get(("Sort Listbox %d" % (d + 1)).encode(), [b""])[0].lower() ==
                        b"true" for d in range(4)]
        if table.get(b"Sort Listbox", [b""])[0].lower() == b"true":
            sorted_depth[0] = True
        with_ranges = range_index and iname.lower() == range_index.lower()
        props = [(k, vals[0]) for k, vals in sorted(table.items())
                 if not (len(k) >= 5 and k[:5].isdigit())]
        prop_at = len(out)
        block = b"".join(struct.pack("<B", len(k)) + k + struct.pack("<B", len(v)) + v
                         for k, v in props)
        if fields is not None:
            fields.append((prop_at, 4, "property block size"))
            at = prop_at + 4
            for k, v in props:
                fields.append((at, 1, "property name length"))
                fields.append((at + 1 + len(k), 1, "property value length"))
                at += 2 + len(k) + len(v)
        out += struct.pack("<I", len(block)) + block

        def level(parent_key, depth):
            entries = []
            for v in table.get(parent_key, []):
                number = int(v[:5])
                key = b"%05d" % number
                entries.append({"number": number, "text": v[5:], "clean": clean(v[5:]),
                                "children": len(table.get(key, []))})
            for e in entries:
                key = b"%05d" % e["number"]
                e["child"] = level(key, depth + 1) if e["children"] else None
                e["targets"] = table.get(key + b"N", [])
                marked = False
                if e["targets"] and e["targets"][0] in nodes:
                    marked = bool(nodes[e["targets"][0]][0] & 8)
                if e["child"] and e["child"]["marked"]:
                    marked = True
                e["marked"] = marked
                ranges = []
                if with_ranges:
                    if e["targets"] and e["targets"][0] in nodes and nodes[e["targets"][0]][1]:
                        ranges.append(tuple(nodes[e["targets"][0]][1]))
                    if e["child"]:
                        ranges += e["child"]["ranges"]
                    ranges = merge_ranges(ranges)
                e["ranges"] = ranges
            if depth < 4 and sorted_depth[depth]:
                entries = sort_level(entries)
            blobs = []
            for j, e in enumerate(entries):
                b = struct.pack("<I", j) + struct.pack("<H", len(e["text"])) + e["text"]
                b += struct.pack("<I", e["children"])
                if e["children"]:
                    c = e["child"]
                    b += struct.pack("<III", c["table"], c["first"], c["tree"])
                b += struct.pack("<I", len(e["targets"]))
                for t in e["targets"]:
                    b += struct.pack("<H", len(t)) + t
                b += struct.pack("<I", len(e["ranges"]))
                for r in e["ranges"]:
                    b += struct.pack("<IIII", *r)
                b += bytes([1 if e["marked"] else 0])
                blobs.append(b)
            table_at = len(out)
            first = table_at + 4 * len(entries)
            at = first
            for b in blobs:
                out.extend(struct.pack("<I", at))
                at += len(b)
            if fields is not None:
                for j in range(len(entries)):
                    fields.append((table_at + 4 * j, 4, "level table entry"))
            for j, (e, b) in enumerate(zip(entries, blobs)):
                if fields is not None:
                    at = len(out)
                    fields.append((at, 4, "entry number"))
                    fields.append((at + 4, 2, "entry text length"))
                    at += 6 + len(e["text"])
                    fields.append((at, 4, "entry child count"))
                    at += 4
                    if e["children"]:
                        for what in ("child table", "child first", "child tree"):
                            fields.append((at, 4, "entry " + what))
                            at += 4
                    fields.append((at, 4, "entry target count"))
                    at += 4
                    for t in e["targets"]:
                        fields.append((at, 2, "entry target length"))
                        at += 2 + len(t)
                    fields.append((at, 4, "entry range count"))
                out.extend(b)
            tree, root = build_tree([(e["clean"], j) for j, e in enumerate(entries)], len(out),
                                    fields)
            out.extend(tree)
            info = {"count": len(entries), "table": table_at, "first": first, "tree": root,
                    "marked": any(e["marked"] for e in entries),
                    "ranges": merge_ranges([r for e in entries for r in e["ranges"]]),
                    "entries": entries}
            return info

        top = level(b"00000", 0)
        struct.pack_into("<IIIII", out, slot_at[n], prop_at, top["count"], top["table"],
                         top["first"], top["tree"])

        listed = []

        def walk(info, depth):
            for e in info["entries"]:
                listed.append((depth, e["text"], e["targets"], e["marked"], e["ranges"]))
                if e["child"]:
                    walk(e["child"], depth + 1)
        walk(top, 0)
        listing[n] = (iname, props, listed)
    return bytes(out), listing


# ---------------------------------------------------------------- .qvt

def qvt_file(nodes, group_starts, fields=None):
    """A compiled text file as QVT.md lays it out: nodes (name, value, second, flags, text)."""
    out = bytearray(20)
    out[12] = ord("V")
    offsets = []
    for name, value, second, flags, text in nodes:
        offsets.append(len(out))
        out += b"\x1dS" + name + b"\0"
        for i in range(4):
            out += bytes([0x1C, (value >> (8 * i)) & 0xFF])
        out += b"\x1e" + text
    table = len(out)
    out += struct.pack("<I", len(nodes))
    for i, (name, value, second, flags, text) in enumerate(nodes):
        out += struct.pack("<IIB", offsets[i], second, flags)
    groups = len(out)
    out += struct.pack("<I", len(group_starts))
    for g in group_starts:
        out += struct.pack("<I", offsets[g])
    struct.pack_into("<I", out, 0, table)
    struct.pack_into("<I", out, 8, groups)
    if fields is not None:
        fields += [(0, 4, "node table"), (8, 4, "group array"), (table, 4, "node count"),
                   (groups, 4, "group count")]
        for i in range(len(nodes)):
            fields.append((table + 4 + 9 * i, 4, "name record"))
        for g in range(len(group_starts)):
            fields.append((groups + 4 + 4 * g, 4, "group offset"))
    return bytes(out)


# ---------------------------------------------------------------- the fixtures

def word_adds():
    """Words with shared prefixes, case variants, accented capitals and bytes 0x80-0xFF, some
    with several records, one added only through a second spelling."""
    words = [b"apple", b"Apple", b"applet", b"application", b"apply", b"b", b"banana",
             b"Band", b"bandana", b"\xc9cole", b"\xe9cole", b"\xe9t\xe9", b"zebra", b"\xff",
             b"\x80\x81", b"a", b"ab", b"abc", b"node-1", b"node-10", b"node-2", b"x" * 300]
    adds = []
    for i, w in enumerate(words):
        adds.append((w, b"rec:" + w[:20] + bytes([i])))
        if i % 3 == 0:
            adds.append((w, bytes(range(i % 7))))
    adds.append((b"APPLE", b"third"))
    return adds


def many_words(n, seed):
    """n distinct words (A-Z case ignored) from a small generator of its own."""
    state = seed
    out, seen = [], set()
    letters = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\xc0\xc9\xe9\xf1"
    while len(out) < n:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        length = 1 + (state >> 8) % 9
        w = bytearray()
        for _ in range(length):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            w.append(letters[(state >> 10) % len(letters)])
        w = bytes(w)
        if fold(w) not in seen:
            seen.add(fold(w))
            out.append(w)
    return out


def emit_word_index(m, outdir, name, adds, version=2, record_size=NONE, write_adds=True):
    fields = []
    data, entries = word_index(adds, version, record_size, fields=fields)
    with open(os.path.join(outdir, name), "wb") as f:
        f.write(data)
    m.section(name)
    m.add("kind", "wordindex")
    m.add("version", version)
    m.add("recordsize", "variable" if record_size == NONE else record_size)
    m.add("creator", hx(b"QVAUTHOR fixture"))
    if write_adds:
        for w, r in adds:
            m.add("add", hx(w), hx(r))
    for n, (w, recs) in enumerate(entries):
        m.add("entry", n, hx(w), records_field(recs))
    for w in (b"appl", b"applez", b"bandanas", b"ecole", b"\xc9COLE", b"zz", b""):
        if fold(w) not in {fold(e[0]) for e in entries}:
            m.add("missing", hx(w) or "-")
    for off, wd, what in fields:
        m.field(off, wd, what)
    return entries


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    m = Manifest()

    emit_word_index(m, outdir, "wordindex_v2.qvv", word_adds())
    emit_word_index(m, outdir, "wordindex_v1.qvv", word_adds(), version=1, write_adds=False)
    fixed_adds = [(b"one", b"1"), (b"two", b"22222222"), (b"Three", b""), (b"one", b"111111")]
    emit_word_index(m, outdir, "wordindex_fixed.qvv", fixed_adds, record_size=6)

    for name, adds in (("compact_one", [(w, b"r" + w) for w in
                                        (b"alpha", b"beta", b"gamma", b"delta", b"Alphabet")]),
                       ("compact_multi", [(w, bytes([len(w)]) * (i % 3))
                                          for i, w in enumerate(many_words(300, 7))] +
                        [(b"repeat", b"one"), (b"REPEAT", b"two")])):
        entries = emit_word_index(m, outdir, name + "_source.qvv", adds, write_adds=False)
        fields = []
        data, root, nodes = compact_index(entries, fields)
        with open(os.path.join(outdir, name + ".qvv"), "wb") as f:
            f.write(data)
        m.section(name + ".qvv")
        m.add("kind", "compact")
        m.add("source", name + "_source.qvv")
        m.add("treenodes", nodes)
        for n, (w, recs) in enumerate(entries):
            m.add("entry", n, hx(w), records_field(recs))
        for w in (b"alph", b"gammas", b"zzzz", b"a"):
            if fold(w) not in {fold(e[0]) for e in entries}:
                m.add("missing", hx(w))
        for off, wd, what in fields:
            m.field(off, wd, what)

    # The store of the .cdx: two indexes, the first with a sorted second level.
    tables = {
        b"000": {
            b"Next Node": [b"00009"],
            b"Type": [b"Contents"],
            b"Dialog Title": [b"Guide contents"],
            b"Sort Listbox 2": [b"true"],
            b"00000": [b"00001Getting \\Bstarted\\b0", b"00002Reference", b"00003\\TIndex \\i"],
            b"00001": [b"00004Step 10", b"00005step 9", b"00006Step 9"],
            b"00002": [b"00007Commands", b"00008Options"],
            b"00001N": [b"N_START"],
            b"00004N": [b"N_STEP10", b"N_STEP10B"],
            b"00005N": [b"N_STEP9"],
            b"00007N": [b"N_CMD"],
            b"00008N": [b"N_OPT"],
        },
        b"001": {
            b"Next Node": [b"00004"],
            b"Type": [b"Keywords"],
            b"00000": [b"00001alpha", b"00002beta", b"00003gamma"],
            b"00001N": [b"N_START"],
            b"00003N": [b"N_CMD"],
        },
    }
    index_tables = [b"000Contents", b"001Keywords"]
    nodes = {b"N_START": (8, (1, 2, 0, 10)), b"N_STEP10": (0, (1, 2, 12, 20)),
             b"N_STEP9": (8, (1, 2, 22, 30)), b"N_CMD": (0, (3, 4, 0, 5)),
             b"N_OPT": (8, (3, 4, 100, 110))}
    fields = []
    data, listing = cdx_file(tables, index_tables, nodes, b"contents", fields)
    with open(os.path.join(outdir, "library.cdx"), "wb") as f:
        f.write(data)
    m.section("library.cdx")
    m.add("kind", "cdx")
    for tname, table in tables.items():
        for key, values in table.items():
            for v in values:
                m.add("store", hx(tname), hx(key), hx(v))
    for v in index_tables:
        m.add("store", hx(b"Header Table"), hx(b"Index Tables"), hx(v))
    m.add("store", hx(b"Header Table"), hx(b"Next Table"), hx(b"002"))
    m.add("rangeindex", hx(b"Contents"))
    for node_id, (flags, details) in nodes.items():
        m.add("node", hx(node_id), flags, " ".join(str(d) for d in details))
    for n, (iname, props, entries) in enumerate(listing):
        m.add("index", n, hx(iname))
        for k, v in props:
            m.add("property", n, hx(k), hx(v))
        for depth, text, targets, marked, ranges in entries:
            m.add("cdxentry", n, depth, hx(text) or "-", ",".join(hx(t) for t in targets) or "-",
                  int(marked), ";".join(" ".join(str(x) for x in r) for r in ranges) or "-")
    for off, wd, what in fields:
        m.field(off, wd, what)

    qvt_nodes = [(b"Introduction", 7, 100, 0, b"Some text."), (b"Caf\xe9", 0x01020304, 200, 1, b""),
                 (b"Details", 9, 300, 0, b"\x00\x01binary"), (b"Appendix A", 10, 400, 2, b"end")]
    fields = []
    data = qvt_file(qvt_nodes, [0, 2], fields)
    with open(os.path.join(outdir, "nodes.qvt"), "wb") as f:
        f.write(data)
    m.section("nodes.qvt")
    m.add("kind", "qvt")
    for i, (name, value, second, flags, text) in enumerate(qvt_nodes):
        m.add("node", hx(name), value, second, flags, hx(text) or "-", 0 if i < 2 else 1)
    m.add("groups", "0 2")
    for off, wd, what in fields:
        m.field(off, wd, what)

    m.write(os.path.join(outdir, "manifest.txt"))


if __name__ == "__main__":
    main()
