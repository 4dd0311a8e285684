#!/usr/bin/env bash
# make bench: the performance figures (not part of make test), in one run:
#   1. the sample timer in real time with the real qa-ws routine on the simulated test set,
#      beside the kernel's latency test cyclictest (when rt-tests is installed), and the
#      routine's cost per tick;
#   2. the layer's own timer drivers with a stand-in routine, and the relay model's cost;
#   3. scripted speed: the default whole-scheme run of qa-ws (simulated s per wall s);
#   4. idle CPU: qa-ws on its main screen in demo mode, in a window (Xvfb when there is
#      no display, the off-screen driver when there is no Xvfb either).
set -eu
BUILD=${1:-build}
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BENCH="$ROOT/$BUILD/bench"
BIN="$ROOT/$BUILD/bin"
[ -d "$BENCH" ] || { echo "make bench: $BENCH is missing; build first" >&2; exit 1; }

ran=0
for b in ws-bench-timer pc-bench-timer relay_bench; do
  if [ -x "$BIN/$b" ]; then
    echo "== $b"
    # The timer benchmarks run where the programs run (relay.ini, fonts and files beside).
    (cd "$BENCH" && "$BIN/$b")
    ran=1
  else
    echo "== $b: not built, skipped"
  fi
done
[ "$ran" -eq 1 ] || { echo "make bench: no benchmark was built" >&2; exit 1; }

work=$(mktemp -d /tmp/vorna-bench-XXXXXX)
cleanup() {
  [ -n "${prog_pid:-}" ] && kill "$prog_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

now_ns() { date +%s%N; }

# 3. Scripted speed: the default run of the whole-scheme test (the built-in settings: the
# load state, the fault to its time limit, the end tone and question, no save), 9 times
# (the median; the fastest run is the one least disturbed by the rest of the machine).
echo "== scripted speed (qa-ws, the default whole-scheme run)"
cp -r "$BENCH" "$work/run"
rm -f "$work/run/qa-ws.crc" "$work/run/bench.log"
cat > "$work/run/s.txt" <<'EOF'
wait 1s
key F9
wait 4s
key Enter
wait 2s
key Enter
wait 16500ms
key Enter
wait 2s
key n
wait 1s
end 0
EOF
speeds=()
cpu_speeds=()
TIMEFORMAT='%R %U %S'
RUNS=9
for i in $(seq $RUNS); do
  rm -f "$work/run/bench.log" "$work/run/qa-ws.crc"
  times=$( { time (cd "$work/run" && ./qa-ws --mode=scripted --script=s.txt >/dev/null 2>&1); } 2>&1 )
  vms=$(tail -1 "$work/run/bench.log" | cut -d' ' -f1)
  read -r wall user sys <<< "$times"
  speeds+=("$(awk -v v="$vms" -v w="$wall" 'BEGIN { printf "%.0f", v / 1000 / w }')")
  cpu_speeds+=("$(awk -v v="$vms" -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", v / 1000 / (u + s) }')")
  [ "$i" -eq 1 ] && summary=$(grep -E "layer exit|testset frames" "$work/run/bench.log" | cut -d' ' -f2- | tr '\n' ';')
done
mid=$(( (RUNS + 1) / 2 ))
median=$(printf '%s\n' "${speeds[@]}" | sort -n | sed -n ${mid}p)
fastest=$(printf '%s\n' "${speeds[@]}" | sort -n | tail -1)
cpu_median=$(printf '%s\n' "${cpu_speeds[@]}" | sort -n | sed -n ${mid}p)
echo "scripted: ${vms%.*} ms simulated per run; median $median simulated s per wall s of $RUNS runs (fastest $fastest; runs: ${speeds[*]}), $cpu_median per CPU s"
echo "  bench summary: $summary"
# What a run pays before its first line: the process start (the dynamic loader mapping
# the libraries linked at load time) and the layer's start, as qa-ws --version.
starts=()
for i in 1 2 3 4 5; do
  t=$( { time (cd "$work/run" && ./qa-ws --version >/dev/null 2>&1); } 2>&1 )
  starts+=("$(awk -v w="${t%% *}" 'BEGIN { printf "%.1f", w * 1000 }')")
done
libs=$(ldd "$work/run/qa-ws" 2>/dev/null | grep -c '=>' || true)
echo "  start: qa-ws --version $(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p) ms (median of 5), $libs shared libraries linked at load"

# 4. Idle CPU: qa-ws on its main screen for 10 s after 3 s to start.
echo "== idle CPU (qa-ws main screen, demo mode)"
display_note=""
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v Xvfb >/dev/null 2>&1; then
    for n in 91 92 93 94 95 96 97 98 99; do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      break
    done
    sleep 1
    display_note="Xvfb $DISPLAY"
  else
    export SDL_VIDEODRIVER=dummy
    display_note="no display, SDL's off-screen driver"
  fi
else
  display_note="display ${DISPLAY:-$WAYLAND_DISPLAY}"
fi
rm -f "$work/run/bench.log" "$work/run/qa-ws.crc"
(cd "$work/run" && exec ./qa-ws >/dev/null 2>&1) &
prog_pid=$!
sleep 3
# CPU time so far of the program's own threads, and of the render threads the display's
# GL driver starts inside the process (llvmpipe-N: software GL, as under Xvfb).
tree() {   # the program and its descendants (the layer's supervisor runs it as a child)
  local p=$1 c
  echo "$p"
  for c in $(pgrep -P "$p" 2>/dev/null); do tree "$c"; done
}
cpu_ns() {
  local own=0 render=0 t v
  for t in $(for p in $(tree "$prog_pid"); do echo /proc/"$p"/task/*; done); do
    read -r v _ < "$t/schedstat" 2>/dev/null || continue
    case "$(cat "$t/comm" 2>/dev/null)" in
      llvmpipe-*) render=$((render + v)) ;;
      *) own=$((own + v)) ;;
    esac
  done
  echo "$own $render"
}
if kill -0 "$prog_pid" 2>/dev/null; then
  read -r o0 r0 < <(cpu_ns); t0=$(now_ns)
  sleep 10
  read -r o1 r1 < <(cpu_ns); t1=$(now_ns)
  awk -v o="$((o1 - o0))" -v r="$((r1 - r0))" -v w="$((t1 - t0))" -v d="$display_note" \
    'BEGIN { printf "idle: %.2f %% of a core over %.1f s on the main screen (%s): the program %.2f %%, the GL driver'"'"'s render threads %.2f %%\n", 100 * (o + r) / w, w / 1e9, d, 100 * o / w, 100 * r / w }'
  kill -TERM "$prog_pid" 2>/dev/null || true
  wait "$prog_pid" 2>/dev/null || true
else
  echo "idle: qa-ws did not start ($display_note)"
fi
prog_pid=""
