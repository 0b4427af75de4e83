#!/usr/bin/env python3
"""An independent, plain reading of the day-file format, used to make the
expected day files of the example cruise (examples/expected/).

Usage: reference_day_files.py CRUISE_DIR OUTPUT_DIR

It covers what the example cruise holds: well-formed hourly files whose
numbers need no blank or exponent handling. Every value is rounded from the
exact binary value of its double with Python's Decimal, ties to even.
"""
import os
import sys
from decimal import Decimal, ROUND_HALF_EVEN

PAIR_LIMIT = 4000


def settings(path):
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\n")
    primary, secondary = lines[0].rstrip("\r").rstrip(" "), lines[1].rstrip("\r").rstrip(" ")
    first, last = (int(v) for v in lines[2].split("/")[0].split())
    year = int(lines[3].split("/")[0].split()[0])
    return primary, secondary, first, last, year


def records(path):
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [(line[:-1] if line.endswith("\r") else line)[:90].ljust(90) for line in lines]


def fixed(x, width, decimals):
    q = Decimal(x).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_EVEN)
    digits = format(abs(q), "f")
    if digits.startswith("0."):
        digits = digits[1:]
    negative = x < 0 and q != 0
    text = ("-" if negative else "") + digits
    if len(text) < width and digits.startswith("."):
        text = ("-" if negative else "") + "0" + digits
    return "*" * width if len(text) > width else text.rjust(width)


def value(text):
    text = text[:6]
    number = Decimal(text.strip() or "0")
    if "." not in text:
        number /= 10
    return float(number)


def stamp(day, hour, minute, offset, millis):
    return ((float(day) + float(hour) / 24) + float(minute + offset) / 1440) + float(millis) / 86400000


def main():
    cruise, out = sys.argv[1], sys.argv[2]
    primary, secondary, first, last, year = settings(os.path.join(cruise, "ship.inp"))
    commas = [0] * 12  # entries 1..11; shared by both streams, never cleared
    os.makedirs(out, exist_ok=True)

    def scan(line):
        n = 0
        for column in range(7, 91):
            if line[column - 1] == ",":
                n += 1
                if n <= 11:
                    commas[n] = column

    def field(line, k):
        start, width = commas[k] + 1, max(0, commas[k + 1] - commas[k] - 1)
        return value(line[start - 1:start - 1 + width])

    for day in range(first, last + 1):
        lines = []
        for hour in range(24):
            stem = "%02d%03d%02d" % (year, day, hour)
            p_path = os.path.join(cruise, primary + stem + ".p01")
            s_path = os.path.join(cruise, secondary + stem + ".p02")
            if not (os.path.exists(p_path) and os.path.exists(s_path)):
                continue
            p, s = records(p_path), records(s_path)
            ph, pm = int(p[0][9:11]), int(p[0][12:14])
            sh, sm = int(s[0][9:11]), int(s[0][12:14])
            for n in range(1, min(len(p), len(s), PAIR_LIMIT + 1)):
                pl, sl = p[n], s[n]
                pt = stamp(day, ph, pm, int(pl[0:2]), int(pl[2:7]))
                st = stamp(day, sh, sm, int(sl[0:2]), int(sl[2:7]))
                scan(pl)
                f8, f9 = field(pl, 7), field(pl, 8)
                scan(sl)
                f2 = field(sl, 1)
                lines.append(" ".join([fixed(pt, 10, 6), fixed(st, 10, 6), fixed(f2, 6, 1),
                                       fixed(f9, 6, 1), fixed(f8, 6, 1)]))
        with open(os.path.join(out, "ship%02d%03d.dat" % (year, day)), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


if __name__ == "__main__":
    main()
