#!/usr/bin/env python3
"""The camera test's picture of a YUYV frame, made here independently of the program: for each two
pixels Y0 U Y1 V, chroma less 128, blue = Y + 2.03 U, green = Y - 0.39 U - 0.58 V, red = Y + 1.14 V,
each truncated toward zero and limited to 0..255.

  camera_frame.py SCREEN.png FRAME.yuyv WIDTH HEIGHT X Y [--around-box | --rgb565]
      prints "ok" when the screen shows the frame's picture with its top left corner at (X, Y)
      (with --rgb565 on a 16-bit screen: each pixel through RGB565);
      with --around-box, the picture as the GUI keeps it while the operator is asked (each pixel
      through RGB565) around the question's box, which is centred on the screen"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import pngdiff  # noqa: E402


def clamp(value):
    return min(max(int(value), 0), 255)


def picture(frame, width, height):
    """Rows of (r, g, b)."""
    rows = []
    for j in range(height):
        row = []
        line = frame[j * width * 2:(j + 1) * width * 2]
        for i in range(0, width * 2, 4):
            y0, u, y1, v = line[i], line[i + 1] - 128, line[i + 2], line[i + 3] - 128
            for luma in (y0, y1):
                row.append((clamp(luma + 1.14 * v), clamp(luma - 0.39 * u - 0.58 * v), clamp(luma + 2.03 * u)))
        rows.append(row)
    return rows


# The question box's background and the width of its frame, which lies around the background.
BOX_COLOUR = pngdiff.rgb565(0x8C71)
BOX_FRAME = 4


def through_rgb565(pixel):
    r, g, b = pixel
    return pngdiff.rgb565((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)


def describe(screen, frame_path, width, height, x, y, rgb565=False):
    """"ok" when the screen shows the frame's picture at (x, y); on a 16-bit screen (rgb565) each
    pixel of it through RGB565."""
    frame = pathlib.Path(frame_path).read_bytes()
    if len(frame) < width * height * 2:
        return f"differ: the frame has {len(frame)} bytes, not {width * height * 2}"
    expected = picture(frame, width, height)
    if rgb565:
        expected = [[through_rgb565(pixel) for pixel in row] for row in expected]
    return pngdiff.compare_region(screen, x, y, expected)


def describe_around_box(screen, frame_path, width, height, x, y):
    """"ok" when the box is up, centred on the screen, and every pixel of the picture's place that it
    leaves free shows the frame's picture through RGB565; else how it differs."""
    frame = pathlib.Path(frame_path).read_bytes()
    if len(frame) < width * height * 2:
        return f"differ: the frame has {len(frame)} bytes, not {width * height * 2}"
    try:
        screen_width, screen_height, rows = pngdiff.read(screen)
    except (OSError, ValueError) as error:
        return f"unreadable {error}"
    # The box's background, outside the picture (whose colours could be the same): its left and
    # bottom edges; the box is centred, which gives the other two.
    inside = lambda i, j: x <= i < x + width and y <= j < y + height  # noqa: E731
    box = [(i, j) for j in range(screen_height) for i in range(screen_width)
           if rows[j][i] == BOX_COLOUR and not inside(i, j)]
    if not box:
        return "differ: no question box on the screen"
    left = min(i for i, _ in box) - BOX_FRAME
    bottom = max(j for _, j in box) + 1 + BOX_FRAME
    covered = (left - 1, screen_height - bottom - 1, screen_width - left + 1, bottom + 1)
    expected = picture(frame, width, height)
    compared, differing = 0, []
    for j in range(height):
        for i in range(width):
            sx, sy = x + i, y + j
            if covered[0] <= sx < covered[2] and covered[1] <= sy < covered[3]:
                continue
            compared += 1
            if rows[sy][sx] != through_rgb565(expected[j][i]):
                differing.append((sx, sy))
    if compared < width * height // 4:
        return f"differ: the box {covered} leaves only {compared} of the picture's {width * height} pixels"
    if differing:
        sx, sy = differing[0]
        return (f"differ in {len(differing)} of the {compared} pixels around the box {covered}; first at ({sx},{sy}): "
                f"{rows[sy][sx]} and {through_rgb565(expected[sy - y][sx - x])}")
    return "ok"


if __name__ == "__main__":
    words = [word for word in sys.argv[1:] if not word.startswith("--")]
    numbers = (int(word) for word in words[2:6])
    if "--around-box" in sys.argv:
        verdict = describe_around_box(words[0], words[1], *numbers)
    else:
        verdict = describe(words[0], words[1], *numbers, rgb565="--rgb565" in sys.argv)
    print(verdict)
    sys.exit(0 if verdict == "ok" else 1)
