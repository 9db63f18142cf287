#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need;
# with --packaging also those that build and check the Debian package.
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  qt6-charts-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxml2-dev poppler-utils
  libsodium-dev
  libsqlite3-dev libpq-dev postgresql
  libudev-dev nlohmann-json3-dev
  fonts-wqy-microhei fontconfig
  librsvg2-bin adwaita-icon-theme
  xvfb xauth xdotool
  chromium
  python3
)

# Building the Debian package and checking it (scripts/check-package.sh).
if [ "${1:-}" = "--packaging" ]; then
  packages+=(debhelper dpkg-dev lintian desktop-file-utils appstream man-db)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
