#!/usr/bin/env python3
"""Writes a large run directory for timing corvane: DAYS days of 24 hours,
RECORDS data records per hour in both streams, data lines of 70 to 90
characters, and the settings file that combines them.

Usage: make_run.py DIRECTORY [--days N] [--records R] [--first-day D]

Hourly files go to DIRECTORY/nav/gps*.p01 and DIRECTORY/gyro/hdg*.p02; the
settings file DIRECTORY/ship.inp names them relative to DIRECTORY. The output
is the same on every run (fixed seed).
"""
import argparse
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
from make_cruise import YEAR, header, write_lines  # noqa: E402  the example cruise's header and files


def nav_line(rng, minute, millis, lat, lon, speed, course):
    # Latitude, N/S, longitude, E/W, fix quality, satellites, speed over
    # ground (field 8), course over ground (field 9), HDOP, antenna height,
    # geoid separation, station and a checksum.
    sats = rng.randrange(6, 13)
    hdop = rng.uniform(0.6, 1.8)
    digits = rng.randrange(1, 13)
    station = "%0*d" % (digits, rng.randrange(10 ** digits))
    return ("%02d%05d,%02d%07.4f,%s,%03d%07.4f,%s,1,%02d,%.1f,%.1f,%.1f,%.1f,M,-24.5,M,%s,0000*%02X" % (
        minute, millis, int(abs(lat)), (abs(lat) % 1) * 60, "N" if lat >= 0 else "S",
        int(abs(lon)), (abs(lon) % 1) * 60, "E" if lon >= 0 else "W", sats, speed, course, hdop,
        18.0 + hdop, station, (minute * 7 + sats) & 0xFF))


def heading_line(rng, minute, millis, heading):
    # True heading (field 2), T, pitch, roll, rate of turn, sentence, sensor,
    # status, reciprocal heading and a free-form sensor note.
    note = "T%+.1fC" % rng.uniform(5, 45) + "-" * rng.randrange(0, 18)
    return "%02d%05d,%.1f,T,%+.2f,%+.2f,%+.3f,HEHDT,GYRO-1,OK,%05.1f,ROT,%s,%s" % (
        minute, millis, heading, rng.uniform(-2, 2), rng.uniform(-6, 6), rng.uniform(-3, 3),
        (heading + 180.0) % 360.0, "%04d" % rng.randrange(10000), note)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--days", type=int, default=4)
    parser.add_argument("--records", type=int, default=4000)
    parser.add_argument("--first-day", type=int, default=100)
    args = parser.parse_args()

    os.makedirs(os.path.join(args.directory, "nav"), exist_ok=True)
    os.makedirs(os.path.join(args.directory, "gyro"), exist_ok=True)
    rng = random.Random(20240611)
    lat, lon, course = 54.3170, 10.1500, 271.0
    step = 3600.0 / args.records
    days = range(args.first_day, args.first_day + args.days)
    for day in days:
        for hour in range(24):
            stem = "%02d%03d%02d" % (YEAR, day, hour)
            nav, gyro = [header("NAV", day, hour)], [header("HDG", day, hour)]
            for k in range(args.records):
                at = k * step
                minute, millis = int(at // 60), int((at % 60) * 1000)
                course = (course + rng.uniform(-0.5, 0.5)) % 360.0
                speed = max(0.0, rng.gauss(11.5, 1.5))
                lat += speed / 3600.0 / 60.0 * step * math.cos(math.radians(course))
                lon += speed / 3600.0 / 60.0 * step * math.sin(math.radians(course)) / math.cos(math.radians(lat))
                nav.append(nav_line(rng, minute, millis, lat, lon, speed, course))
                gyro_millis = min(59999, millis + rng.randrange(0, 400))
                gyro.append(heading_line(rng, minute, gyro_millis, (course + rng.uniform(-1.5, 1.5)) % 360.0))
            write_lines(os.path.join(args.directory, "nav", "gps" + stem + ".p01"), nav)
            write_lines(os.path.join(args.directory, "gyro", "hdg" + stem + ".p02"), gyro)
    with open(os.path.join(args.directory, "ship.inp"), "w") as settings:
        settings.write("nav/gps\ngyro/hdg\n%d %d\n%d\n" % (days[0], days[-1], YEAR))


if __name__ == "__main__":
    main()
