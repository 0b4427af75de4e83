#!/usr/bin/env bash
# Runs a Windows program under wine, quietly, in a wine prefix of its own.
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]
# The prefix is $CORVANE_WINEPREFIX, else "wine-prefix" beside the build's
# CMakeCache.txt found upward from the program, else under $TMPDIR. It is
# made on first use; a wineserver kept for five minutes after the last
# program (-p300) makes each run quick.
set -euo pipefail

program=$1
shift

prefix=${CORVANE_WINEPREFIX:-}
if [ -z "$prefix" ]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  if [ -f "$dir/CMakeCache.txt" ]; then
    prefix=$dir/wine-prefix
  else
    prefix=${TMPDIR:-/tmp}/corvane-wine-prefix-$(id -u)
  fi
fi

loader=
for candidate in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 "$(command -v wine64 || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then loader=$candidate; break; fi
done
server=
for candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver "$(command -v wineserver || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then server=$candidate; break; fi
done
if [ -z "$loader" ] || [ -z "$server" ]; then
  echo "wine-run.sh: wine64 is not installed (apt-get install wine64)" >&2
  exit 127
fi

export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$prefix"
# The server is started before the prefix is made: without it a program
# whose output is collected can hang.
"$server" -p300 </dev/null >/dev/null 2>&1 || true
if [ ! -f "$prefix/.made" ]; then
  # One maker at a time (ctest runs tests side by side).
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.made" ]; then
    "$loader" wineboot --init </dev/null >/dev/null 2>&1 || true
    touch "$prefix/.made"
  fi
  flock -u 9
  exec 9>&-
fi
# Every process wine starts inherits the Unix standard error, and a console
# brings up a desktop process that stays for some seconds after the program:
# the program's standard error goes through a file, so that no one waiting
# for the end of the output waits for those.
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run-stderr.XXXXXX")
status=0
"$loader" "$program" "$@" 2>"$errors" || status=$?
cat "$errors" >&2
rm -f "$errors"
exit "$status"
