#!/usr/bin/env python3
"""Draws kiosker's pictures as 24-bit BMP files in this folder:

  cursor_pointer.bmp       the arrow shown while a mouse is present
  cursor_pointer_busy.bmp  the arrow with an hourglass, while the system is busy
  cursor_busy.bmp          the hourglass alone, for a touch screen while busy
  logo.bmp                 the update screen's logo, on the header's dark blue

Cursor backgrounds are the colour keys that kiosker passes with each picture (RGB565 0xf33a for the
arrows, 0x7119 for the hourglass), so they show through. Run it again after changing a drawing.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def rgb565_to_rgb(c):
    # The same expansion as the GUI layer's, so that the key survives the trip back to RGB565.
    return ((c >> 11) & 0x1F) * 255 // 31, ((c >> 5) & 0x3F) * 255 // 63, (c & 0x1F) * 255 // 31


POINTER_KEY = rgb565_to_rgb(0xF33A)
BUSY_KEY = rgb565_to_rgb(0x7119)
HEADER = rgb565_to_rgb(0x192B)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
AMBER = (240, 176, 32)
FRAME = (60, 60, 60)


def write_bmp(name, pixels):
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        body += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(header + info + body)


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def inside_polygon(x, y, points):
    crossings = False
    for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            crossings = not crossings
    return crossings


# X outline, O fill, . transparent.
ARROW = """
X...........
XX..........
XOX.........
XOOX........
XOOOX.......
XOOOOX......
XOOOOOX.....
XOOOOOOX....
XOOOOOOOX...
XOOOOOOOOX..
XOOOOOOOOOX.
XOOOOOOXXXXX
XOOOXOOX....
XOOXXOOX....
XOX..XOOX...
XX...XOOX...
X.....XOOX..
......XOOX..
.......XX...
""".split()


def draw_arrow(pixels):
    for y, row in enumerate(ARROW):
        for x, cell in enumerate(row):
            if cell != ".":
                pixels[y][x] = BLACK if cell == "X" else WHITE


def hourglass(pixels, left, top, size):
    """An hourglass `size` high, its sand run half down."""
    w = size * 2 // 3
    bar = max(2, size // 8)
    for y in range(top, top + bar):
        for x in range(left, left + w):
            pixels[y][x] = FRAME
            pixels[top + size - 1 - (y - top)][x] = FRAME
    glass_top, glass_bottom = top + bar, top + size - bar
    middle = (glass_top + glass_bottom) / 2
    for y in range(glass_top, glass_bottom):
        half = abs(y + 0.5 - middle) / (middle - glass_top) * (w / 2 - 1) + 1
        centre = left + w / 2
        for x in range(left + 1, left + w - 1):
            d = abs(x + 0.5 - centre)
            if d > half:
                continue
            if d > half - 1.2:
                pixels[y][x] = BLACK
            elif (y < middle and y > glass_top + (middle - glass_top) * 0.55) or (y > middle and y > glass_bottom - (glass_bottom - middle) * 0.5):
                pixels[y][x] = AMBER
            else:
                pixels[y][x] = WHITE


def smooth_shape(pixels, inside, colour, samples=4):
    """Anti-aliased: for pictures drawn on a known background (the logo)."""
    for y in range(len(pixels)):
        for x in range(len(pixels[0])):
            hits = sum(inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples) for i in range(samples) for j in range(samples))
            if hits:
                a = hits / samples**2
                pixels[y][x] = tuple(round(c * a + b * (1 - a)) for c, b in zip(colour, pixels[y][x]))


def rounded_square(cx, cy, half, radius):
    def inside(x, y):
        qx, qy = max(abs(x - cx) - (half - radius), 0), max(abs(y - cy) - (half - radius), 0)
        return qx * qx + qy * qy <= radius * radius
    return inside


def update_arrow(cx, cy, size):
    """An arrow pointing up over a bar: the update sign."""
    head = [(cx, cy - size * 0.5), (cx + size * 0.34, cy - size * 0.08), (cx + size * 0.12, cy - size * 0.08),
            (cx + size * 0.12, cy + size * 0.24), (cx - size * 0.12, cy + size * 0.24), (cx - size * 0.12, cy - size * 0.08),
            (cx - size * 0.34, cy - size * 0.08)]
    def inside(x, y):
        if inside_polygon(x, y, head):
            return True
        return abs(x - cx) <= size * 0.34 and cy + size * 0.34 <= y <= cy + size * 0.46
    return inside


def main():
    pointer = canvas(12, 19, POINTER_KEY)
    draw_arrow(pointer)
    write_bmp("cursor_pointer.bmp", pointer)

    pointer_busy = canvas(24, 30, POINTER_KEY)
    draw_arrow(pointer_busy)
    hourglass(pointer_busy, 11, 12, 18)
    write_bmp("cursor_pointer_busy.bmp", pointer_busy)

    busy = canvas(22, 30, BUSY_KEY)
    hourglass(busy, 1, 1, 28)
    write_bmp("cursor_busy.bmp", busy)

    logo = canvas(64, 64, HEADER)
    smooth_shape(logo, rounded_square(32, 32, 28, 9), (64, 160, 230))
    smooth_shape(logo, update_arrow(32, 32, 40), WHITE)
    write_bmp("logo.bmp", logo)


if __name__ == "__main__":
    main()
