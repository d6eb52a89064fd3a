#!/usr/bin/env python3
"""The frames of the pixel transition styles worked out with NumPy from
their rules alone, as a judge of the renderer that shares no code with it.

Usage: pixel_styles.py STYLE[,STYLE...] PROGRESS[,PROGRESS...] SEED WIDTH HEIGHT OLD NEW OUT
OLD and NEW hold raw 32-bit pixels (blue, green, red, fourth byte), the top
row first; OUT receives the frame of each progress in the same form, one
after another, those of the first style first.
"""
import sys

import numpy as np

import math

from reference_rules import Generator, muldiv, progress_in_pixels, stretch, write_frames


def blend(frame, new, channel, weight):
    d = frame[:, :, channel].astype(np.int32)
    s = new[:, :, channel].astype(np.int32)
    frame[:, :, channel] = (d + ((weight * (s - d)) >> 8)).astype(np.uint8)


def rotate(frame, pic, cx, cy, angle):
    """Every frame pixel whose source, turned back by angle about (cx, cy)
    in 16.16 fixed point with rows counted from the bottom row up, lies in
    the picture takes that source pixel."""
    h, w = frame.shape[:2]
    s16, c16 = int(math.sin(-angle) * 65536), int(math.cos(-angle) * 65536)
    v, u = np.mgrid[0:h, 0:w].astype(np.int64)
    du, dv = u + 1 - cx, v + 1 - cy
    sx = cx + ((du * c16 - dv * s16) >> 16)
    sy = cy + ((du * s16 + dv * c16) >> 16)
    inside = (sx >= 0) & (sx < w) & (sy >= 0) & (sy < h)
    bottom_up_frame, bottom_up_pic = frame[::-1], pic[::-1]
    bottom_up_frame[inside] = bottom_up_pic[sy[inside], sx[inside]]


def pixelate(frame, new, p, x, y):
    """The old picture blown up into ever larger blocks about its centre,
    then the new one coming back from them, cross-faded about the middle."""
    h, w = frame.shape[:2]
    if p <= 50:
        source, k, a, b = frame, 180 - muldiv(p, 82, 50), x, y
    else:
        source, k, a, b = new, 180 - muldiv(100 - p, 82, 50), w - x, h - y
    dx, dy = muldiv(a, k, 100), muldiv(b, k, 100)
    sw, sh = max(w - 2 * dx, 2), max(h - 2 * dy, 2)
    if 41 <= p <= 59:
        source = frame
        box = frame[dy:dy + sh, dx:dx + sw]
        toward = new[dy:dy + sh, dx:dx + sw]
        for channel in range(3):
            blend(box, toward, channel, muldiv(256, (p - 41) * 5 + 5, 100))
    stretch(frame, source.copy(), -2 * dx, -2 * dy, w + 4 * dx, h + 4 * dy, dx, dy, sw, sh)


def render(style, p, seed, old, new):
    if p <= 0:
        return old.copy()
    if p >= 100:
        return new.copy()
    frame = old.copy()
    h, w = old.shape[:2]
    pivots = {
        120: (-1, -1, (100 - p) * math.pi / 200),
        121: (-1, h, (p - 100) * math.pi / 200),
        122: (w, -1, (p - 100) * math.pi / 200),
        123: (w, h, (100 - p) * math.pi / 200),
    }
    if style in pivots:
        rotate(frame, new, *pivots[style])
    elif style == 168:
        x, y = progress_in_pixels(w, h, p)
        pixelate(frame, new, p, x, y)
    elif style == 119:  # fade
        for channel in range(3):
            blend(frame, new, channel, muldiv(256, p, 100))
    elif style == 169:  # dissolve: one draw a pixel, bottom row first
        g = Generator(seed)
        for y in range(h - 1, -1, -1):
            for x in range(w):
                if g.next(100) < p:
                    frame[y, x] = new[y, x]
    elif style == 170:  # random horizontal bars, bottom row first
        g = Generator(seed)
        for y in range(h - 1, -1, -1):
            if g.next(100) < p:
                frame[y] = new[y]
    elif style == 171:  # random vertical bars, left column first
        g = Generator(seed)
        for x in range(w):
            if g.next(100) < p:
                frame[:, x] = new[:, x]
    elif style == 172:  # channel mix in an order drawn from the seed
        g = Generator(seed)
        first = g.next(3)
        second = g.next(3)
        while second == first:
            second = g.next(3)
        third = 3 - first - second
        if p <= 33:
            blend(frame, new, first, muldiv(256, p, 33))
        elif p <= 66:
            frame[:, :, first] = new[:, :, first]
            blend(frame, new, second, muldiv(256, p - 33, 33))
        else:
            frame[:, :, first] = new[:, :, first]
            frame[:, :, second] = new[:, :, second]
            blend(frame, new, third, muldiv(256, p - 66, 33))
    else:
        sys.exit(f"style {style} has no reference here")
    return frame


if __name__ == "__main__":
    write_frames(render, seeded=True)
