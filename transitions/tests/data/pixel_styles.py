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

from reference_rules import Generator, muldiv, write_frames


def blend(frame, new, channel, weight):
    d = frame[:, :, channel].astype(np.int32)
    s = new[:, :, channel].astype(np.int32)
    frame[:, :, channel] = (d + ((weight * (s - d)) >> 8)).astype(np.uint8)


def render(style, p, seed, old, new):
    if p <= 0:
        return old.copy()
    if p >= 100:
        return new.copy()
    frame = old.copy()
    h, w = old.shape[:2]
    if style == 119:  # fade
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
