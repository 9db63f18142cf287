#!/usr/bin/env bash
# Runs the project under the sanitizers and the fuzzers:
#   1. clang with AddressSanitizer + UndefinedBehaviorSanitizer (and the fuzzers'
#      coverage): the whole test suite;
#   2. clang with ThreadSanitizer: the link, radio-session (several radios at
#      once among them), end-to-end and CLI tests;
#   3. every fuzz target for a fixed number of inputs (TRAINRADIO_FUZZ_RUNS,
#      default 20000; the page targets a quarter of it), starting from its seeds.
# Any finding fails the script. Build trees: build-asan/, build-tsan/ (or under
# TRAINRADIO_SANITIZER_DIR). Installs clang and its runtime when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(clang libclang-rt-dev llvm)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

root=${TRAINRADIO_SANITIZER_DIR:-.}
runs=${TRAINRADIO_FUZZ_RUNS:-20000}
jobs=$(nproc)
start=$SECONDS
step() { echo "== $* ($((SECONDS - start)) s)"; }

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt
export QT_QPA_PLATFORM=offscreen

step "AddressSanitizer + UndefinedBehaviorSanitizer build"
CXX=clang++ cmake -S . -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAINRADIO_SANITIZE=address,undefined -DTRAINRADIO_FUZZ=ON >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
step "whole suite under AddressSanitizer + UndefinedBehaviorSanitizer"
ctest --test-dir "$root/build-asan" -j"$jobs" --output-on-failure

step "ThreadSanitizer build"
CXX=clang++ cmake -S . -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRAINRADIO_SANITIZE=thread -DTRAINRADIO_BUILD_GUI=OFF >/dev/null
cmake --build "$root/build-tsan" -j"$jobs" --target link_tests session_tests e2e_tests cli_tests
step "link, session, end-to-end and CLI tests under ThreadSanitizer"
ctest --test-dir "$root/build-tsan" -j"$jobs" --output-on-failure -L '^(link|session|e2e|cli)$'

findings="$root/build-asan/fuzz-findings"
mkdir -p "$findings"
for target in "$root"/build-asan/tests/fuzz/fuzz_*; do
  name=$(basename "$target")
  name=${name#fuzz_}
  n=$runs
  case "$name" in *_page|monitor_dialog) n=$((runs / 4)) ;; esac
  step "fuzz $name: $n inputs"
  work=$(mktemp -d)
  # New inputs go to the scratch folder; the kept seeds are only read.
  "$target" -runs="$n" -print_final_stats=1 -artifact_prefix="$findings/$name-" \
    "$work" "tests/fuzz/corpus/$name" >"$work.log" 2>&1 || {
    tail -n 60 "$work.log"
    echo "fuzz target $name found a fault; the input is in $findings/" >&2
    exit 1
  }
  grep -E '(INFO: Seed|stat::number_of_executed_units|stat::average_exec_per_sec)' "$work.log" | tr '\n' ' '
  echo
  rm -rf "$work" "$work.log"
done
step "done"
