#!/usr/bin/env bash
# Idle CPU of the window program: LAUNCHES launches (default 10) under a
# virtual display, each with COM1 opened on the simulated radio through the
# port dialog and the line then quiet for QUIET seconds (default 20). Prints
# per launch the clock ticks the program and the X server used while quiet,
# and the program's ticks per second; exits 1 when any launch used more than
# one tick per second, or when the port did not open.
#
#   bench/idle_launches.sh [LAUNCHES] [QUIET]     (needs Xvfb and xdotool)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TRAINRADIO_BUILD_DIR:-build}
launches=${1:-10}
quiet=${2:-20}
hz=$(getconf CLK_TCK)

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

printf '%-7s %14s %11s %12s\n' launch program-ticks xvfb-ticks ticks/s
failed=0
for i in $(seq "$launches"); do
  dir=$(mktemp -d "${TMPDIR:-/tmp}/trainradio-idle.XXXXXX")
  display=":$((70 + i))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  "$build/src/trainradio-sim" --link "$dir/radio" --state "$dir/state.ini" >/dev/null 2>&1 &
  sim=$!
  pids=("$xvfb" "$sim")
  for _ in $(seq 50); do [ -e "$dir/radio" ] && [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  DISPLAY=$display TRAINRADIO_CONFIG_DIR=$dir "$build/src/trainradio" --map "1=$dir/radio" >/dev/null 2>&1 &
  program=$!
  pids+=("$program")
  sleep 3
  # The port dialog comes first; Enter opens the port it shows.
  DISPLAY=$display xdotool key Return
  sleep 2
  if ! ls -l "/proc/$program/fd" 2>/dev/null | grep -q "$(readlink "$dir/radio")"; then
    echo "launch $i: the port did not open" >&2
    failed=1
  fi
  p0=$(ticks "$program"); x0=$(ticks "$xvfb")
  sleep "$quiet"
  p1=$(ticks "$program"); x1=$(ticks "$xvfb")
  per=$(awk -v t=$((p1 - p0)) -v s="$quiet" 'BEGIN { printf "%.2f", t / s }')
  printf '%-7s %14d %11d %12s\n' "$i" $((p1 - p0)) $((x1 - x0)) "$per"
  if awk -v t=$((p1 - p0)) -v s="$quiet" 'BEGIN { exit !(t > s) }'; then failed=1; fi
  kill "$program" "$sim" "$xvfb" 2>/dev/null || true
  wait "$program" "$sim" "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
done
echo "clock ticks per second: $hz; limit: 1 tick per second of quiet"
exit "$failed"
