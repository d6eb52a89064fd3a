#!/usr/bin/env python3
"""Turns dicom_dictionary.txt into the C++ source of the constant, sorted
dictionary table. Refuses a table that is not strictly ascending, names a
VR the enumeration lacks or has a status other than 0, 1 or 2, so that the
binary search never meets a table it cannot search.

Usage: generate_dicom_dictionary.py <table.txt> <output.cpp>
"""
import sys

# The ordinals of TIEDicomTagType.
VRS = ["AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS", "LO", "LT", "OB", "OF", "OW", "PN", "SH",
       "SL", "SQ", "SS", "ST", "TM", "UI", "UL", "UN", "UR", "US", "UT", "USorSS", "--"]


def main():
    source, target = sys.argv[1], sys.argv[2]
    rows = []
    for number, line in enumerate(open(source, encoding="ascii"), 1):
        if line.startswith("#") or not line.strip():
            continue
        group, element, vr, status = line.split()
        key = (int(group, 16) << 16) | int(element, 16)
        if vr not in VRS or status not in ("0", "1", "2"):
            sys.exit("%s:%d: bad row %r" % (source, number, line))
        if rows and key <= rows[-1][0]:
            sys.exit("%s:%d: not in ascending order" % (source, number))
        rows.append((key, VRS.index(vr), int(status)))
    with open(target, "w", encoding="ascii") as out:
        out.write("// Generated from imaging/metadata/dicom_dictionary/dicom_dictionary.txt; do not edit.\n")
        out.write('#include "imaging/metadata/dicom_dictionary.h"\n\n')
        out.write("extern const TIEDicomDictEntry kIEDicomDictionary[] = {\n")
        for key, vr, status in rows:
            out.write("    {0x%04X, 0x%04X, %d, %d},\n" % (key >> 16, key & 0xFFFF, vr, status))
        out.write("};\n")
        out.write("extern const int32_t kIEDicomDictionarySize = %d;\n" % len(rows))


main()
