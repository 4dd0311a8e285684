#!/usr/bin/env bash
# make bench: the performance figures (not part of make test): the real-time timer
# driver's lateness and the scripted driver's speed, and the relay model's cost per tick.
set -eu
BUILD=${1:-build}
cd "$(dirname "$0")/.."
ran=0
for b in pc-bench-timer relay_bench; do
  exe="$BUILD/bin/$b"
  if [ -x "$exe" ]; then
    echo "== $b"
    # The timer benchmark runs where the programs run (fonts and files beside it).
    exe_abs="$(cd "$(dirname "$exe")" && pwd)/$b"
    (cd "$BUILD/bench" && "$exe_abs")
    ran=1
  else
    echo "== $b: not built, skipped"
  fi
done
[ "$ran" -eq 1 ] || { echo "make bench: no benchmark was built" >&2; exit 1; }
