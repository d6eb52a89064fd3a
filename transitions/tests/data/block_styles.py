#!/usr/bin/env python3
"""The frames of the block-transfer styles that copy, stretch and roll
rectangles (1 to 57; and the pushes, squeezes and slide-outs, 129 to 136
and 173 to 176), worked out with NumPy from their tables of rectangles and
a nearest-pixel stretch that samples each destination pixel's centre, as a
judge of the renderer that shares no code with it.

Usage: block_styles.py STYLE[,STYLE...] PROGRESS[,PROGRESS...] WIDTH HEIGHT OLD NEW OUT
with the files as pixel_styles.py takes and gives them.
"""
import sys

import numpy as np

from reference_rules import progress_in_pixels, stretch, write_frames


def copy(frame, pic, dx, dy, cw, ch, sx, sy):
    stretch(frame, pic, dx, dy, cw, ch, sx, sy, cw, ch)


def outside(frame, pic, left, top, right, bottom):
    """The whole picture but the rectangle (left, top) .. (right, bottom)."""
    keep = frame.copy()
    frame[:] = pic
    if left < right and top < bottom:
        frame[top:bottom, left:right] = keep[top:bottom, left:right]


def mirrored(frame, pic, first, count, source, rows):
    """The source strip of count columns (rows) from source laid down
    mirrored from first leftward (upward): the roll's underside."""
    n = frame.shape[0] if rows else frame.shape[1]
    for i in range(count):
        to, at = first - i, source + i
        if 0 <= to < n and 0 <= at < n:
            if rows:
                frame[to] = pic[at]
            else:
                frame[:, to] = pic[:, at]


def shade(frame, depth, first, count, rows):
    """A ramp of brightness offsets over count columns from the left one
    (rows from the band's bottom one up): from -depth towards 0, then down
    again, added to blue, green and red and clamped. The offset changes
    after the k-th line (1-based) when k is a multiple of the period: up
    while k is below half the count, down from there on; but a band of
    columns less than twice the depth wide goes up after its middle column
    too, and only then turns."""
    half = count // 2
    if count <= 1 or depth == 0:
        return
    period, inc = (1, depth // half) if half < depth else (half // depth, 1)
    turn_after_middle = not rows and half < depth
    offset = -depth
    n = frame.shape[0] if rows else frame.shape[1]
    for k in range(1, count + 1):
        at = first + count - k if rows else first + k - 1
        if 0 <= at < n:
            line = frame[at] if rows else frame[:, at]
            line[:, :3] = np.clip(line[:, :3].astype(np.int32) + offset, 0, 255).astype(np.uint8)
        if k % period == 0:
            offset += inc if k < half or (turn_after_middle and k == half) else -inc


def roll(x, w):
    """The width of the roll at progress x along a side w."""
    tenth = w // 10
    if w - x < 2 * tenth:
        return (w - x) // 2
    return x if x < tenth else tenth


def render(style, p, old, pic):
    if p <= 0:
        return old.copy()
    if p >= 100:
        return pic.copy()
    frame = old.copy()
    h, w = old.shape[:2]
    x, y = progress_in_pixels(w, h, p)
    x2, y2, w2, h2 = x // 2, y // 2, w // 2, h // 2
    rx, ry = roll(x, w), roll(y, h)
    # where the strips of styles 17 and 34 start
    lx, ly = max(w - x - w // 10, 0), max(h - y - h // 10, 0)
    s = lambda *a: stretch(frame, pic, *a)
    c = lambda *a: copy(frame, pic, *a)
    # The old picture moved or squeezed within the frame, read whole first.
    move = lambda *a: copy(frame, old, *a)
    squeeze = lambda *a: stretch(frame, old, *a, 0, 0, w, h)
    drawings = {
        1: lambda: s(w - x, 0, x, h, 0, 0, w, h),
        2: lambda: s(0, 0, x, h, 0, 0, w, h),
        3: lambda: c(w - x, 0, w, h, 0, 0),
        4: lambda: c(x - w, 0, w, h, 0, 0),
        5: lambda: c(0, 0, x, h, 0, 0),
        6: lambda: c(w - x, 0, x, h, w - x, 0),
        7: lambda: s(0, 0, 2 * w - x, h, 0, 0, x, h),
        8: lambda: s(x - w, 0, 2 * w - x, h, w - x, 0, x, h),
        9: lambda: s(x - w, 0, 3 * w - 2 * x, h, (w - x) // 2, 0, x, h),
        10: lambda: s((w - x) // 2, 0, x, h, 0, 0, w, h),
        11: lambda: c((w - x) // 2, 0, x, h, (w - x) // 2, 0),
        12: lambda: (c(0, 0, x2, h, 0, 0), c(w - x2, 0, x2, h, w - x2, 0)),
        13: lambda: (s(0, 0, x2, h, 0, 0, w2, h), s(w - x2, 0, x2, h, w2, 0, w2, h)),
        18: lambda: s(0, h - y, w, y, 0, 0, w, h),
        19: lambda: s(0, 0, w, y, 0, 0, w, h),
        20: lambda: c(0, h - y, w, h, 0, 0),
        21: lambda: c(0, y - h, w, h, 0, 0),
        22: lambda: c(0, 0, w, y, 0, 0),
        23: lambda: c(0, h - y, w, y, 0, h - y),
        24: lambda: s(0, 0, w, 2 * h - y, 0, 0, w, y),
        25: lambda: s(0, y - h, w, 2 * h - y, 0, h - y, w, y),
        26: lambda: s(0, y - h, w, 3 * h - 2 * y, 0, (h - y) // 2, w, y),
        27: lambda: s(0, (h - y) // 2, w, y, 0, 0, w, h),
        28: lambda: c(0, (h - y) // 2, w, y, 0, (h - y) // 2),
        29: lambda: (c(0, 0, w, y2, 0, 0), c(0, h - y2, w, y2, 0, h - y2)),
        30: lambda: (s(0, 0, w, y2, 0, 0, w, h2), s(0, h - y2, w, y2, 0, h2, w, h2)),
        # unroll: the mirrored roll, the uncovered part, the roll's shading
        14: lambda: (mirrored(frame, pic, x + rx - 1, rx, x + rx, False), c(0, 0, x, h, 0, 0),
                     shade(frame, 64, x, rx, False)),
        15: lambda: (mirrored(frame, pic, w - x - 1, rx, w - x - 2 * rx - 1, False), c(w - x, 0, x, h, w - x, 0),
                     shade(frame, 64, w - x - rx, rx, False)),
        31: lambda: (mirrored(frame, pic, y + ry - 1, ry, y + ry, True), c(0, 0, w, y, 0, 0),
                     shade(frame, 64, y, ry, True)),
        32: lambda: (mirrored(frame, pic, h - y - 1, ry, h - y - 2 * ry - 1, True), c(0, h - y, w, y, 0, h - y),
                     shade(frame, 64, h - y - ry, ry, True)),
        # build up: the uncovered part exact, the rest a stretched strip
        16: lambda: (c(0, 0, x, h, 0, 0), s(x, 0, w - x, h, x, 0, min(w - x, w // 10), h)),
        17: lambda: (c(w - x, 0, x, h, w - x, 0), s(0, 0, w - x, h, lx, 0, w - x - lx, h)),
        33: lambda: (c(0, 0, w, y, 0, 0), s(0, y, w, h - y, 0, y, w, min(h - y, h // 10))),
        34: lambda: (c(0, h - y, w, y, 0, h - y), s(0, 0, w, h - y, 0, ly, w, h - y - ly)),
        # corners
        35: lambda: s(w - x, h - y, x, y, 0, 0, w, h),
        36: lambda: s(w - x, 0, x, y, 0, 0, w, h),
        37: lambda: s(0, 0, x, y, 0, 0, w, h),
        38: lambda: s(0, h - y, x, y, 0, 0, w, h),
        39: lambda: c(w - x, h - y, w, h, 0, 0),
        40: lambda: c(w - x, y - h, w, h, 0, 0),
        41: lambda: c(x - w, y - h, w, h, 0, 0),
        42: lambda: c(x - w, h - y, w, h, 0, 0),
        43: lambda: c(0, 0, x, y, 0, 0),
        44: lambda: c(0, h - y, x, y, 0, h - y),
        45: lambda: c(w - x, h - y, x, y, w - x, h - y),
        46: lambda: c(w - x, 0, x, y, w - x, 0),
        47: lambda: s(0, 0, 2 * w - x, 2 * h - y, 0, 0, x, y),
        48: lambda: s(0, y - h, 2 * w - x, 2 * h - y, 0, h - y, x, y),
        49: lambda: s(x - w, y - h, 2 * w - x, 2 * h - y, w - x, h - y, x, y),
        50: lambda: s(x - w, 0, 2 * w - x, 2 * h - y, w - x, 0, x, y),
        51: lambda: s(x - w, y - h, 3 * w - 2 * x, 3 * h - 2 * y, (w - x) // 2, (h - y) // 2, x, y),
        # centre and quarters
        52: lambda: s((w - x) // 2, (h - y) // 2, x, y, 0, 0, w, h),
        53: lambda: c((w - x) // 2, (h - y) // 2, x, y, (w - x) // 2, (h - y) // 2),
        54: lambda: outside(frame, pic, x2, y2, w - x2, h - y2),
        55: lambda: (c(0, 0, x2, y2, 0, 0), c(0, h - y2, x2, y2, 0, h - y2),
                     c(w - x2, h - y2, x2, y2, w - x2, h - y2), c(w - x2, 0, x2, y2, w - x2, 0)),
        56: lambda: (s(0, 0, x2, y2, 0, 0, w2, h2), s(0, h - y2, x2, y2, 0, h2, w2, h2),
                     s(w - x2, h - y2, x2, y2, w2, h2, w2, h2), s(w - x2, 0, x2, y2, w2, 0, w2, h2)),
        57: lambda: (c(x2 - w2, 0, w2, h2, 0, 0), c(w2, y2 - h2, w2, h2, w2, 0),
                     c(w - x2, h2, w2, h2, w2, h2), c(0, h - y2, w2, h2, 0, h2)),
        # pushes, squeezes and slide-outs: the old picture first
        129: lambda: (move(x, 0, w - x, h, 0, 0), c(0, 0, x, h, w - x, 0)),
        130: lambda: (move(0, 0, w - x, h, x, 0), c(w - x, 0, x, h, 0, 0)),
        131: lambda: (squeeze(x, 0, w - x, h), c(0, 0, x, h, w - x, 0)),
        132: lambda: (squeeze(0, 0, w - x, h), c(w - x, 0, x, h, 0, 0)),
        133: lambda: (move(0, y, w, h - y, 0, 0), c(0, 0, w, y, 0, h - y)),
        134: lambda: (move(0, 0, w, h - y, 0, y), c(0, h - y, w, y, 0, 0)),
        135: lambda: (squeeze(0, y, w, h - y), c(0, 0, w, y, 0, h - y)),
        136: lambda: (squeeze(0, 0, w, h - y), c(0, h - y, w, y, 0, 0)),
        173: lambda: (move(x, 0, w - x, h, 0, 0), c(0, 0, x, h, 0, 0)),
        174: lambda: (move(0, 0, w - x, h, x, 0), c(w - x, 0, x, h, w - x, 0)),
        175: lambda: (move(0, y, w, h - y, 0, 0), c(0, 0, w, y, 0, 0)),
        176: lambda: (move(0, 0, w, h - y, 0, y), c(0, h - y, w, y, 0, h - y)),
    }
    if style not in drawings:
        sys.exit(f"style {style} has no reference here")
    drawings[style]()
    return frame


if __name__ == "__main__":
    write_frames(render, seeded=False)
