#!/usr/bin/env python3
"""Counts the instructions a program executes under qemu-user, without TCG
plugins (which Debian's qemu-user 7.2 lacks).

Usage:
  bench/emulated_count.py [--emulator "qemu-aarch64 -L /usr/aarch64-linux-gnu"] [--] PROGRAM [ARG ...]
  bench/emulated_count.py --log FILE      (a log written with the options below)

qemu runs PROGRAM with `-d in_asm,exec,nochain -D FIFO`. `in_asm` writes each
translation block once, as it is made, one line per guest instruction;
`exec` writes a "Trace" line each time a block is entered, and `nochain` sends
every entry through the loop that writes it (no block jumps straight into the
next). The count is the sum, over the entries, of the entered block's
instructions. A block is known by its host code address: the first entry at
its guest address after its translation names it (a later translation at the
same address, after a flush or with other flags, names it anew). The log is
read from a FIFO as qemu writes it, never stored: a run of 100 million
instructions writes over a gigabyte.

Checked on x86-64 with a Release corvane, one day of the usual shape: the
count equals that of qemu's -singlestep mode (one instruction a block) to the
instruction, and callgrind's counts of corvane's own functions to within a few
hundred in 8.4 million; the whole run differs from callgrind's by the start-up
alone (about 97,000 fewer here, the dynamic loader's and the C library's start
under each), so the instructions a further day line agree exactly. x86
instructions longer than the log's byte column take two lines, of which the
second holds bytes only and is not counted. The program's standard input,
output and error are its own; the count goes to standard error as
"instructions: N". The exit status is the program's.
"""
import argparse
import os
import shlex
import subprocess
import sys
import tempfile
import threading

DEFAULT_EMULATOR = "qemu-aarch64 -L /usr/aarch64-linux-gnu"
LOG_OPTIONS = ["-d", "in_asm,exec,nochain"]


HEX_DIGITS = frozenset(b"0123456789abcdefABCDEF")


def continued(line):
    """Whether an in_asm line only continues the bytes of a long instruction
    (x86: "0xADDRESS:  00 00", no mnemonic)."""
    words = line.split(b":", 1)[1].split()
    return all(len(w) == 2 and w[0] in HEX_DIGITS and w[1] in HEX_DIGITS for w in words)


class Tally:
    """Sums the instructions of the entered blocks from the log's lines."""

    def __init__(self):
        self.translated = {}  # guest address -> instructions, translated but not yet entered
        self.blocks = {}  # host code address -> instructions
        self.symbols = {}  # host code address -> the symbol of its first instruction
        self.by_symbol = {}  # symbol -> instructions, of blocks named anew since
        self.entries = {}  # host code address -> entries since it was last named
        self.total = 0
        self.unknown = 0  # entries of blocks whose translation the log did not show
        self._block = None  # the instructions of the block being listed
        self._first = None
        self._symbol = b""

    def _close_block(self):
        if self._block is not None and self._first is not None:
            self.translated[self._first] = (self._block, self._symbol)
        self._block = None
        self._first = None

    def feed(self, stream):
        translated = self.translated
        blocks = self.blocks
        entries = self.entries
        for line in stream:
            if line.startswith(b"Trace "):
                if self._block is not None:
                    self._close_block()
                # Trace N: HOST [CS_BASE/PC/FLAGS/CFLAGS] SYMBOL
                parts = line.split(b" ", 4)
                host = parts[2]
                if translated:
                    pc = int(parts[3][1:].split(b"/", 2)[1], 16)
                    made = translated.pop(pc, None)
                    if made is not None:
                        self._name(host, made)
                count = entries.get(host)
                if count is None:
                    if host not in blocks:
                        self.unknown += 1
                        continue
                    count = 0
                entries[host] = count + 1
            elif line.startswith(b"0x"):
                if self._block is not None and not continued(line):
                    self._block += 1
                    if self._first is None:
                        self._first = int(line.split(b":", 1)[0], 16)
            elif line.startswith(b"IN:"):
                self._close_block()
                self._block = 0
                self._symbol = line[3:].strip()
            elif self._block is not None and line.strip() == b"":
                self._close_block()

    def _name(self, host, made):
        old = self.blocks.get(host)
        if old is not None:
            spent = old * self.entries.pop(host, 0)
            self.total += spent
            symbol = self.symbols[host]
            self.by_symbol[symbol] = self.by_symbol.get(symbol, 0) + spent
        self.blocks[host], self.symbols[host] = made

    def instructions(self):
        self._close_block()
        return self.total + sum(self.blocks[h] * n for h, n in self.entries.items())

    def symbol_counts(self):
        """(instructions, symbol) of every symbol, the largest first."""
        counts = dict(self.by_symbol)
        for host, n in self.entries.items():
            symbol = self.symbols[host]
            counts[symbol] = counts.get(symbol, 0) + self.blocks[host] * n
        return sorted(((n, s.decode(errors="replace") or "?") for s, n in counts.items()), reverse=True)


def count_log(stream):
    tally = Tally()
    tally.feed(stream)
    return tally


def run_counted(emulator, command, cwd=None, stdin=None, stdout=None, stderr=None):
    """Runs command under emulator with the log read as it is written.
    Returns (subprocess.CompletedProcess, Tally)."""
    with tempfile.TemporaryDirectory(prefix="emulated-count-") as work:
        fifo = os.path.join(work, "log")
        os.mkfifo(fifo)
        tally = Tally()
        failure = []

        def read():
            try:
                with open(fifo, "rb", buffering=1 << 20) as log:
                    tally.feed(log)
            except Exception as error:  # reported with the count
                failure.append(error)

        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        full = shlex.split(emulator) + LOG_OPTIONS + ["-D", fifo] + list(command)
        try:
            done = subprocess.run(full, cwd=cwd, stdin=stdin, stdout=stdout, stderr=stderr)
        finally:
            # If qemu never opened the log, let the reader go.
            if reader.is_alive():
                try:
                    fd = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
                    os.close(fd)
                except OSError:
                    pass
            reader.join()
        if failure:
            raise failure[0]
        return done, tally


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--emulator", default=DEFAULT_EMULATOR, help="the qemu-user command and its options")
    parser.add_argument("--log", help="count a log already written instead of running a program")
    parser.add_argument("--symbols", type=int, default=0, metavar="N",
                        help="also print the N symbols with the most instructions")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.log:
        with open(args.log, "rb") as log:
            tally = count_log(log)
        status = 0
    else:
        command = args.command[1:] if args.command[:1] == ["--"] else args.command
        if not command:
            parser.error("a program to run, or --log")
        done, tally = run_counted(args.emulator, command)
        status = done.returncode
    if tally.unknown:
        print("blocks entered without their translation in the log: %d" % tally.unknown, file=sys.stderr)
    total = tally.instructions()
    for n, symbol in tally.symbol_counts()[:args.symbols]:
        print("%14d %5.1f%%  %s" % (n, 100.0 * n / total if total else 0.0, symbol), file=sys.stderr)
    print("instructions: %d" % total, file=sys.stderr)
    sys.exit(status if status >= 0 else 128 - status)


if __name__ == "__main__":
    main()
