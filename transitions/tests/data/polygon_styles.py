#!/usr/bin/env python3
"""Where the polygon styles (110 to 117, 144, 145, 150 to 152, 154 to 163,
165 to 167) and the triangular, circular and diamond shreds (118, 153, 164)
show the new picture, drawn with Pillow's polygons and ellipses from their
corners, as a judge of the renderer's own region building.

Usage: polygon_styles.py STYLE[,STYLE...] PROGRESS[,PROGRESS...] SEED WIDTH HEIGHT OUT
SEED is the picture seed (its lowest bit turns the rotating shapes the
other way). OUT receives the masks as region_styles.py writes them, those of
the first style first, with 2 for a pixel that a rasteriser may fairly
show either way.
"""
import math
import sys

import numpy as np
from PIL import Image, ImageDraw

from reference_rules import muldiv, progress_in_pixels


class Canvas:
    """Shapes on a picture with a border of one pixel all round. A polygon
    rasteriser may place a pixel's sample point anywhere from its top-left
    corner to its centre, and a point on the outline may go either way (all
    fair), so each shape is drawn SCALE times as large and kept as two
    planes: where it is surely inside (its filling without its outline) and
    where it may be (with it). Pillow's outline is a fraction of a pixel at
    that scale."""

    SCALE = 4

    def __init__(self, w, h):
        self.w, self.h = w, h

    def _draw(self, shape, box):
        planes = []
        for kind in ("fill", "outline"):
            image = Image.new("L", ((self.w + 2) * self.SCALE, (self.h + 2) * self.SCALE), 0)
            getattr(ImageDraw.Draw(image), shape)(box, **{kind: 1})
            planes.append(np.array(image, dtype=bool))
        filled, outline = planes
        return filled & ~outline, filled | outline

    def _at(self, v):
        return (v + 1) * self.SCALE

    def polygon(self, corners):
        return self._draw("polygon", [(self._at(x), self._at(y)) for x, y in corners])

    def ellipse(self, left, top, right, bottom):
        if right <= left or bottom <= top:
            return self.nothing()
        return self._draw("ellipse", [self._at(left), self._at(top), self._at(right), self._at(bottom)])

    def nothing(self):
        empty = np.zeros(((self.h + 2) * self.SCALE, (self.w + 2) * self.SCALE), dtype=bool)
        return empty, empty

    def inside(self):
        k = self.SCALE
        whole = self.nothing()[0].copy()
        whole[k:-k, k:-k] = True
        return whole, whole

    def mask(self, shape):
        """1 where every sample point of a pixel is surely inside, 0 where
        none may be, 2 where the pixel may fairly go either way."""
        k = self.SCALE
        sure, maybe = shape
        at = [(i, j) for i in range(k // 2 + 1) for j in range(k // 2 + 1)]
        every = np.logical_and.reduce([sure[i::k, j::k] for i, j in at])
        some = np.logical_or.reduce([maybe[i::k, j::k] for i, j in at])
        return np.where(every == some, every, 2).astype(np.uint8)


def union(shapes):
    sure, maybe = shapes[0]
    for s, m in shapes[1:]:
        sure, maybe = sure | s, maybe | m
    return sure, maybe


def cut_out(first, shapes):
    """Exclusive or: surely inside where one shape surely is and the other
    surely is not."""
    sure, maybe = first
    for s, m in shapes:
        sure, maybe = (sure & ~m) | (~maybe & s), ~((sure & s) | (~maybe & ~m))
    return sure, maybe


def within(shape, bounds):
    return shape[0] & bounds[0], shape[1] & bounds[1]


def rotated(corners, cx, cy, angle):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + round((x - cx) * c - (y - cy) * s), cy + round((x - cx) * s + (y - cy) * c)) for x, y in corners]


def sector(cx, cy, radius, start, end, steps):
    corners = [(cx, cy)]
    for i in range(steps):
        a = start + i * (end - start) / steps
        corners.append((cx + round(radius * math.cos(a)), cy + round(radius * math.sin(a))))
    return corners


def grid(side, pitch):
    return range(0, side, pitch)


def drawing(style, p, seed, w, h):
    c = Canvas(w, h)
    x, y = progress_in_pixels(w, h, p)
    cx, cy, hx, hy = w // 2, h // 2, x // 2, y // 2
    poly = c.polygon
    centre = (cx, cy)
    if style == 110:
        return poly([(0, 0), (2 * x, 0), (0, 2 * y)])
    if style == 111:
        return poly([(w, 0), (w - 2 * x, 0), (w, 2 * y)])
    if style == 112:
        return poly([(0, h), (2 * x, h), (0, h - 2 * y)])
    if style == 113:
        return poly([(w, h), (w - 2 * x, h), (w, h - 2 * y)])
    if style == 114:
        return union([poly([(0, h), (0, 0), (x, h)]), poly([(w, h), (w, 0), (w - x, 0)])])
    if style == 115:
        return union([poly([(w, 0), (0, 0), (w, y)]), poly([(w, h), (0, h), (0, h - y)])])
    if style == 116:
        edges = [((0, 0), (x, 0)), ((0, h), (0, h - y)), ((w, h), (w - x, h)), ((w, 0), (w, y))]
        return union([poly([a, b, centre]) for a, b in edges])
    if style == 117:
        edges = [((0, 0), (0, y)), ((0, h), (x, h)), ((w, h), (w, h - y)), ((w, 0), (w - x, 0))]
        return union([poly([a, b, centre]) for a, b in edges])
    if style == 118:
        sx, sy = w // 10 + 1, h // 10 + 1
        tx, ty = muldiv(sx, p, 50), muldiv(sy, p, 50)
        triangles = [
            poly([(gx - tx, gy - ty), (gx, gy + ty), (gx + tx, gy - ty)])
            for gx in range(sx, w + sx, 2 * sx)
            for gy in range(sy, h + 2 * sy, 2 * sy)
        ]
        return union(triangles)
    if style in (144, 145):
        radius = math.ceil(np.sqrt(np.float32(cx * cx + cy * cy), dtype=np.float32))
        turn = p * math.pi / 50
        end = (turn if style == 144 else -turn) - math.pi / 2
        return poly(sector(cx, cy, radius, -math.pi / 2, end, p))
    if style in (150, 151, 152):
        angle = p * math.pi / 50
        if seed & 1:
            angle = -angle
        box = [(cx - hx, cy - hy), (cx + hx, cy - hy), (cx + hx, cy + hy), (cx - hx, cy + hy)]
        if style == 150:
            return poly(rotated(box, cx, cy, angle))
        if style == 152:
            return poly(rotated(box, x, y, angle))
        star = [(cx - 2 * x, cy), (cx - hx, cy - hy), (cx, cy - 2 * y), (cx + hx, cy - hy),
                (cx + 2 * x, cy), (cx + hx, cy + hy), (cx, cy + 2 * y), (cx - hx, cy + hy)]
        return poly(rotated(star, cx, cy, angle))
    if style == 153:
        n = min(w, h) // 10 + 1
        r = muldiv(3 * n, p, 200)
        return union([c.ellipse(gx + n - r, gy + n - r, gx + n + r, gy + n + r)
                      for gx in grid(w, 2 * n) for gy in grid(h, 2 * n)])
    if style == 154:
        return poly([(0, cy - y), (2 * x, cy), (0, cy + y)])
    if style == 155:
        return poly([(w, cy - y), (w - 2 * x, cy), (w, cy + y)])
    if style == 156:
        return poly([(cx - x, 0), (cx, 2 * y), (cx + x, 0)])
    if style == 157:
        return poly([(cx - x, h), (cx, h - 2 * y), (cx + x, h)])
    if style == 158:
        return union([poly([(0, cy - y), (x, cy), (0, cy + y)]), poly([(w, cy - y), (w - x, cy), (w, cy + y)])])
    if style == 159:
        return union([poly([(cx - x, 0), (cx, 2 * y), (cx + x, 0)]), poly([(cx - x, h), (cx, h - 2 * y), (cx + x, h)])])
    if style in (160, 161):
        ax, ay = (hx, hy) if style == 160 else ((w - x) // 2, (h - y) // 2)
        triangles = [
            poly([(0, cy - ay), (ax, cy), (0, cy + ay)]),
            poly([(w, cy - ay), (w - ax, cy), (w, cy + ay)]),
            poly([(cx - ax, 0), (cx, ay), (cx + ax, 0)]),
            poly([(cx - ax, h), (cx, h - ay), (cx + ax, h)]),
        ]
        return union(triangles) if style == 160 else within(cut_out(c.inside(), triangles), c.inside())
    if style in (162, 163):
        across = style == 162
        a = (h if across else w) // 10
        step = (w if across else h) // 10
        m = (h if across else w) // 2
        d = (hy if across else hx) + muldiv(a, p, 100)
        near = [(i * step, m + a - d if i % 2 == 0 else m - a - d) for i in range(12)]
        far = [(i * step, m + a + d if i % 2 == 0 else m - a + d) for i in range(12)]
        line = near + far[::-1]
        return poly(line if across else [(v, u) for u, v in line])
    if style == 164:
        n = min(w, h) // 10 + 1
        r = muldiv(n, p, 50)
        return union([poly([(gx + n - r, gy + n), (gx + n, gy + n - r), (gx + n + r, gy + n), (gx + n, gy + n + r)])
                      for gx in grid(w, 2 * n) for gy in grid(h, 2 * n)])
    if style == 165:
        return poly([(cx - x, cy), (cx, cy - y), (cx + x, cy), (cx, cy + y)])
    if style == 166:
        diamond = poly([(x - cx, cy), (cx, y - cy), (3 * cx - x, cy), (cx, 3 * cy - y)])
        return within(cut_out(c.inside(), [diamond]), c.inside())
    if style == 167:
        outer = poly([(-hx, cy), (cx, -hy), (2 * cx + hx, cy), (cx, 2 * cy + hy)])
        return cut_out(outer, [poly([(hx, cy), (cx, hy), (2 * cx - hx, cy), (cx, 2 * cy - hy)])])
    sys.exit(f"style {style} has no reference here")


def mask(style, p, seed, w, h):
    if p <= 0 or p >= 100:
        whole = np.zeros((h + 2, w + 2), dtype=np.uint8)
        whole[1:-1, 1:-1] = 1 if p >= 100 else 0
        return whole
    return Canvas(w, h).mask(drawing(style, p, seed, w, h))


def main():
    seed, w, h = (int(v) for v in sys.argv[3:6])
    progresses = [int(p) for p in sys.argv[2].split(",")]
    frames = [mask(int(s), p, seed, w, h) for s in sys.argv[1].split(",") for p in progresses]
    np.concatenate(frames).tofile(sys.argv[6])


if __name__ == "__main__":
    main()
