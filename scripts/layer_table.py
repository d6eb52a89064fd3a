"""The layer table of imaging/README.md, shared by check-layers and check-links.

Each row names a folder and, in its "may use" cell, the folders it builds on
directly; what those use, it may use too.
"""
import os
import sys


def read(root, tool):
    """Returns (direct, allowed): the folders each folder names, and all the
    folders under each one. Exits with a message naming tool on a broken table."""
    readme = os.path.join(root, "imaging", "README.md")
    direct = {}
    for line in open(readme, encoding="utf-8"):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not cells[0].startswith("`"):
            continue
        folder = cells[0].strip("`").rstrip("/")
        direct[folder] = [u.strip().strip("`").rstrip("/") for u in cells[2].split(",")
                          if u.strip() not in ("", "—", "-")]
    if not direct:
        sys.exit(f"{tool}: no layer table found in imaging/README.md")

    allowed = {}

    def closure(folder, seen=()):
        if folder in allowed:
            return allowed[folder]
        if folder in seen:
            sys.exit(f"{tool}: the layer table has a loop through {folder}")
        result = set()
        for lower in direct.get(folder, []):
            if lower not in direct:
                sys.exit(f"{tool}: {folder} uses {lower}, which has no row in the table")
            result |= {lower} | closure(lower, seen + (folder,))
        allowed[folder] = result
        return result

    for folder in direct:
        closure(folder)
    return direct, allowed


def layer_of(direct, path):
    """The table's folder that holds path (the longest match), or None."""
    best = None
    for folder in direct:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def bottom_up(direct, allowed):
    """The folders, each after every folder under it (table order breaks ties)."""
    order = list(direct)
    return sorted(order, key=lambda f: (len(allowed[f]), order.index(f)))
