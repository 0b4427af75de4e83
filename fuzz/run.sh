#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60),
# starting from the seeds in fuzz/corpus. New inputs go to a scratch corpus,
# findings to fuzz-findings/ in the current directory.
# Usage: fuzz/run.sh [SECONDS] [BUILD-DIR]
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-$here/../build-fuzz}
CC=clang CXX=clang++ cmake -S "$here/.." -B "$build" -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvane-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p fuzz-findings
failed=0
for target in settings line_reader numeric_fields fixed_output hour replay_hour audit netcdf_metadata; do
  if [ ! -x "$build/${target}_fuzz" ]; then
    # Only where the build found what it needs (the netCDF library).
    echo "fuzz $target: not built here"
    continue
  fi
  mkdir -p "$scratch/$target"
  log="$scratch/$target.log"
  # Diagnostics of expected conditions go to the closed stderr; findings and
  # sanitizer reports still show.
  if "$build/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=20000 \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="fuzz-findings/$target-" \
      "$scratch/$target" "$here/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: ${seconds}s, $runs executions, no finding"
  else
    failed=1
    echo "fuzz $target: FINDING"
    grep -E 'FINDING|ERROR|SUMMARY|Test unit written' "$log" || tail -n 40 "$log"
  fi
done
exit $failed
