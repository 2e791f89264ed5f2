#!/usr/bin/env python3
"""Draws the 16 x 16 list icons 182 to 202 and 227 (file categories, node kinds, hotword link
types, reference categories), each a small coloured tile with a mark of its own on RGB(128, 0,
128), the colour the lists show as the window colour, and writes them as 24-bit Windows bitmaps
icon_NNN.bmp beside this script. Run it from anywhere: python3 resources/art/draw_list_icons.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CLEAR = (128, 0, 128)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

# id: (tile colour, mark) -- the mark is drawn in black or white over the tile.
MARKS = {
    'page': ["........", ".xxxxx..", ".x...xx.", ".x....x.", ".x.xx.x.", ".x....x.",
             ".x.xx.x.", ".xxxxxx."],
    'arrow': ["........", "...x....", "...xx...", "xxxxxx..", "xxxxxxx.", "xxxxxx..",
              "...xx...", "...x...."],
    'box': ["........", ".xxxxxx.", ".x....x.", ".x....x.", ".x....x.", ".x....x.",
            ".xxxxxx.", "........"],
    'note': ["........", "....xxx.", "....x.x.", "....x...", "....x...", ".xxxx...",
             ".xxxx...", "........"],
    'film': ["........", "x.x.x.x.", "xxxxxxxx", "x......x", "x......x", "xxxxxxxx",
             "x.x.x.x.", "........"],
    'key': ["........", ".xxx....", "x...x...", "x...xxxx", "x...x.x.", ".xxx..x.",
            "........", "........"],
    'star': ["...x....", "...x....", "xxxxxxx.", ".xxxxx..", "..xxx...", ".xx.xx..",
             ".x...x..", "........"],
    'list': ["........", "xx.xxxx.", "........", "xx.xxxx.", "........", "xx.xxxx.",
             "........", "........"],
    'globe': ["..xxxx..", ".x.x..x.", "xxxxxxxx", "x..x...x", "xxxxxxxx", ".x.x..x.",
              "..xxxx..", "........"],
}

ICONS = {
    182: ((255, 255, 255), 'page', BLACK), 183: ((255, 255, 0), 'list', BLACK),
    184: ((0, 128, 255), 'film', WHITE), 185: ((0, 160, 0), 'note', WHITE),
    186: ((255, 128, 0), 'note', BLACK), 187: ((192, 192, 192), 'page', BLACK),
    188: ((0, 192, 192), 'page', BLACK), 189: ((255, 192, 192), 'page', BLACK),
    190: ((192, 255, 192), 'page', BLACK), 191: ((192, 192, 255), 'page', BLACK),
    192: ((255, 255, 255), 'box', BLACK), 193: ((160, 160, 160), 'list', WHITE),
    194: ((255, 224, 0), 'key', BLACK), 195: ((0, 0, 192), 'list', WHITE),
    196: ((255, 255, 160), 'box', BLACK), 197: ((0, 160, 0), 'arrow', WHITE),
    198: ((160, 0, 0), 'arrow', WHITE), 199: ((0, 128, 128), 'star', WHITE),
    200: ((96, 96, 255), 'box', WHITE), 201: ((0, 96, 192), 'globe', WHITE),
    202: ((224, 160, 0), 'list', BLACK), 227: ((255, 0, 255), 'star', BLACK),
}


def draw(tile, mark, ink):
    rows = [[CLEAR] * 16 for _ in range(16)]
    for y in range(1, 15):
        for x in range(1, 15):
            edge = x in (1, 14) or y in (1, 14)
            rows[y][x] = BLACK if edge else tile
    for y, line in enumerate(MARKS[mark]):
        for x, c in enumerate(line):
            if c == 'x':
                rows[4 + y][4 + x] = ink
    return rows


def write_bmp(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = b''
    for row in reversed(rows):
        line = b''.join(struct.pack('<BBB', b, g, r) for (r, g, b) in row)
        data += line + b'\0' * (stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    file_header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 14 + 40)
    with open(path, 'wb') as f:
        f.write(file_header + header + data)


for number, (tile, mark, ink) in ICONS.items():
    write_bmp(os.path.join(HERE, 'icon_%d.bmp' % number), draw(tile, mark, ink))
