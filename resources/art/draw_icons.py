#!/usr/bin/env python3
"""Draws the program's small icons: the 16 x 16 bitmaps of file categories, nodes, hotword links
and list headers (resources 182 to 202 and 227). Each is drawn from simple shapes in the VGA
colours on RGB(128, 0, 128), which the lists show as the window colour; the lists draw the top
16 x 12 pixels, so every picture keeps to those rows. Written as 24-bit Windows bitmaps beside
this script. Run it from anywhere: python3 resources/art/draw_icons.py"""
import os

from draw_art import HERE, VGA, bmp24

BACK = (128, 0, 128)
K, W, G, L = VGA[0], VGA[15], VGA[8], VGA[7]
RED, BLUE, NAVY, YELLOW, GREEN, TEAL, CYAN = VGA[9], VGA[12], VGA[4], VGA[11], VGA[2], VGA[6], VGA[14]


class Icon:
    def __init__(self):
        self.p = [[BACK] * 16 for _ in range(16)]

    def rect(self, x0, y0, x1, y1, c):
        """Fills x0..x1-1, y0..y1-1."""
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.p[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1):
            self.p[y0][x] = self.p[y1 - 1][x] = c
        for y in range(y0, y1):
            self.p[y][x0] = self.p[y][x1 - 1] = c

    def dot(self, x, y, c):
        self.p[y][x] = c

    def page(self, fill=W, x0=3, x1=12):
        self.rect(x0, 0, x1, 12, fill)
        self.frame(x0, 0, x1, 12, K)
        return self

    def lines(self, c, x0=5, x1=10, rows=(3, 5, 7, 9)):
        for y in rows:
            self.rect(x0, y, x1, y + 1, c)
        return self


def documents():
    return Icon().page().lines(BLUE)


def index_node():
    i = Icon().page()
    i.rect(11, 2, 14, 5, YELLOW)
    i.frame(11, 2, 14, 5, K)
    return i.lines(G, rows=(4, 6, 8))


def video():
    i = Icon()
    i.rect(1, 1, 15, 11, K)
    for x in range(2, 15, 3):
        i.dot(x, 2, W)
        i.dot(x, 9, W)
    i.rect(4, 4, 12, 8, CYAN)
    return i


def midi():
    i = Icon()
    i.rect(1, 2, 15, 11, W)
    i.frame(1, 2, 15, 11, K)
    for x in range(3, 15, 2):
        i.rect(x, 2, x + 1, 11, K)
    for x in (2, 4, 8, 10, 12):
        i.rect(x, 2, x + 1, 7, K)
    return i


def sound():
    i = Icon()
    i.rect(2, 4, 5, 8, K)
    for n in range(4):
        i.rect(5 + n, 4 - n, 6 + n, 8 + n, K)
    for y in (3, 5, 6, 8):
        i.dot(11, y, BLUE)
    i.rect(13, 2, 14, 10, BLUE)
    return i


def synonyms():
    i = Icon()
    i.rect(1, 0, 9, 9, W)
    i.frame(1, 0, 9, 9, K)
    i.rect(6, 3, 14, 12, W)
    i.frame(6, 3, 14, 12, K)
    i.lines(GREEN, 8, 12, (6, 8))
    return i


def common_words():
    i = Icon().page().lines(G)
    for n in range(6):
        i.dot(5 + n, 3 + n, RED)
        i.dot(10 - n, 3 + n, RED)
    return i


def hyperlink_rules():
    i = Icon().page().lines(G, rows=(3, 7))
    i.rect(5, 5, 10, 6, BLUE)
    i.rect(5, 9, 10, 10, BLUE)
    return i


def structure_rules():
    i = Icon()
    i.rect(2, 1, 6, 4, NAVY)
    i.rect(3, 4, 4, 10, K)
    i.rect(4, 6, 8, 7, K)
    i.rect(8, 5, 12, 8, TEAL)
    i.rect(4, 9, 8, 10, K)
    i.rect(8, 8, 12, 11, TEAL)
    return i


def plain_file():
    return Icon().page(L).lines(G)


def plain_node():
    return Icon().page(YELLOW).lines(K, rows=(3, 6, 9))


def generic():
    i = Icon().page(W)
    i.rect(5, 4, 10, 8, G)
    return i


def macro():
    i = Icon()
    i.rect(3, 2, 13, 10, RED)
    i.frame(3, 2, 13, 10, K)
    for y in range(3, 9):
        i.dot(5, y, W)
        i.dot(10, y, W)
    i.dot(6, 4, W)
    i.dot(7, 5, W)
    i.dot(8, 5, W)
    i.dot(9, 4, W)
    return i


def reference():
    i = Icon()
    i.rect(2, 1, 14, 11, W)
    i.frame(2, 1, 14, 11, K)
    for y in (3, 5, 7, 9):
        i.dot(4, y, RED)
        i.rect(6, y, 12, y + 1, K)
    return i


def window(caption=NAVY):
    i = Icon()
    i.rect(1, 1, 15, 11, W)
    i.frame(1, 1, 15, 11, K)
    i.rect(2, 2, 14, 4, caption)
    return i


def popup():
    i = Icon()
    i.rect(3, 2, 13, 9, YELLOW)
    i.frame(3, 2, 13, 9, K)
    i.rect(5, 9, 7, 11, K)
    i.lines(K, 5, 11, (4, 6))
    return i


def arrow(c):
    i = Icon()
    i.rect(1, 5, 9, 7, c)
    for n in range(5):
        i.rect(9 + n, 1 + n, 10 + n, 11 - n, c)
    return i


def flip():
    i = Icon()
    i.rect(2, 3, 11, 4, GREEN)
    i.rect(10, 1, 11, 6, GREEN)
    i.dot(11, 2, GREEN)
    i.dot(11, 4, GREEN)
    i.dot(12, 3, GREEN)
    i.rect(5, 8, 14, 9, GREEN)
    i.rect(5, 6, 6, 11, GREEN)
    i.dot(4, 7, GREEN)
    i.dot(4, 9, GREEN)
    i.dot(3, 8, GREEN)
    return i


def picture():
    i = Icon()
    i.rect(1, 1, 15, 11, CYAN)
    i.frame(1, 1, 15, 11, K)
    i.rect(10, 3, 12, 5, YELLOW)
    for n in range(5):
        i.rect(2 + n, 9 - n, 12 - n, 10 - n, GREEN)
    return i


def floating():
    i = window(TEAL)
    i.rect(12, 2, 14, 4, W)
    return i


def web():
    i = Icon()
    i.rect(4, 1, 12, 11, BLUE)
    i.rect(2, 3, 14, 9, BLUE)
    i.rect(3, 2, 13, 10, BLUE)
    i.rect(2, 5, 14, 6, W)
    i.rect(7, 1, 9, 11, W)
    i.rect(5, 3, 8, 5, GREEN)
    i.rect(9, 7, 12, 9, GREEN)
    return i


def header():
    i = Icon()
    i.rect(1, 2, 7, 4, YELLOW)
    i.rect(1, 3, 15, 11, YELLOW)
    i.frame(1, 3, 15, 11, K)
    return i


def palette():
    i = Icon()
    for n, c in enumerate((RED, GREEN, BLUE, YELLOW)):
        x, y = 2 + (n % 2) * 6, 1 + (n // 2) * 5
        i.rect(x, y, x + 5, y + 4, c)
        i.frame(x, y, x + 5, y + 4, K)
    return i


ICONS = {
    182: documents, 183: index_node, 184: video, 185: midi, 186: sound, 187: synonyms,
    188: common_words, 189: hyperlink_rules, 190: structure_rules, 191: plain_file,
    192: plain_node, 193: generic, 194: macro, 195: reference, 196: popup, 197: lambda: arrow(BLUE),
    198: flip, 199: picture, 200: floating, 201: web, 202: header, 227: palette,
}


def main():
    for number, draw in ICONS.items():
        bmp24(os.path.join(HERE, "icon%d.bmp" % number), draw().p)


if __name__ == "__main__":
    main()
