#!/usr/bin/env bash
# Kills trainradio-cli with SIGKILL at random moments while it reads a radio
# (the simulator) and saves the result, and checks what is left on disk: the
# file must be the old one whole, the new one whole, or absent (when there was
# none before), and no temporary file may stay behind.
#
#   scripts/kill-save-loop.sh [RUNS] [BUILD_DIR]     (default 200 runs, build/)
#
# Half the runs are `terminal read --out`, half `protest read-all --out`; half
# of each start from an old file, half from none. Prints a line per outcome
# and exits 1 when any run left a mixed file or a temporary file.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-200}
build=${2:-build}
cli=$build/src/trainradio-cli
sim=$build/src/trainradio-sim
[ -x "$cli" ] && [ -x "$sim" ] || { echo "build trainradio-cli and trainradio-sim first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/trainradio-kill.XXXXXX")
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

export TRAINRADIO_CONFIG_DIR=$work/cfg
mkdir -p "$TRAINRADIO_CONFIG_DIR" "$work/out"
printf '4quart\n' >"$work/pw"
"$sim" --link "$work/radio" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/radio" ] && break; sleep 0.1; done
[ -e "$work/radio" ] || { echo "the simulated radio did not start" >&2; cat "$work/sim.log" >&2; exit 1; }

commands=("terminal read" "protest read-all")
# KIND OUT. The program replaces the (background) subshell, so that it is what a kill hits.
run_cli() {
  if [ "$1" = 0 ]; then
    exec "$cli" --quiet --port "$work/radio" terminal read --out "$2"
  else
    exec "$cli" --quiet --port "$work/radio" --password-file "$work/pw" protest read-all --out "$2"
  fi
}

# What a whole run writes, how long it takes, and an old file that differs.
declare -a new old ms
for kind in 0 1; do
  t0=$(date +%s%N)
  (run_cli "$kind" "$work/new$kind.ini") >/dev/null 2>&1 || { echo "a clean ${commands[$kind]} failed" >&2; exit 1; }
  ms[$kind]=$(( ($(date +%s%N) - t0) / 1000000 ))
  new[$kind]=$(sha256sum <"$work/new$kind.ini")
  # The old file: the same keys with other values, as an earlier radio gave.
  sed 's/=\(..*\)$/=0\1/' "$work/new$kind.ini" >"$work/old$kind.ini"
  old[$kind]=$(sha256sum <"$work/old$kind.ini")
  echo "${commands[$kind]}: a whole run takes ${ms[$kind]} ms"
done

declare -A count
bad=0
for ((i = 0; i < runs; i++)); do
  kind=$((i % 2))
  out=$work/out/Train.ini
  rm -rf "$work/out" && mkdir "$work/out"
  with_old=$(( (i / 2) % 2 ))
  [ "$with_old" = 1 ] && cp "$work/old$kind.ini" "$out"
  run_cli "$kind" "$out" >/dev/null 2>&1 &
  pid=$!
  # A moment anywhere in the run, a little beyond its usual end included.
  delay=$(( RANDOM % (ms[kind] + ms[kind] / 10 + 1) ))
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true

  if [ ! -e "$out" ]; then
    outcome=$([ "$with_old" = 1 ] && echo "LOST (old file gone)" || echo absent)
  else
    sum=$(sha256sum <"$out")
    if [ "$sum" = "${new[$kind]}" ]; then outcome=new-complete
    elif [ "$with_old" = 1 ] && [ "$sum" = "${old[$kind]}" ]; then outcome=old-complete
    else outcome="MIXED"
    fi
  fi
  left=$(find "$work/out" -mindepth 1 ! -name Train.ini | wc -l)
  [ "$left" -gt 0 ] && outcome="$outcome + TEMPORARY FILE LEFT"
  case "$outcome" in *MIXED*|*LOST*|*TEMPORARY*) bad=$((bad + 1)) ;; esac
  key="${commands[$kind]}: $outcome"
  count[$key]=$(( ${count[$key]:-0} + 1 ))
done

echo "$runs runs:"
for key in "${!count[@]}"; do printf '  %4d  %s\n' "${count[$key]}" "$key"; done | sort -k2
if [ "$bad" -gt 0 ]; then
  echo "$bad runs left a mixed, lost or temporary file" >&2
  exit 1
fi
echo "every file was old-complete, new-complete or absent; no temporary file left"
