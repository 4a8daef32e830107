#!/usr/bin/env python3
"""The camera test's picture of a YUYV frame, made here independently of the program: for each two
pixels Y0 U Y1 V, chroma less 128, blue = Y + 2.03 U, green = Y - 0.39 U - 0.58 V, red = Y + 1.14 V,
each truncated toward zero and limited to 0..255.

  camera_frame.py SCREEN.png FRAME.yuyv WIDTH HEIGHT X Y
      prints "ok" when the screen shows the frame's picture with its top left corner at (X, Y)"""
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


def describe(screen, frame_path, width, height, x, y):
    frame = pathlib.Path(frame_path).read_bytes()
    if len(frame) < width * height * 2:
        return f"differ: the frame has {len(frame)} bytes, not {width * height * 2}"
    return pngdiff.compare_region(screen, x, y, picture(frame, width, height))


if __name__ == "__main__":
    verdict = describe(sys.argv[1], sys.argv[2], *(int(word) for word in sys.argv[3:7]))
    print(verdict)
    sys.exit(0 if verdict == "ok" else 1)
