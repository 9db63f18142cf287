#!/usr/bin/env bash
# Builds the Debian package and checks it as a technician's machine meets it:
# lintian, the desktop entry, the software-centre data and the manual pages;
# then installs it with apt-get, runs the installed programs from /usr/bin
# (versions, the simulated radio read by the CLI, the desktop program under
# Xvfb) and removes it again. CI runs this after the test suite.
#
#   scripts/check-package.sh               build, check, install, run, remove
#   scripts/check-package.sh --no-install  build and check the files only
set -euo pipefail
cd "$(dirname "$0")/.."

install=1
if [ "${1:-}" = "--no-install" ]; then install=0; fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

step_started=$(date +%s)
step() {
  local now
  now=$(date +%s)
  echo "== $1 (previous step: $((now - step_started)) s)"
  step_started=$now
}
fail() {
  echo "check-package: $*" >&2
  exit 1
}

step "tools"
./scripts/install-deps.sh --packaging

step "building the package"
./scripts/build-deb.sh build-deb
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
deb=$(realpath "build-deb/trainradio_${version}_$(dpkg-architecture -q DEB_HOST_ARCH).deb")
[ -f "$deb" ] || fail "no package at $deb"
echo "size: $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends | sed 's/^/depends: /'

work=$(mktemp -d "${TMPDIR:-/tmp}/trainradio-check.XXXXXX")
sim_pid=
installed=0
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -q trainradio >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

step "lintian"
# Warnings fail as errors do: each is fixed or overridden with its reason.
lintian_out="$work/lintian.txt"
lintian_status=0
lintian --info --pedantic --show-overrides --fail-on error,warning "$deb" >"$lintian_out" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$lintian_out" || true
count() { grep -c "^$1: " "$lintian_out" || true; }
echo "lintian: $(count E) errors, $(count W) warnings, $(count I) info, $(count P) pedantic, $(count O) overridden"
[ "$lintian_status" -eq 0 ] || fail "lintian found errors or warnings"

step "desktop entry, software-centre data, manual pages"
files="$work/files"
dpkg-deb -x "$deb" "$files"
for entry in "$files"/usr/share/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
  [ -z "$out" ] || fail "desktop-file-validate: $out"
done
for data in "$files"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net --strict "$data" || fail "appstreamcli found problems in $data"
done
pages=("$files"/usr/share/man/man1/*.1.gz)
[ "${#pages[@]}" -eq 3 ] || fail "expected 3 manual pages, found ${#pages[@]}"
for page in "${pages[@]}"; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$out" ] || fail "man --warnings $(basename "$page"): $out"
done
echo "all valid"

if [ "$install" = 0 ]; then
  step "done (not installed)"
  exit 0
fi

step "installing"
apt_install() { DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --reinstall "$deb"; }
# A stale package list cannot find the dependencies; refresh it once.
apt_install >"$work/apt.log" 2>&1 || { "${sudo_cmd[@]}" apt-get update -q >/dev/null && apt_install >"$work/apt.log" 2>&1; } ||
  { cat "$work/apt.log" >&2; fail "apt-get install $deb failed"; }
installed=1

step "running the installed programs"
export TRAINRADIO_CONFIG_DIR="$work/config"  # touches nobody's settings
mkdir -p "$TRAINRADIO_CONFIG_DIR"
for program in trainradio trainradio-cli trainradio-sim; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not run from /usr/bin"
  shown=$("/usr/bin/$program" --version) || fail "$program --version failed"
  [ "$shown" = "$program $version" ] || fail "$program --version says '$shown', the package is $version"
done
echo "versions: $version"

/usr/bin/trainradio-sim --link "$work/radio" --state "$work/radio-state.txt" >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do
  [ -e "$work/radio" ] && break
  sleep 0.1
done
[ -e "$work/radio" ] || { cat "$work/sim.log" >&2; fail "the installed simulator did not start"; }
/usr/bin/trainradio-cli --quiet --port "$work/radio" terminal read --out "$work/x.ini" ||
  fail "the installed trainradio-cli could not read the installed simulator (status $?)"
[ -s "$work/x.ini" ] || fail "terminal read wrote no file"
echo "terminal read: $(wc -l <"$work/x.ini") lines in x.ini"

# The desktop program on a real (virtual) X server, with its platform plugin,
# fonts and translations as installed; it must still be up after 3 s.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  /usr/bin/trainradio --map "1=$1" >"$2" 2>&1 &
  pid=$!
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; echo "ended early with status $?" >>"$2"; exit 1; fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' check "$work/radio" "$work/gui.log" || { cat "$work/gui.log" >&2; fail "the installed trainradio did not stay up"; }
echo "trainradio stayed up for 3 s"

kill "$sim_pid"
wait "$sim_pid" 2>/dev/null || true
sim_pid=

step "removing"
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get remove -y -q trainradio >/dev/null
installed=0
[ ! -e /usr/bin/trainradio ] || fail "/usr/bin/trainradio is still there after removal"
step "done"
