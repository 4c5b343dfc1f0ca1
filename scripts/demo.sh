#!/usr/bin/env bash
# Runs the demo host app against the local devserver. Without a display it runs
# under Xvfb, saves a screenshot of the first screen and prints its path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIVORA_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" >/dev/null

work="$(mktemp -d)"
node "$root/devserver/server.js" --port 0 --data "$work" >"$work/server.out" 2>"$work/server.err" &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 300); do
  grep -q '"listening"' "$work/server.out" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.err" >&2; exit 1; }
  sleep 0.1
done
line="$(grep '"listening"' "$work/server.out" | head -n 1)"
port="$(sed -E 's/.*"port":([0-9]+).*/\1/' <<<"$line")"
cert="$(sed -E 's/.*"cert":"([^"]+)".*/\1/' <<<"$line")"
echo "devserver on https://127.0.0.1:$port/" >&2
# The library's service host.
export MIVORA_SERVICE_URL="https://127.0.0.1:$port"

args=(--host "127.0.0.1:$port" --ca "$cert")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  mkdir -p "$build/screenshots"
  shot="$build/screenshots/demo.png"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render" \
    "$build/examples/demo/mivora_demo" "${args[@]}" --screenshot "$shot"
else
  "$build/examples/demo/mivora_demo" "${args[@]}"
fi
