#!/usr/bin/env python3
"""An independent reader of layers documents ("VAZUZADLAYERS"), written from
the format description with nothing but struct, for the tests to check what
the library writes. Prints one JSON object: the head and every record's
fields. Only the image kind's part is decoded; other kinds are skipped by
their record size."""
import json
import struct
import sys
import zlib


class Reader:
    def __init__(self, data, pos=0):
        self.d = data
        self.p = pos

    def take(self, n):
        if n < 0 or self.p + n > len(self.d):
            raise ValueError("truncated at %d (+%d)" % (self.p, n))
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def u8(self):
        return self.take(1)[0]

    def boolean(self):
        return self.u8() != 0

    def f64(self):
        return struct.unpack("<d", self.take(8))[0]

    def text(self):
        n = self.i32()
        return self.take(2 * n).decode("utf-16-le")


def shadow(r, long_form):
    s = {"Enabled": r.boolean(), "Radius": r.f64()}
    if long_form:
        s["OffsetX"], s["OffsetY"] = r.f64(), r.f64()
    else:
        s["OffsetX"], s["OffsetY"] = r.i32(), r.i32()
    s["Intensity"] = r.i32()
    b, g, rr = r.take(3)
    s["Color"] = [rr, g, b]
    return s


def record(r):
    start = r.p
    rec = {"Size": r.i32()}
    v = rec["Version"] = r.i32()
    rec["Kind"] = r.i32()
    rec["Guid"] = r.take(16).hex()
    rec["Width"], rec["Height"] = r.i32(), r.i32()
    rec["Visible"], rec["VisibleBox"], rec["Selectable"] = r.boolean(), r.boolean(), r.boolean()
    rec["Transparency"] = r.i32()
    rec["Opacity"] = r.f64()
    if v >= 8003:
        rec["FillOpacity"] = r.f64()
    rec["PosX"], rec["PosY"] = r.i32(), r.i32()
    rec["ClientAreaBox"] = [r.i32() for _ in range(4)]
    rec["Cropped"], rec["Locked"] = r.boolean(), r.boolean()
    rec["Operation"] = r.u8()
    n = r.i32()
    rec["UserData"] = r.take(n).hex() if n > 0 else ""
    rec["Name"] = r.text()
    if v >= 10100:
        rec["Hint"] = r.text()
    if v >= 10000:
        rec["URL"] = r.text()
    rec["IsMask"] = r.boolean()
    if v >= 8003:
        rec["MaskInverted"] = r.boolean()
    rec["DrawOuter"] = r.boolean()
    rec["Rotate"], rec["RotateCenterX"], rec["RotateCenterY"] = r.f64(), r.f64(), r.f64()
    if v >= 9000:
        rec["Flip"] = r.u8()
    rec["AlphaEdgeFeathering"] = r.i32()
    rec["Selected"] = r.boolean()
    rec["GroupIndex"] = r.i32()
    rec["AspectRatioLocked"], rec["AntiAlias"] = r.boolean(), r.boolean()
    rec["OriginalAspectRatio"] = r.f64()
    if v >= 7001:
        rec["Tag"] = r.i32()
    rec["BorderColor"], rec["BorderWidth"] = r.i32(), r.i32()
    rec["FillColor"], rec["FillColor2"] = r.i32(), r.i32()
    rec["FillGradientByte"] = r.u8()
    rec["SoftShadow"] = shadow(r, v >= 10101)
    if v >= 9010:
        rec["InnerGlow"] = shadow(r, v >= 10101)
    if v >= 10000:
        rec["TextStyling"] = [r.i32(), r.i32(), r.u8(), r.i32(), r.i32(), r.i32(), r.u8()]
    if v >= 10101:
        rec["RulerMode"], rec["RulerUnits"] = r.u8(), r.u8()
    if v >= 11310:
        rec["ScaleLocking"] = r.u8()
    elif v >= 10310:
        rec["ScaleLockingPad"] = r.u8()
    if v >= 11450:
        rec["ModifiedDate"] = r.f64()
    rec["HeadSize"] = r.p - start
    if rec["Kind"] == 0:
        rec["MagnifyEnabled"] = r.boolean()
        r.take(7)
        rec["MagnifyRate"] = r.f64()
        rec["MagnifyStyle"], rec["MagnifySource"] = r.u8(), r.u8()
        r.take(6)
        rec["ResampleFilter"] = r.u8()
        rec["UseResampleFilter"] = r.boolean()
        rec["HasBitmap"] = r.boolean()
        rec["Coding"] = r.i32()
        if rec["HasBitmap"]:
            if rec["Coding"] in (-1, -2):
                size = r.i32()
                data = r.take(size)
                raw = zlib.decompress(data) if rec["Coding"] == -1 else data
                rec["DataSize"] = size
                rec["RawSize"] = len(raw)
                rec["RawMagic"] = raw[:8].hex()
            else:
                body = r.d[r.p:start + rec["Size"]]
                rec["FileMagic"] = body[:8].hex()
                r.p = start + rec["Size"]  # an embedded file runs to the record's end
    rec["End"] = r.p - start
    r.p = start + rec["Size"]
    return rec


def main(path):
    data = open(path, "rb").read()
    r = Reader(data)
    if r.take(13) != b"VAZUZADLAYERS":
        raise ValueError("no magic")
    doc = {"Version": r.i32(), "Compression": r.i32(), "Count": r.i32()}
    if doc["Version"] >= 7000:
        doc["Width"], doc["Height"] = r.i32(), r.i32()
        doc["Description"] = r.text()
        doc["FirstIsLayer0"] = r.boolean() if doc["Version"] >= 8002 else True
        doc["HasThumbnail"] = r.boolean()
        if doc["HasThumbnail"]:
            at = r.p
            size = r.i32()
            doc["ThumbnailMagic"] = data[r.p:r.p + 8].hex()
            r.p = at + size
    doc["Records"] = [record(r) for _ in range(doc["Count"])]
    doc["Trailing"] = len(data) - r.p
    json.dump(doc, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
