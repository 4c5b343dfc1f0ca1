#!/usr/bin/env bash
# Installs everything that building, testing and the demo need. Idempotent and
# quiet when all is there.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git openssl ca-certificates
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-multimedia-dev qt6-5compat-dev qt6-svg-dev
  qt6-qpa-plugins qt6-image-formats-plugins qt6-l10n-tools
  libqt6opengl6-dev libgl-dev libgl1-mesa-dri libegl1 libxkbcommon-dev
  qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtqml-workerscript qml6-module-qtquick-window
  qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs
  qml6-module-qt5compat-graphicaleffects qml6-module-qtmultimedia
  qml6-module-qttest qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel
  qml6-module-qtcore
  # Qt Multimedia's GStreamer backend: camera capture and video playback (the demo; tests use fakes)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # libraries
  qcoro-qt6-dev libboost1.81-dev libboost-json1.81-dev
  libsecret-1-dev zlib1g-dev liblz4-dev liblzma-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev curl
  clang-14 libclang-rt-14-dev
  # the header check (check_headers)
  clang-16
  # headless session: display, D-Bus, keyring
  xvfb xauth x11-utils imagemagick dbus dbus-x11 gnome-keyring libsecret-tools
  # fonts
  fonts-dejavu fonts-noto-color-emoji fonts-material-design-icons-iconfont
)

missing=()
# Node.js 20 with npm ships with the machine; Debian's own is only a fallback.
command -v npm >/dev/null || missing+=(nodejs npm)
# One query for all packages: a package that is not installed prints another
# status, and one dpkg has never heard of prints nothing.
declare -A installed=()
while read -r name status; do
  [ "$status" = installed ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dev="$root/devserver"
if [ -f "$dev/package-lock.json" ]; then
  stamp="$dev/node_modules/.deps-stamp"
  if [ ! -f "$stamp" ] || [ "$dev/package-lock.json" -nt "$stamp" ]; then
    (cd "$dev" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    touch "$stamp"
  fi
fi
