#!/usr/bin/env python3
"""Writes a run directory of one named line shape: hourly files of both streams
as another logger would write them, and the settings file that combines them.

Usage: make_shapes.py DIRECTORY --shape NAME [--days N] [--records R] [--first-day D] [--hz N]
       make_shapes.py --list

The shapes (every one is read without a fatal condition, same values each run):

  usual         the bench's lines (bench/make_run.py, byte for byte): value fields
                of 3-6 characters, the primary's 11th comma before column 65, CR LF
  wide          value fields of 7-12 characters (more decimals), both streams;
                a compact position so that the 11th comma stays before column 65
  late-comma    fields as usual, a longer position and antenna height before them:
                the primary's 11th comma in columns 65-90
  signed-blank  values written right-justified in 6 positions (leading blanks), the
                heading from -180 to 180 (a minus), speed and course sometimes empty
  time-layout   the record time written with blanks for leading zeros (' 5  250'
                instead of '0500250'), both streams
  lf-10hz       the usual fields at 10 records a second (first 4000 records of each
                hour: its first 400 seconds), LF line ends
  long-lines    the usual fields and a long sensor tail: lines of 100-160 characters,
                cut at column 90 when read

Records are spread evenly over the hour (about 1.1 Hz for 4000) unless the shape
or --hz sets a rate; at N Hz the first R records of each hour are written. Hourly files go to DIRECTORY/nav/gps*.p01 and
DIRECTORY/gyro/hdg*.p02; DIRECTORY/ship.inp names them relative to DIRECTORY.
"""
import argparse
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
sys.path.insert(0, HERE)
from make_cruise import YEAR, header  # noqa: E402  the example cruise's header
import make_run  # noqa: E402  the usual bench lines


def usual_time(minute, millis):
    return "%02d%05d" % (minute, millis)


def blank_time(minute, millis):
    # A logger that writes its record time as I2,I5: blanks where the usual one writes zeros.
    return "%2d%5d" % (minute, millis)


def degrees_minutes(value, degree_digits, decimals):
    whole = int(abs(value))
    return "%0*d%0*.*f" % (degree_digits, whole, decimals + 3, decimals, (abs(value) - whole) * 60)


def hemisphere(value, positive, negative):
    return positive if value >= 0 else negative


def wide_number(rng, value):
    # value (0 to 999.x) with as many decimals as make it 7 to 12 characters.
    width = rng.randrange(7, 13)
    decimals = width - len("%d" % int(value)) - 1
    text = "%.*f" % (decimals, value)
    return text if len(text) <= width else "%.*f" % (decimals - 1, value)


class Shape:
    """One logger's line shape: how it writes a primary and a secondary record."""

    def __init__(self, name, nav, heading, time=usual_time, line_end="\r\n", rate=None):
        self.name, self.nav, self.heading = name, nav, heading
        self.time, self.line_end, self.rate = time, line_end, rate


def usual_nav(rng, time, minute, millis, lat, lon, speed, course):
    line = make_run.nav_line(rng, minute, millis, lat, lon, speed, course)
    return time(minute, millis) + line[7:]


def usual_heading(rng, time, minute, millis, heading):
    line = make_run.heading_line(rng, minute, millis, heading)
    return time(minute, millis) + line[7:]


def wide_nav(rng, time, minute, millis, lat, lon, speed, course):
    # Position in decimal degrees and a short tail before the 11th comma; speed
    # (field 8) and course (field 9) of 7-12 characters, so that comma 11
    # stands at column 64 at the latest.
    sats = rng.randrange(6, 13)
    hdop = rng.uniform(0.6, 1.8)
    return "%s,%.3f,%s,%.3f,%s,1,%d,%s,%s,%.1f,%d,M,%.1f,M,0000*%02X" % (
        time(minute, millis), abs(lat), hemisphere(lat, "N", "S"), abs(lon), hemisphere(lon, "E", "W"),
        sats, wide_number(rng, speed), wide_number(rng, course), hdop, int(18.0 + hdop), -24.5,
        (minute * 7 + sats) & 0xFF)


def wide_heading(rng, time, minute, millis, heading):
    return "%s,%s,T,%+.4f,%+.4f,%+.5f,HEHDT,GYRO-2,OK" % (
        time(minute, millis), wide_number(rng, heading), rng.uniform(-2, 2), rng.uniform(-6, 6),
        rng.uniform(-3, 3))


def late_comma_nav(rng, time, minute, millis, lat, lon, speed, course):
    # An RTK receiver: minutes of position with seven decimals, the antenna
    # height in tenths of a millimetre, a differential age and station after it.
    sats = rng.randrange(10, 25)
    hdop = rng.uniform(0.5, 1.2)
    return "%s,%s,%s,%s,%s,4,%02d,%.1f,%.1f,%.2f,%.4f,M,-24.512,M,%.1f,0%03d*%02X" % (
        time(minute, millis), degrees_minutes(lat, 2, 7), hemisphere(lat, "N", "S"), degrees_minutes(lon, 3, 7),
        hemisphere(lon, "E", "W"), sats, speed, course, hdop, 18.0 + hdop, rng.uniform(0.5, 9.5),
        rng.randrange(1000), (minute * 7 + sats) & 0xFF)


def signed_blank_nav(rng, time, minute, millis, lat, lon, speed, course):
    # Speed and course as F6.1 (right-justified); without a fix both are empty.
    sats = rng.randrange(3, 13)
    no_fix = rng.random() < 0.02
    speed_text = "" if no_fix else "%6.1f" % speed
    course_text = "" if no_fix else "%6.1f" % course
    return "%s,%s,%s,%s,%s,%d,%02d,%s,%s,%4.1f,%5.1f,M,-24.5,M,,0000*%02X" % (
        time(minute, millis), degrees_minutes(lat, 2, 4), hemisphere(lat, "N", "S"), degrees_minutes(lon, 3, 4),
        hemisphere(lon, "E", "W"), 0 if no_fix else 1, sats, speed_text, course_text, rng.uniform(0.6, 1.8),
        rng.uniform(18.0, 20.0), (minute * 7 + sats) & 0xFF)


def signed_blank_heading(rng, time, minute, millis, heading):
    # Heading from -180 to 180 as F6.1, pitch and roll as F6.2.
    signed = heading - 360.0 if heading > 180.0 else heading
    return "%s,%6.1f,T,%6.2f,%6.2f,HEHDT,GYRO-3,OK" % (time(minute, millis), signed, rng.uniform(-2, 2),
                                                       rng.uniform(-6, 6))


def long_nav(rng, time, minute, millis, lat, lon, speed, course):
    # The usual record and the readings of further sensors after it.
    tail = ",%.2f,%.2f,%.1f,%.3f,%s" % (rng.uniform(5, 25), rng.uniform(30, 36), rng.uniform(980, 1040),
                                         rng.uniform(0, 2), "X" * rng.randrange(0, 40))
    return usual_nav(rng, time, minute, millis, lat, lon, speed, course) + tail


def long_heading(rng, time, minute, millis, heading):
    tail = ",%+.4f,%+.4f,%+.4f,%+.4f,%s" % (rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1),
                                            rng.uniform(-1, 1), "Y" * rng.randrange(10, 60))
    return usual_heading(rng, time, minute, millis, heading) + tail


SHAPES = {shape.name: shape for shape in (
    Shape("usual", usual_nav, usual_heading),
    Shape("wide", wide_nav, wide_heading),
    Shape("late-comma", late_comma_nav, usual_heading),
    Shape("signed-blank", signed_blank_nav, signed_blank_heading),
    Shape("time-layout", usual_nav, usual_heading, time=blank_time),
    Shape("lf-10hz", usual_nav, usual_heading, line_end="\n", rate=10),
    Shape("long-lines", long_nav, long_heading),
)}


def write_lines(path, lines, line_end):
    with open(path, "wb") as out:
        out.write((line_end.join(lines) + line_end).encode("ascii"))


def make(directory, shape, days=1, records=4000, first_day=100):
    """Writes the run directory; the random draws follow bench/make_run.py's order."""
    os.makedirs(os.path.join(directory, "nav"), exist_ok=True)
    os.makedirs(os.path.join(directory, "gyro"), exist_ok=True)
    rng = random.Random(20240611)
    lat, lon, course = 54.3170, 10.1500, 271.0
    step = 1.0 / shape.rate if shape.rate else 3600.0 / records
    day_range = range(first_day, first_day + days)
    for day in day_range:
        for hour in range(24):
            stem = "%02d%03d%02d" % (YEAR, day, hour)
            nav, gyro = [header("NAV", day, hour)], [header("HDG", day, hour)]
            for k in range(records):
                if shape.rate:
                    minute, millis = divmod(k * 1000 // shape.rate, 60000)
                else:
                    at = k * step
                    minute, millis = int(at // 60), int((at % 60) * 1000)
                course = (course + rng.uniform(-0.5, 0.5)) % 360.0
                speed = max(0.0, rng.gauss(11.5, 1.5))
                lat += speed / 3600.0 / 60.0 * step * math.cos(math.radians(course))
                lon += speed / 3600.0 / 60.0 * step * math.sin(math.radians(course)) / math.cos(math.radians(lat))
                nav.append(shape.nav(rng, shape.time, minute, millis, lat, lon, speed, course))
                gyro_millis = min(59999, millis + rng.randrange(0, 400))
                gyro.append(shape.heading(rng, shape.time, minute, gyro_millis,
                                          (course + rng.uniform(-1.5, 1.5)) % 360.0))
            write_lines(os.path.join(directory, "nav", "gps" + stem + ".p01"), nav, shape.line_end)
            write_lines(os.path.join(directory, "gyro", "hdg" + stem + ".p02"), gyro, shape.line_end)
    with open(os.path.join(directory, "ship.inp"), "w") as settings:
        settings.write("nav/gps\ngyro/hdg\n%d %d\n%d\n" % (day_range[0], day_range[-1], YEAR))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory", nargs="?")
    parser.add_argument("--shape", choices=sorted(SHAPES))
    parser.add_argument("--days", type=int, default=1)
    parser.add_argument("--records", type=int, default=4000)
    parser.add_argument("--first-day", type=int, default=100)
    parser.add_argument("--hz", type=int, help="records a second (1-10), in place of the shape's own spacing")
    parser.add_argument("--list", action="store_true", help="print the shapes' names and end")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SHAPES))
        return
    if not args.directory or not args.shape:
        parser.error("a DIRECTORY and a --shape are needed")
    shape = SHAPES[args.shape]
    if args.hz:
        shape = Shape(shape.name, shape.nav, shape.heading, shape.time, shape.line_end, args.hz)
    make(args.directory, shape, args.days, args.records, args.first_day)


if __name__ == "__main__":
    main()
