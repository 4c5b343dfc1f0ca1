#!/usr/bin/env bash
# Builds and runs every test: ctest inside a private D-Bus session with an
# unlocked keyring, on an X server with real GL.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIVORA_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"

# Fresh per-run folders: an old keyring would have another password and stay locked.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/runtime" "$scratch/config" "$scratch/cache"
chmod 700 "$scratch/runtime"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export QT_QPA_PLATFORM=xcb
mkdir -p "$build/screenshots"

jobs="${MIVORA_TEST_JOBS:-$(( $(nproc) > 4 ? 4 : $(nproc) ))}"
cat > "$scratch/session.sh" <<INNER
set -euo pipefail
echo -n mivora-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render -noreset" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" ${MIVORA_CTEST_ARGS:-}
INNER
status=0
dbus-run-session -- bash "$scratch/session.sh" || status=$?
exit "$status"
