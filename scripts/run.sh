#!/usr/bin/env bash
# make run: starts the launcher (or, until it exists, the test-program window or the
# layer's demo) in the working directory build/bench, on the simulated bench.
set -eu
BUILD=${1:-build}
cd "$(dirname "$0")/.."
BENCH="$BUILD/bench"
if [ ! -d "$BENCH" ]; then
  echo "make run: $BENCH is missing; build first (make build)" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: no display (set DISPLAY or WAYLAND_DISPLAY, or use make test for the headless runs)" >&2
  exit 1
fi
cd "$BENCH"
for prog in qa-menu qa-ws pc-demo; do
  if [ -x "./$prog" ]; then
    exec "./$prog"
  fi
done
echo "make run: no program to start in $BENCH (qa-menu, qa-ws or pc-demo)" >&2
exit 1
