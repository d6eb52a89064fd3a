"""The integer rules every reference of the transition frames shares, and
their command line."""
import sys

import numpy as np


def muldiv(a, b, c):
    """a * b / c rounded to the nearest integer (all values here are >= 0)."""
    return (2 * a * b + c) // (2 * c)


def progress_in_pixels(w, h, p):
    """X and Y of a progress: the longer side carries the percentage."""
    if w < h:
        y = muldiv(h, p, 100)
        return muldiv(y, w, h), y
    x = muldiv(w, p, 100)
    return x, muldiv(x, h, w)


def div(a, b):
    """a div b, truncated towards zero as the styles divide."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


class Generator:
    """The effects' linear congruential generator."""

    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF

    def next(self, n):
        self.seed = (self.seed * 134775813 + 1) & 0xFFFFFFFF
        return (self.seed * n) >> 32


def stretch(frame, pic, dx, dy, dw, dh, sx, sy, sw, sh):
    """pic's sw x sh rectangle at (sx, sy) onto frame's dw x dh rectangle
    at (dx, dy), each destination pixel taking the source pixel under its
    centre; what falls outside either picture is left out."""
    h, w = frame.shape[:2]
    if dw <= 0 or dh <= 0 or sw <= 0 or sh <= 0:
        return
    for j in range(dh):
        ty, fy = dy + j, sy + (2 * j + 1) * sh // (2 * dh)
        if not (0 <= ty < h and 0 <= fy < h):
            continue
        for i in range(dw):
            tx, fx = dx + i, sx + (2 * i + 1) * sw // (2 * dw)
            if 0 <= tx < w and 0 <= fx < w:
                frame[ty, tx] = pic[fy, fx]


def write_frames(render, seeded):
    """The command line of the frame scripts: STYLE[,STYLE...]
    PROGRESS[,PROGRESS...] [SEED] WIDTH HEIGHT OLD NEW OUT. Every frame of
    the first style, then those of the next, go to OUT; render takes the
    style, the progress, the seed when the script takes one, and the two
    pictures."""
    args = sys.argv[1:]
    styles = [int(s) for s in args.pop(0).split(",")]
    progresses = [int(p) for p in args.pop(0).split(",")]
    seed = (int(args.pop(0)),) if seeded else ()
    w, h = int(args[0]), int(args[1])
    old = np.fromfile(args[2], dtype=np.uint8).reshape(h, w, 4)
    new = np.fromfile(args[3], dtype=np.uint8).reshape(h, w, 4)
    frames = [render(s, p, *seed, old, new) for s in styles for p in progresses]
    np.concatenate(frames).tofile(args[4])
