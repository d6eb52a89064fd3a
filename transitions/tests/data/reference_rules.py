"""The integer rules every reference of the transition frames shares."""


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
