#!/usr/bin/env bash
# Runs the demo host app against the local devserver, in a D-Bus session and
# XDG folders of its own (removed afterwards). Without a display it runs under
# Xvfb, saves a screenshot of the entry screen (demo-entry.png) and prints its
# path; with --open-first-session it opens the first session first and saves
# demo-chat.png.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIVORA_BUILD_DIR:-$root/build}"

scratch="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Only what the demo needs: the library with its QML module, and the demo.
echo "demo: building into $build (a first build takes a few minutes)" >&2
bash "$root/scripts/build.sh" mivora_demo

mkdir -p "$scratch/data" "$scratch/runtime" "$scratch/config" "$scratch/cache" "$scratch/server"
chmod 700 "$scratch/runtime"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"

node "$root/devserver/server.js" --port 0 --data "$scratch/server" \
  >"$scratch/server.out" 2>"$scratch/server.err" &
server=$!
for _ in $(seq 1 300); do
  grep -q '"listening"' "$scratch/server.out" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$scratch/server.err" >&2; exit 1; }
  sleep 0.1
done
line="$(grep '"listening"' "$scratch/server.out" | head -n 1)"
[ -n "$line" ] || { echo "demo: the devserver did not start" >&2; cat "$scratch/server.err" >&2; exit 1; }
port="$(sed -E 's/.*"port":([0-9]+).*/\1/' <<<"$line")"
cert="$(sed -E 's/.*"cert":"([^"]+)".*/\1/' <<<"$line")"
echo "demo: devserver on https://127.0.0.1:$port/" >&2
# The library's service host.
export MIVORA_SERVICE_URL="https://127.0.0.1:$port"

demo=("$build/examples/demo/mivora_demo" --ca "$cert")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p "$build/screenshots"
  if [ "${1:-}" = "--open-first-session" ]; then
    demo+=(--open-first-session --screenshot "$build/screenshots/demo-chat.png")
  else
    demo+=(--screenshot "$build/screenshots/demo-entry.png")
  fi
  run=(xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render")
  export QT_QPA_PLATFORM=xcb
else
  run=()
fi
printf '%q ' "${run[@]}" "${demo[@]}" > "$scratch/demo.cmd"
cat > "$scratch/session.sh" <<INNER
set -euo pipefail
echo -n mivora-demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null
$(cat "$scratch/demo.cmd")
INNER
# Lines of the demo's surroundings, not of the demo, are left out: the private
# session bus may not raise its open-file limit in this environment, and no
# sound server runs in it. Every other line shows.
noise='Failed to set fd limit to [0-9]+: Operation not permitted|PulseAudioService: pa_context_connect\(\) failed'
status=0
{ dbus-run-session -- bash "$scratch/session.sh" 2>&1 1>&3 3>&- | { grep -Ev --line-buffered "$noise" || true; } >&2; } 3>&1 \
  || status=$?
exit "$status"
