#!/usr/bin/env python3
"""Counts corvane's instructions a day line on every line shape of
bench/make_shapes.py, and compares its day files with another build's.

Usage:
  bench/shapes.py CORVANE [--reference CORVANE] [--shape NAME ...] [--records 4000]
  bench/shapes.py CORVANE --reference CORVANE --no-count [--wrapper "qemu-aarch64 -L /usr/aarch64-linux-gnu"]
  bench/shapes.py CORVANE --reference CORVANE --count-under "qemu-aarch64 -L /usr/aarch64-linux-gnu"

For each shape: writes a run of one day (24 hours of --records records in both
streams), runs CORVANE on it under valgrind --tool=callgrind and prints the
instructions of the whole run (start-up included) over its day lines, and the
ratio to the usual shape. With --reference, REFERENCE runs on the same data
(without callgrind) and every day file is compared byte for byte. A run that
ends with a status other than 0, writes to standard error or writes fewer
day lines than the data holds pairs fails the shape.

--no-count leaves callgrind out (correctness only); --wrapper runs CORVANE
under a command, for example an emulator. --count-under EMULATOR counts
under a qemu-user command instead of callgrind (bench/emulated_count.py), for
a build of another machine; on x86-64 the two agree on the instructions a
further day line to the instruction and differ only in the start-up (the
dynamic loader's work under each). --keep DIR keeps the data and the
callgrind output files there. Exits 1 when any shape failed or differed.
"""
import argparse
import filecmp
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import emulated_count  # noqa: E402
import make_shapes  # noqa: E402

LINE_BYTES = 44  # a day line and CR LF


def day_files(directory):
    return sorted(f for f in os.listdir(directory) if f.startswith("ship") and f.endswith(".dat"))


def run(command, directory, label):
    """Runs command in the run directory; returns (problem or None, stderr text)."""
    for name in day_files(directory):
        os.remove(os.path.join(directory, name))
    done = subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        return "%s ended with status %d: %s" % (label, done.returncode, done.stderr.strip()[-300:]), done.stderr
    return None, done.stderr


def move_day_files(directory, target):
    os.makedirs(target, exist_ok=True)
    for name in day_files(directory):
        shutil.move(os.path.join(directory, name), os.path.join(target, name))
    return day_files(target)


def measure_shape(args, shape, work):
    """One shape: (day lines, instructions or None, list of problems)."""
    data = os.path.join(work, shape)
    if not os.path.exists(os.path.join(data, "ship.inp")):
        make_shapes.make(data, make_shapes.SHAPES[shape], days=1, records=args.records)
    problems = []
    command = shlex.split(args.wrapper) + [args.corvane]
    instructions = None
    if args.count_under:
        for name in day_files(data):
            os.remove(os.path.join(data, name))
        done, tally = emulated_count.run_counted(args.count_under, [args.corvane], cwd=data,
                                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                                 stderr=subprocess.PIPE)
        err = done.stderr.decode(errors="replace")
        if done.returncode != 0:
            problems.append("corvane ended with status %d: %s" % (done.returncode, err.strip()[-300:]))
        elif err:
            problems.append("corvane wrote to standard error: " + err.splitlines()[0])
        if tally.unknown:
            problems.append("%d blocks entered without their translation in the log" % tally.unknown)
        instructions = tally.instructions()
        problem = None
    elif args.count:
        out_file = os.path.join(work, "callgrind.%s.out" % shape)
        problem, err = run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + command, data,
                           "corvane")
        collected = re.search(r"Collected\s*:\s*(\d+)", err)
        if problem is None and collected is None:
            problem = "no callgrind total in: " + err.strip()[-300:]
        # callgrind speaks on standard error; corvane's own lines would be the rest.
        own = [line for line in err.splitlines() if not re.match(r"==\d+==", line)]
        if problem is None and own:
            problem = "corvane wrote to standard error: " + own[0]
        if collected:
            instructions = int(collected.group(1))
    else:
        problem, err = run(command, data, "corvane")
        if problem is None and err:
            problem = "corvane wrote to standard error: " + err.splitlines()[0]
    if problem:
        problems.append(problem)
    produced = os.path.join(work, shape + ".corvane")
    shutil.rmtree(produced, ignore_errors=True)
    names = move_day_files(data, produced)
    lines = sum(os.path.getsize(os.path.join(produced, n)) for n in names) // LINE_BYTES
    if lines != 24 * args.records:
        problems.append("%d day lines, expected %d" % (lines, 24 * args.records))
    if args.reference:
        problem, err = run(shlex.split(args.reference_wrapper) + [args.reference], data, "reference")
        if problem:
            problems.append(problem)
        expected = os.path.join(work, shape + ".reference")
        shutil.rmtree(expected, ignore_errors=True)
        expected_names = move_day_files(data, expected)
        if expected_names != names:
            problems.append("day files %s, the reference wrote %s" % (names, expected_names))
        for name in names:
            if name in expected_names and not filecmp.cmp(os.path.join(produced, name),
                                                          os.path.join(expected, name), shallow=False):
                problems.append("%s differs from the reference's" % name)
        shutil.rmtree(expected)
    shutil.rmtree(produced)
    return lines, instructions, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("corvane")
    parser.add_argument("--reference", help="a corvane whose day files this one's must equal")
    parser.add_argument("--shape", action="append", choices=sorted(make_shapes.SHAPES),
                        help="a shape to run (repeatable; default: all)")
    parser.add_argument("--records", type=int, default=4000)
    parser.add_argument("--no-count", dest="count", action="store_false", help="no callgrind")
    parser.add_argument("--wrapper", default="", help="a command to run CORVANE under")
    parser.add_argument("--count-under", metavar="EMULATOR",
                        help="count under this qemu-user command instead of callgrind")
    parser.add_argument("--reference-wrapper", default="", help="a command to run the reference under")
    parser.add_argument("--keep", help="a directory for the data and callgrind files, kept afterwards")
    args = parser.parse_args()
    args.corvane = os.path.abspath(args.corvane)
    if args.reference:
        args.reference = os.path.abspath(args.reference)
    shapes = args.shape or list(make_shapes.SHAPES)

    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="corvane-shapes-")
    os.makedirs(work, exist_ok=True)
    failed = False
    usual = None
    try:
        print("%-14s %10s %14s %10s %9s  %s" % ("shape", "day lines", "instructions", "a line", "vs usual",
                                                "day files" if args.reference else ""))
        for shape in shapes:
            lines, instructions, problems = measure_shape(args, shape, work)
            per_line = instructions / lines if instructions and lines else None
            if shape == "usual":
                usual = per_line
            ratio = "%.2fx" % (per_line / usual) if per_line and usual else "-"
            verdict = ("identical" if not problems else "") if args.reference else ""
            print("%-14s %10d %14s %10s %9s  %s" % (
                shape, lines, instructions if instructions is not None else "-",
                "%.1f" % per_line if per_line else "-", ratio, verdict), flush=True)
            for problem in problems:
                print("    FAILED: " + problem, flush=True)
            failed = failed or bool(problems)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
