#!/usr/bin/env bash
# Builds the Debian package trainradio_<version>_<arch>.deb from this checkout
# (debhelper, debian/). The result goes to build-deb/, or to the folder given
# as the first argument. Build dependencies must be installed: see
# scripts/install-deps.sh --packaging.
#
# dpkg-buildpackage writes its results beside the source tree and its scratch
# files inside it, so the package is built from a copy of the checkout's files
# (tracked and new, not ignored ones); the checkout itself stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$(realpath -m "${1:-build-deb}")

version=$(sed -n 's/^project(trainradio VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog_version=$(dpkg-parsechangelog -l debian/changelog -S Version)
if [ -z "$version" ] || [ "$version" != "$changelog_version" ]; then
  echo "build-deb: CMakeLists.txt says version '$version' but debian/changelog says '$changelog_version';" >&2
  echo "add a debian/changelog entry (and a metainfo release) for the new version" >&2
  exit 2
fi
arch=$(dpkg-architecture -q DEB_HOST_ARCH)

stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage/trainradio-$version"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    tar -C "$root" --null -T - --ignore-failed-read -cf - |
    tar -C "$stage/trainradio-$version" -xf -
else
  # An unpacked source archive: everything but build folders.
  tar -C "$root" --exclude='./build*' -cf - . | tar -C "$stage/trainradio-$version" -xf -
fi

started=$(date +%s)
(
  cd "$stage/trainradio-$version"
  DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage --build=binary --no-sign >"$stage/build.log" 2>&1
) || {
  tail -n 60 "$stage/build.log" >&2
  echo "build-deb: dpkg-buildpackage failed; the whole log is $stage/build.log" >&2
  exit 1
}

deb="trainradio_${version}_${arch}.deb"
mv "$stage/$deb" "$out/$deb"
echo "built $out/$deb ($(du -k "$out/$deb" | cut -f1) KiB) in $(($(date +%s) - started)) s"
