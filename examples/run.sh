#!/usr/bin/env bash
# Runs corvane on a copy of the example cruise and compares each day file with
# the one in expected/ byte for byte. Ends with corvane's status when that is
# not 0, else 1 when any day file differs, else 0. The copy is removed when all
# match and kept (its place printed) otherwise.
# Usage: examples/run.sh [PATH-TO-CORVANE]   (default: build/corvane)
# With CORVANE_TEST_WRAPPER set (for example "valgrind -q" or an emulator),
# corvane runs under that command.
set -u
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/corvane}") || exit 2
if [ ! -x "$binary" ]; then
  echo "no corvane at $binary (build it first, or give its path)" >&2
  exit 2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-example-XXXXXX") || exit 2
cp -R "$here/cruise/." "$work/" || exit 2
cd "$work" || exit 2
echo "== corvane in $work"
# The wrapper's words are split.
# shellcheck disable=SC2086
${CORVANE_TEST_WRAPPER:-} "$binary"
status=$?
echo "== exit status $status"

differences=0
for expected in "$here"/expected/ship*.dat; do
  day=$(basename "$expected")
  if [ ! -e "$day" ]; then
    echo "== $day: MISSING"
    differences=$((differences + 1))
    continue
  fi
  lines=$(wc -l < "$day")
  if cmp -s "$day" "$expected"; then
    echo "== $day: $lines lines, matches expected/$day"
  else
    echo "== $day: $lines lines, DIFFERS from expected/$day: $(cmp "$day" "$expected" 2>&1 | sed 's/^.*differ: //')"
    differences=$((differences + 1))
  fi
  head -n 3 "$day"
done
for day in ship*.dat; do
  [ -e "$day" ] || continue
  [ -e "$here/expected/$day" ] && continue
  echo "== $day: NOT EXPECTED ($(wc -l < "$day") lines)"
  differences=$((differences + 1))
done

if [ "$status" -eq 0 ] && [ "$differences" -eq 0 ]; then
  echo "== all day files match; removed $work"
  cd / && rm -rf "$work"
  exit 0
fi
echo "== $differences day file(s) differ; the run is kept in $work"
[ "$status" -ne 0 ] && exit "$status"
exit 1
