#!/usr/bin/env python3
"""The frames of the styles that show the new picture through a list of
rectangles - the bars and criss-cross bars, the uneven shreds, the speckles,
the random and rectangular shred squares, the blinds and the rectangles
styles - worked out with NumPy from their rules alone, as a judge of the
renderer that shares no code with it.

Usage: rectangle_styles.py STYLE[,STYLE...] PROGRESS[,PROGRESS...] SEED WIDTH HEIGHT OLD NEW OUT
with the files as pixel_styles.py takes and gives them; OUT holds the frames
of the first style at every progress, then those of the next style. SEED is
both the picture seed and where the running generator stands when each
frame starts.
"""
import sys

import numpy as np

from reference_rules import Generator, div, muldiv, progress_in_pixels, write_frames


class Rects:
    """The pixels of a union of rectangles (L, T, R, B): L <= x < R and
    T <= y < B, an empty or inverted rectangle covering nothing."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.mask = np.zeros((h, w), dtype=bool)
        self.added = False

    def add(self, left, top, right, bottom):
        self.added = True
        left, right = max(left, 0), min(right, self.w)
        top, bottom = max(top, 0), min(bottom, self.h)
        if left < right and top < bottom:
            self.mask[top:bottom, left:right] = True


def across(r):
    """The rectangle adder of the vertical pass: each pass is written for
    rows (a rectangle (L, T, R, B) along the width), and the columns are the
    same rule with the axes exchanged."""
    return lambda left, top, right, bottom: r.add(top, left, bottom, right)


def bars(x, y, w, h, horz, vert):
    """Even bars grow while the progress is within the side, the odd ones
    after it (callers pass twice the progress for both phases)."""
    r = Rects(w, h)
    s = min(w, h) // 50 + 1
    bar_pass(r.add, s, x, w, h, horz)
    bar_pass(across(r), s, y, h, w, vert)
    return r.mask


def bar_pass(add, s, x, w, h, kind):
    second = x > w
    row = s if second else 0
    while row < h + s:
        if second:
            if kind in (1, 4):
                add(2 * w - x, row, w, row + s)
            if kind in (2, 5):
                add(0, row, x - w, row + s)
            add(0, row - s, w, row)
        else:
            if kind in (1, 5):
                add(w - x, row, w, row + s)
            if kind in (2, 4):
                add(0, row, x, row + s)
            if kind == 3:
                add(0, row + s, x, row + 2 * s)
                add(w - x, row, w, row + s)
        row += 2 * s


def shreds(g, x, y, w, h, horz, vert):
    """Strips whose length follows the progress with a random error of up
    to a tenth of the side until the progress reaches it."""
    r = Rects(w, h)
    s = min(w, h) // 200 + 1
    if horz != 0:
        shred_pass(r.add, g, s, x, w, h, horz)
    if vert != 0:
        shred_pass(across(r), g, s, y, h, w, vert)
    return r.mask


def shred_pass(add, g, s, x, w, h, kind):
    j = w // 10 if x < w else 0
    mid, thick = w // 2, s + h % s
    for row in range(0, h, s):
        n = x + g.next(2 * j) - j
        end = row + thick
        if kind == 1:
            add(w - n, row, w, end)
        elif kind == 2:
            add(0, row, n, end)
        elif kind == 3:
            add(mid - div(n, 2), row, mid, end)
            add(mid, row, mid + div(n, 2), end)
        else:
            add(w - div(n, 2), row, w, end)
            add(0, row, div(n, 2), end)


def speckles(g, x, y, w, h, horz, vert):
    """A solid band from one edge and loose cells ahead of it: a cell k
    places out is drawn when Random(k) <= 1 (k within three quarters of the
    spread) or 0."""
    r = Rects(w, h)
    if horz != 0:
        speckle_pass(r.add, g, x, w, h, horz)
    if vert != 0:
        speckle_pass(across(r), g, y, h, w, vert)
    return r.mask


def speckle_pass(add, g, x, w, h, kind):
    d = w // 10 if x < w else 0
    c = max(d // 20, 2)
    n, t = d // c, (3 * d) // (4 * c)
    for row in range(0, h, c // 2):
        if kind == 1:
            add(w - x, row, w, row + c)
        else:
            add(0, row, x, row + c)
        for k in range(n, 0, -1):
            if g.next(k) <= (1 if k <= t else 0):
                if kind == 1:
                    add(w - x - k * c, row, w - x - k * c + c, row + c)
                else:
                    add(x + k * c - c, row, x + k * c, row + c)


def slats(r, w, h, pitch, thick, kind):
    """Uneven blind slats: from the left, right, top or bottom edge."""
    if pitch <= 0:
        return
    if kind == "left":
        for left in range(0, w, pitch):
            r.add(left, 0, left + thick, h)
    elif kind == "right":
        for right in range(w, 0, -pitch):
            r.add(right - thick, 0, right, h)
    elif kind == "top":
        for top in range(0, h, pitch):
            r.add(0, top, w, top + thick)
    else:
        for bottom in range(h, 0, -pitch):
            r.add(0, bottom - thick, w, bottom)


def random_squares(seed, p, w, h):
    r = Rects(w, h)
    g = Generator(seed)
    e = min(w, h) // 50 + 1
    col = e
    while col - e < w:
        row = e
        while row - e < h:
            if g.next(100) < p:
                r.add(col - e, row - e, col + e, row + e)
            row += 2 * e
        col += 2 * e
    return r.mask


def rectangular_shred(p, w, h):
    r = Rects(w, h)
    n = min(w, h) // 10 + 1
    d = muldiv(n, p, 100)
    for col in range(0, w, 2 * n):
        for row in range(0, h, 2 * n):
            r.add(col + n - d, row + n - d, col + n + d, row + n + d)
    return r.mask


def blind(style, p, w, h):
    r = Rects(w, h)
    side = w if style == 137 else h
    n = side // 40 + 1
    d = muldiv(n, p, 100)
    c = n
    while c - n < side:
        if style == 137:
            r.add(c - d, 0, c + d, h)
        else:
            r.add(0, c - d, w, c + d)
        c += 2 * n
    return r.mask


def uneven_blind(style, p, w, h, x, y):
    r = Rects(w, h)
    pitch = x if style in (139, 140) else y
    kind = {139: "left", 140: "right", 141: "top", 142: "bottom"}[style]
    slats(r, w, h, pitch, muldiv(pitch, p, 100), kind)
    return r.mask


def rectangles(style, p, w, h, x, y):
    """Thin bands on a pitch of three times their half width, and the slats
    of an uneven blind."""
    r = Rects(w, h)
    across = style in (146, 147)
    g = (h if across else w) // 20
    pitch = x if across else y
    if pitch == 0 or g == 0:
        return r.mask
    d = muldiv(g, p, 100)
    c = -g
    while c < (h if across else w):
        if across:
            r.add(0, c - d, w, c + d)
        else:
            r.add(c - d, 0, c + d, h)
        c += 3 * g
    kind = {146: "left", 147: "right", 148: "top", 149: "bottom"}[style]
    slats(r, w, h, pitch, muldiv(pitch, p, 100), kind)
    return r.mask


# style: (use twice the progress, horizontal kind, vertical kind)
BARS = {
    60: (True, 1, 0), 61: (True, 2, 0), 62: (True, 4, 0), 63: (True, 5, 0), 64: (False, 3, 0),
    71: (True, 0, 1), 72: (True, 0, 2), 73: (True, 0, 4), 74: (True, 0, 5), 75: (False, 0, 3),
    86: (True, 1, 1), 87: (True, 1, 2), 88: (True, 2, 1), 89: (True, 2, 2),
    90: (True, 4, 4), 91: (True, 4, 5), 92: (True, 5, 4), 93: (True, 5, 5),
    94: (False, 1, 3), 95: (False, 2, 3), 96: (False, 3, 1), 97: (False, 3, 2), 98: (False, 3, 3),
}
# style: (horizontal kind, vertical kind); X (Y) is left out where the kind is 0
SHREDS = {
    65: (1, 0), 66: (2, 0), 67: (3, 0), 68: (4, 0), 76: (0, 1), 77: (0, 2), 78: (0, 3), 79: (0, 4), 100: (1, 1),
    101: (1, 2), 102: (2, 1), 103: (2, 2), 104: (1, 3), 105: (2, 3), 106: (3, 1), 107: (3, 2), 108: (3, 3),
    109: (4, 4),
}
SPECKLES = {124: (1, 0), 125: (2, 0), 126: (0, 1), 127: (0, 2)}


def shown(style, p, seed, w, h):
    x, y = progress_in_pixels(w, h, p)
    if style in BARS:
        twice, horz, vert = BARS[style]
        k = 2 if twice else 1
        return bars(k * x if horz else 0, k * y if vert else 0, w, h, horz, vert)
    if style == 99:
        return bars(2 * x, 2 * y, w, h, 1, 1) & bars(2 * x, 2 * y, w, h, 2, 2)
    if style in SHREDS:
        horz, vert = SHREDS[style]
        return shreds(Generator(seed), x if horz else 0, y if vert else 0, w, h, horz, vert)
    if style in SPECKLES:
        horz, vert = SPECKLES[style]
        return speckles(Generator(seed), x if horz else 0, y if vert else 0, w, h, horz, vert)
    if style == 128:
        return random_squares(seed, p, w, h)
    if style == 143:
        return rectangular_shred(p, w, h)
    if style in (137, 138):
        return blind(style, p, w, h)
    if style in (139, 140, 141, 142):
        return uneven_blind(style, p, w, h, x, y)
    if style in (146, 147, 148, 149):
        return rectangles(style, p, w, h, x, y)
    sys.exit(f"style {style} has no reference here")


def render(style, p, seed, old, new):
    if p <= 0:
        return old.copy()
    if p >= 100:
        return new.copy()
    h, w = old.shape[:2]
    return np.where(shown(style, p, seed, w, h)[:, :, None], new, old)


if __name__ == "__main__":
    write_frames(render, seeded=True)
