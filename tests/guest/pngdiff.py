#!/usr/bin/env python3
"""Compares two PNG pictures pixel by pixel (8-bit grey, RGB or RGBA, not interlaced; alpha is not
compared), and counts the quick test's text colours in a part of one. Python's standard library
only, so the host needs nothing more.

  pngdiff.py A.png B.png    prints "ok" or what differs; exit status 0 when they are equal

On a difference, A's picture dimmed with the differing pixels in red is written beside A as
<A>.diff.png."""
import gzip
import pathlib
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 6: 4}


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(path):
    """(width, height, rows): rows of (r, g, b) tuples."""
    data = pathlib.Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace} not handled")
    step = CHANNELS[colour]
    stride = width * step
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            upleft = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, upleft)) & 0xFF
        previous = line
        if step == 1:
            rows.append([(v, v, v) for v in line])
        else:
            rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
    return width, height, rows


def write(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    pathlib.Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                                   + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def rgb565(colour):
    """The 8-bit channels that the framebuffer shows for an RGB565 colour."""
    return ((colour >> 11 & 0x1F) * 255 // 31, (colour >> 5 & 0x3F) * 255 // 63, (colour & 0x1F) * 255 // 31)


def from_rgb565(raw_path, width, height, png_path):
    """Writes the little-endian RGB565 pixels of `raw_path` (gzip'd when its name ends in .gz),
    `height` rows of `width`, as the PNG picture `png_path` in the colours the screen shows."""
    data = pathlib.Path(raw_path).read_bytes()
    if str(raw_path).endswith(".gz"):
        data = gzip.decompress(data)
    if len(data) != width * height * 2:
        return f"failed: {len(data)} bytes, not {width * height * 2} for {width}x{height}"
    pixels = [rgb565(value) for (value,) in struct.iter_unpack("<H", data)]
    write(png_path, width, height, [pixels[y * width:(y + 1) * width] for y in range(height)])
    return "ok"


# The names' colours of passed, failed and untested items in the quick test's list.
TEXT_COLOURS = {"green": rgb565(0x5D82), "red": rgb565(0xF800), "grey": rgb565(0x5ACB)}


def text_colours(path, left, top, right, bottom):
    """"ok green G red R grey D": how many pixels of (left, top)-(right, bottom), right and bottom
    excluded, have the full text colour of a passed, failed or untested item."""
    try:
        width, height, rows = read(path)
    except (OSError, ValueError, TypeError, zlib.error) as error:
        return f"unreadable {error}"
    counts = {name: 0 for name in TEXT_COLOURS}
    for y in range(max(top, 0), min(bottom, height)):
        for x in range(max(left, 0), min(right, width)):
            for name, colour in TEXT_COLOURS.items():
                if rows[y][x] == colour:
                    counts[name] += 1
    return "ok " + " ".join(f"{name} {count}" for name, count in counts.items())


# The quick test's list: its scrollbar strip (x 310 to 319, y 70 to 379) and the thumb's colour.
THUMB = rgb565(0xAD55)


def thumb_top(path):
    """"ok Y": the first row of the list's scrollbar thumb at x 315; "none" when it is not there."""
    try:
        _, _, rows = read(path)
    except (OSError, ValueError, TypeError, zlib.error) as error:
        return f"unreadable {error}"
    for y in range(70, 380):
        if rows[y][315] == THUMB:
            return f"ok {y}"
    return "none"


def compare_region(path, x, y, expected_rows):
    """"ok" when the picture at `path` shows `expected_rows` (rows of (r, g, b)) with its top left
    corner at (x, y); else one line that says how it differs."""
    try:
        width, height, rows = read(path)
    except (OSError, ValueError, TypeError, zlib.error) as error:
        return f"unreadable {error}"
    h, w = len(expected_rows), len(expected_rows[0])
    if x + w > width or y + h > height:
        return f"differ: a {w}x{h} picture at ({x},{y}) does not fit the {width}x{height} screen"
    differing = [(i, j) for j in range(h) for i in range(w) if rows[y + j][x + i] != expected_rows[j][i]]
    if not differing:
        return "ok"
    i, j = differing[0]
    return (f"differ in {len(differing)} of {w * h} pixels; first at ({x + i},{y + j}): "
            f"{rows[y + j][x + i]} and {expected_rows[j][i]}")


def describe(path_a, path_b):
    """"ok" when the pictures are equal, else one line that says how they differ."""
    try:
        wa, ha, a = read(path_a)
        wb, hb, b = read(path_b)
    except (OSError, ValueError, TypeError, zlib.error) as error:
        return f"unreadable {error}"
    if (wa, ha) != (wb, hb):
        return f"differ in size {wa}x{ha} and {wb}x{hb}"
    differing = [(x, y) for y in range(ha) for x in range(wa) if a[y][x] != b[y][x]]
    if not differing:
        return "ok"
    xs = [x for x, _ in differing]
    ys = [y for _, y in differing]
    marked = [[(255, 0, 0) if a[y][x] != b[y][x] else tuple(v // 3 for v in a[y][x]) for x in range(wa)]
              for y in range(ha)]
    write(str(path_a) + ".diff.png", wa, ha, marked)
    x, y = differing[0]
    return (f"differ in {len(differing)} of {wa * ha} pixels within ({min(xs)},{min(ys)})-({max(xs)},{max(ys)}); "
            f"first at ({x},{y}): {a[y][x]} and {b[y][x]}")


if __name__ == "__main__":
    verdict = describe(sys.argv[1], sys.argv[2])
    print(verdict)
    sys.exit(0 if verdict == "ok" else 1)
