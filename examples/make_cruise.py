#!/usr/bin/env python3
"""Writes the example cruise: three days of hourly navigation (.p01) and
heading (.p02) files and the settings file that combines them.

Usage: make_cruise.py [DIRECTORY]   (default: examples/cruise beside this script)

The output is the same on every run (fixed seed), so the committed files can
be checked against it.
"""
import math
import os
import random
import sys

YEAR = 24
DAYS = (200, 201, 202)
RECORDS_PER_HOUR = 20
# Hours (day, hour) where one logger was down: no file for that stream.
NO_SECONDARY = {(200, 6), (201, 3), (201, 4), (202, 23)}
NO_PRIMARY = {(201, 15), (202, 9)}
# Hours where the heading logger stopped early (fewer secondary records).
SHORT_SECONDARY = {(200, 13): 14, (202, 2): 5}


def nav_line(minute, millis, lat, lon, speed, course, sats, hdop):
    lat_deg, lat_min = int(abs(lat)), (abs(lat) - int(abs(lat))) * 60
    lon_deg, lon_min = int(abs(lon)), (abs(lon) - int(abs(lon))) * 60
    # Fields after the time: latitude, N/S, longitude, E/W, fix quality, satellites,
    # speed over ground (knots), course over ground (degrees), HDOP, antenna height.
    return ("%02d%05d,%02d%07.4f,%s,%03d%07.4f,%s,1,%02d,%.1f,%.1f,%.1f,%.1f,M,-24.5,M,,0000*%02X" % (
        minute, millis, lat_deg, lat_min, "N" if lat >= 0 else "S", lon_deg, lon_min,
        "E" if lon >= 0 else "W", sats, speed, course, hdop, 18.0 + hdop, (minute * 7 + sats) & 0xFF))


def heading_line(minute, millis, heading, pitch, roll):
    # Fields after the time: true heading, T, pitch, roll, sentence, sensor, status, reciprocal.
    return "%02d%05d,%.1f,T,%+.2f,%+.2f,HEHDT,GYRO-1,OK,%05.1f" % (
        minute, millis, heading, pitch, roll, (heading + 180.0) % 360.0)


def header(stream, day, hour):
    # Columns 10-11 hold the hour and 13-14 the minute of the file's records.
    return "%-5s %02d %02d:00 day %03d %s logger v2.3 UTC" % (stream, YEAR, hour, day, stream.lower())


def write_lines(path, lines):
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "cruise")
    os.makedirs(os.path.join(target, "nav"), exist_ok=True)
    os.makedirs(os.path.join(target, "gyro"), exist_ok=True)
    rng = random.Random(20241214)
    lat, lon, course = 54.3170, 10.1500, 271.0
    for day in DAYS:
        for hour in range(24):
            stem = "%02d%03d%02d" % (YEAR, day, hour)
            nav, gyro = [header("NAV", day, hour)], [header("HDG", day, hour)]
            for k in range(RECORDS_PER_HOUR):
                minute = k * 3
                millis = rng.randrange(0, 60000)
                course = (course + rng.uniform(-4, 4)) % 360.0
                speed = max(0.0, rng.gauss(11.5, 1.5))
                lat += speed / 60.0 / 20.0 * math.cos(math.radians(course))
                lon += speed / 60.0 / 20.0 * math.sin(math.radians(course)) / math.cos(math.radians(lat))
                nav.append(nav_line(minute, millis, lat, lon, speed, course, rng.randrange(6, 13),
                                    rng.uniform(0.6, 1.8)))
                gyro_millis = min(59999, millis + rng.randrange(0, 400))
                gyro.append(heading_line(minute, gyro_millis, (course + rng.uniform(-1.5, 1.5)) % 360.0,
                                         rng.uniform(-2, 2), rng.uniform(-6, 6)))
            if (day, hour) in SHORT_SECONDARY:
                gyro = gyro[:1 + SHORT_SECONDARY[(day, hour)]]
            if (day, hour) not in NO_PRIMARY:
                write_lines(os.path.join(target, "nav", "gps" + stem + ".p01"), nav)
            if (day, hour) not in NO_SECONDARY:
                write_lines(os.path.join(target, "gyro", "hdg" + stem + ".p02"), gyro)
    with open(os.path.join(target, "ship.inp"), "w") as settings:
        settings.write("nav/gps\n")
        settings.write("gyro/hdg\n")
        settings.write("%d %d  / first and last day of the year\n" % (DAYS[0], DAYS[-1]))
        settings.write("%d  / year (two digits are used)\n" % YEAR)


if __name__ == "__main__":
    main()
