#!/usr/bin/env python3
"""Times whole corvane runs against the I/O floor on the same data.

Usage:
  bench/whole_run.py [--days 4] [--records 4000] [--runs 11]
  bench/whole_run.py --scale [--runs 5]

Builds corvane (Release, in build-bench/ unless --corvane names a binary) and
the floor program bench/io_floor.cc and the timing wrapper bench/measured.cc, writes a run directory with
bench/make_run.py, copies it once for each program, and runs the two
alternately on their copies, several times each. Prints the median wall time,
user and system CPU, peak RSS, nanoseconds per day line and corvane's ratio to
the floor; with strace installed, also the system calls per day line of one
more run of each. Every run's day files are compared by size with the floor's
(both write 44 bytes per pair) and removed after the run.

--scale runs 1, 4 and 16 days at 4000 records per hour, and 4 days at 250
records per hour, and shows how time per line and peak RSS move. --cpu N
keeps every run on processor N, which steadies the figures on a busy machine.

Data goes to a temporary directory under --work (default $TMPDIR or /tmp),
removed at the end; 16 days take about 520 MB there.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
YEAR = 24
FIRST_DAY = 100
LINE_BYTES = 44
MEASURED = None  # the timing wrapper, built from bench/measured.cc


def build(args):
    out = os.path.join(ROOT, "build-bench")
    if args.corvane:
        corvane = os.path.abspath(args.corvane)
    else:
        subprocess.run(["cmake", "-S", ROOT, "-B", out, "-DCMAKE_BUILD_TYPE=Release", "-DCORVANE_TESTS=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", out, "-j2", "--target", "corvane"], check=True,
                       stdout=subprocess.DEVNULL)
        corvane = os.path.join(out, "corvane")
    os.makedirs(out, exist_ok=True)
    cxx = os.environ.get("CXX", "g++")
    floor = os.path.join(out, "io_floor")
    subprocess.run([cxx, "-O2", "-std=c++20", "-o", floor, os.path.join(HERE, "io_floor.cc")], check=True)
    # The wrapper that times each run; linked statically when the system allows, to keep it small.
    measured = os.path.join(out, "measured")
    source = os.path.join(HERE, "measured.cc")
    if subprocess.run([cxx, "-O2", "-std=c++20", "-static", "-o", measured, source],
                      stderr=subprocess.DEVNULL).returncode != 0:
        subprocess.run([cxx, "-O2", "-std=c++20", "-o", measured, source], check=True)
    return corvane, floor, measured


class Program:
    def __init__(self, name, command, directory):
        self.name, self.command, self.directory = name, command, directory
        self.samples = []  # (wall s, user s, sys s, peak RSS KiB)
        self.syscalls = None

    def set_days(self, days):
        with open(os.path.join(self.directory, "ship.inp"), "w") as settings:
            settings.write("nav/gps\ngyro/hdg\n%d %d\n%d\n" % (FIRST_DAY, FIRST_DAY + days - 1, YEAR))
        self.days = days

    def argv(self):
        return self.command(self.days)

    def day_files(self):
        return sorted(f for f in os.listdir(self.directory) if f.endswith(".dat"))

    def clean(self):
        for f in self.day_files():
            os.remove(os.path.join(self.directory, f))

    def run_once(self):
        """One run: wall time, and the child's own CPU and peak RSS from wait4."""
        self.clean()
        done = subprocess.run([MEASURED] + self.argv(), cwd=self.directory, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, check=True, text=True)
        wall, user, system, rss, status = (int(v) for v in done.stdout.split())
        if status != 0:
            sys.exit("%s ended with status %d" % (self.name, status))
        sizes = [os.path.getsize(os.path.join(self.directory, f)) for f in self.day_files()]
        self.clean()
        return (wall / 1e9, user / 1e6, system / 1e6, rss), sizes

    def count_syscalls(self, trace_file):
        self.clean()
        subprocess.run(["strace", "-c", "-f", "-o", trace_file] + self.argv(), cwd=self.directory, check=True,
                       stdin=subprocess.DEVNULL)
        self.clean()
        calls = {}
        with open(trace_file) as report:
            for line in report:
                fields = line.split()
                if len(fields) >= 5 and re.match(r"^[\d.]+$", fields[0]) and fields[-1] != "total":
                    calls[fields[-1]] = int(fields[3])
        self.syscalls = calls


def median(values):
    return statistics.median(values)


def measure(corvane_bin, floor_bin, work, data, days, runs, strace):
    """Runs both programs alternately on their own copies; returns (corvane, floor, lines)."""
    corvane = Program("corvane", lambda d: [corvane_bin], os.path.join(work, "corvane"))
    floor = Program("floor", lambda d: [floor_bin, "nav/gps", "gyro/hdg", str(YEAR), str(FIRST_DAY),
                                        str(FIRST_DAY + d - 1)], os.path.join(work, "floor"))
    for p in (corvane, floor):
        shutil.copytree(data, p.directory)
        p.set_days(days)
    # One untimed run each: the page cache holds both copies afterwards.
    _, expected = floor.run_once()
    _, sizes = corvane.run_once()
    if sizes != expected:
        sys.exit("corvane wrote %s bytes of day files, the floor %s" % (sizes, expected))
    lines = sum(expected) // LINE_BYTES
    for k in range(runs):
        # Alternate which goes first, so drift over time falls on both.
        for p in ((corvane, floor) if k % 2 == 0 else (floor, corvane)):
            sample, sizes = p.run_once()
            if sizes != expected:
                sys.exit("%s wrote %s bytes of day files, expected %s" % (p.name, sizes, expected))
            p.samples.append(sample)
    if strace:
        for p in (corvane, floor):
            p.count_syscalls(os.path.join(work, p.name + ".strace"))
    for p in (corvane, floor):
        shutil.rmtree(p.directory)
    return corvane, floor, lines


def summary(p):
    return {
        "wall": median(s[0] for s in p.samples),
        "user": median(s[1] for s in p.samples),
        "sys": median(s[2] for s in p.samples),
        "rss": max(s[3] for s in p.samples) / 1024.0,
    }


def paired_ratio(corvane, floor):
    """Median over run pairs of corvane's wall time over the floor's: the two
    runs of a pair follow each other, so drift of the machine cancels."""
    return median(a[0] / b[0] for a, b in zip(corvane.samples, floor.samples))


def report(corvane, floor, lines, runs):
    c, f = summary(corvane), summary(floor)
    print("%d day lines, %d runs each, medians (peak RSS: the largest of the runs)" % (lines, runs))
    print("%-8s %9s %9s %9s %10s %9s %11s" % ("", "wall ms", "user ms", "sys ms", "RSS MiB", "ns/line",
                                               "vs floor"))
    for name, s, ratio in (("corvane", c, paired_ratio(corvane, floor)), ("floor", f, 1.0)):
        print("%-8s %9.1f %9.1f %9.1f %10.2f %9.0f %10.3fx" % (
            name, s["wall"] * 1e3, s["user"] * 1e3, s["sys"] * 1e3, s["rss"], s["wall"] / lines * 1e9, ratio))
    walls = sorted(a[0] / b[0] for a, b in zip(corvane.samples, floor.samples))
    print("vs floor: the median of the run pairs' ratios, which were %s" % " ".join("%.3f" % r for r in walls))
    if corvane.syscalls is not None:
        for p in (corvane, floor):
            total = sum(p.syscalls.values())
            top = sorted(p.syscalls.items(), key=lambda kv: -kv[1])[:6]
            print("%-8s system calls per day line: %.4f (%d in all; %s)" % (
                p.name, total / lines, total, ", ".join("%s %d" % kv for kv in top)))


def single(args, corvane_bin, floor_bin, work):
    data = os.path.join(work, "data")
    subprocess.run([sys.executable, os.path.join(HERE, "make_run.py"), data, "--days", str(args.days),
                    "--records", str(args.records), "--first-day", str(FIRST_DAY)], check=True)
    print("%d days x 24 hours x %d records per hour" % (args.days, args.records))
    corvane, floor, lines = measure(corvane_bin, floor_bin, work, data, args.days, args.runs,
                                    not args.no_strace and shutil.which("strace"))
    report(corvane, floor, lines, args.runs)


def scale(args, corvane_bin, floor_bin, work):
    rows = []
    big = os.path.join(work, "data4000")
    subprocess.run([sys.executable, os.path.join(HERE, "make_run.py"), big, "--days", "16", "--records", "4000",
                    "--first-day", str(FIRST_DAY)], check=True)
    for days in (1, 4, 16):
        c, f, lines = measure(corvane_bin, floor_bin, work, big, days, args.runs, False)
        rows.append(("%2d days x 4000" % days, c, f, lines))
    shutil.rmtree(big)
    small = os.path.join(work, "data250")
    subprocess.run([sys.executable, os.path.join(HERE, "make_run.py"), small, "--days", "4", "--records", "250",
                    "--first-day", str(FIRST_DAY)], check=True)
    c, f, lines = measure(corvane_bin, floor_bin, work, small, 4, args.runs, False)
    rows.append((" 4 days x  250", c, f, lines))
    shutil.rmtree(small)

    print("%d runs each, medians; peak RSS is the largest of the runs" % args.runs)
    print("%-15s %9s %12s %12s %10s %12s %10s" % ("set", "lines", "corvane ms", "corvane ns/l", "floor ns/l",
                                                  "corvane RSS", "floor RSS"))
    for label, c, f, lines in rows:
        cs, fs = summary(c), summary(f)
        print("%-15s %9d %12.1f %12.0f %10.0f %8.2f MiB %6.2f MiB  (%.3fx floor)" % (
            label, lines, cs["wall"] * 1e3, cs["wall"] / lines * 1e9, fs["wall"] / lines * 1e9, cs["rss"],
            fs["rss"], paired_ratio(c, f)))
    rss = [summary(c)["rss"] for _, c, _, _ in rows]
    print("corvane peak RSS: %.2f to %.2f MiB (spread %.1f %% of the smallest)" % (
        min(rss), max(rss), (max(rss) - min(rss)) / min(rss) * 100))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("--days", type=int, default=4)
    parser.add_argument("--records", type=int, default=4000)
    parser.add_argument("--runs", type=int, default=None, help="timed runs of each program (11, or 5 with --scale)")
    parser.add_argument("--scale", action="store_true")
    parser.add_argument("--corvane", help="time this binary instead of building one")
    parser.add_argument("--no-strace", action="store_true", help="skip the system call count")
    parser.add_argument("--work", default=None, help="where the temporary run directories go")
    parser.add_argument("--cpu", type=int, default=None, help="run everything on this processor only")
    args = parser.parse_args()
    if args.cpu is not None:
        os.sched_setaffinity(0, {args.cpu})  # the programs inherit it
    if args.runs is None:
        args.runs = 5 if args.scale else 11

    global MEASURED
    corvane_bin, floor_bin, MEASURED = build(args)
    work = tempfile.mkdtemp(prefix="corvane-bench-", dir=args.work)
    try:
        (scale if args.scale else single)(args, corvane_bin, floor_bin, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
