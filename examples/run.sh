#!/usr/bin/env bash
# Runs corvane on a copy of the example cruise and shows what it made.
# Usage: examples/run.sh [PATH-TO-CORVANE]   (default: build/corvane)
set -u
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/corvane}")
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-example-XXXXXX")
cp -R "$here/cruise/." "$work/"
cd "$work" || exit 1
echo "== corvane in $work"
"$binary"
status=$?
echo "== exit status $status"
echo "== day files"
ls -l ship*.dat 2>/dev/null
for day in ship*.dat; do
  [ -e "$day" ] || continue
  echo "== $day: $(wc -l < "$day") lines, first 3:"
  head -n 3 "$day"
done
exit $status
