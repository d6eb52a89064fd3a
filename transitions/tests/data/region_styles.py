#!/usr/bin/env python3
"""Where the curved and elliptic reveal styles (58, 59, 69, 70, 80 to 85)
show the new picture, drawn with Pillow's ellipses and rectangles from their
rounded rectangles, as a judge of the renderer's own region building.

Usage: region_styles.py STYLE[,STYLE...] PROGRESS[,PROGRESS...] WIDTH HEIGHT OUT
OUT receives one byte a pixel (1 where the new picture shows), the top row
first, a frame for each progress one after another; each frame has a
border of one pixel all round, so that an edge just outside the picture
can be seen; those of the first style first.
"""
import sys

import numpy as np
from PIL import Image, ImageDraw

from reference_rules import progress_in_pixels


def round_rect(draw, left, top, right, bottom, ew, eh):
    """The rectangle from (left, top) to (right, bottom), right and bottom
    edges left out, with quarter-ellipse corners of full size ew x eh."""
    if right <= left or bottom <= top:
        return
    ew, eh = min(ew, right - left), min(eh, bottom - top)
    r, b = right - 1, bottom - 1
    draw.rectangle([left + ew // 2, top, r - ew // 2, b], fill=1)
    draw.rectangle([left, top + eh // 2, r, b - eh // 2], fill=1)
    for x0, y0 in ((left, top), (right - ew, top), (left, bottom - eh), (right - ew, bottom - eh)):
        draw.ellipse([x0, y0, x0 + ew - 1, y0 + eh - 1], fill=1)


def mask(style, p, w, h):
    image = Image.new("L", (w + 2, h + 2), 0)
    if p >= 100 or p <= 0:
        whole = np.zeros((h + 2, w + 2), dtype=np.uint8)
        whole[1:-1, 1:-1] = 1 if p >= 100 else 0
        return whole
    draw = ImageDraw.Draw(image)
    x, y = progress_in_pixels(w, h, p)
    w2, h2 = w // 2, h // 2
    shapes = {
        58: (-2 * w, 0, 2 * x, h + 1, 2 * w, 2 * w),
        59: (w - 2 * x, 0, 3 * w, h + 1, 2 * w, 2 * w),
        69: (0, -2 * h, w + 1, 2 * y, 2 * h, 2 * h),
        70: (0, h - 2 * y, w + 1, 3 * h, 2 * h, 2 * h),
        80: (-w, -h, (3 * x) // 2, (3 * y) // 2, 2 * w, 2 * h),
        81: (w - (3 * x) // 2, -h, 2 * w, (3 * y) // 2, 2 * w, 2 * h),
        82: (-w, h - (3 * y) // 2, (3 * x) // 2, 2 * h, 2 * w, 2 * h),
        83: (w - (3 * x) // 2, h - (3 * y) // 2, 2 * w, 2 * h, 2 * w, 2 * h),
        84: (w2 - x, h2 - y, w2 + x, h2 + y, (9 * x) // 5, (9 * y) // 5),
        85: (x - w2, y - h2, 3 * w2 - x, 3 * h2 - y, (9 * (w - x)) // 5, (9 * (h - y)) // 5),
    }
    if style not in shapes:
        sys.exit(f"style {style} has no reference here")
    left, top, right, bottom, ew, eh = shapes[style]
    round_rect(draw, left + 1, top + 1, right + 1, bottom + 1, ew, eh)
    shown = np.array(image, dtype=np.uint8)
    # 85 shows everything of the picture outside its shrinking box.
    if style == 85:
        shown = 1 - shown
        shown[0, :] = shown[-1, :] = 0
        shown[:, 0] = shown[:, -1] = 0
    return shown


def main():
    w, h = int(sys.argv[3]), int(sys.argv[4])
    progresses = [int(p) for p in sys.argv[2].split(",")]
    frames = [mask(int(s), p, w, h) for s in sys.argv[1].split(",") for p in progresses]
    np.concatenate(frames).tofile(sys.argv[5])


if __name__ == "__main__":
    main()
