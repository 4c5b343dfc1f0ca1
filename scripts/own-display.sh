#!/usr/bin/env bash
# Runs a test program that shows windows on an X server of its own, so that
# such programs can run side by side: on one shared display a window shown by
# one takes the keyboard focus from another's.
# Usage: own-display.sh [--folders NAME] PROGRAM [ARGS...]
# --folders NAME: app folders of its own too (XDG data, config and cache below
# the given ones), for programs run several times at once.
# Without Xvfb the program runs on the display it was given.
set -euo pipefail

if [ "${1:-}" = --folders ]; then
  name="$2"
  shift 2
  for pair in XDG_DATA_HOME:.local/share XDG_CONFIG_HOME:.config XDG_CACHE_HOME:.cache; do
    variable="${pair%%:*}"
    base="${!variable:-$HOME/${pair#*:}}"
    export "$variable=$base/mivora-tests/$name"
    mkdir -p "${!variable}"
  done
fi

if ! command -v Xvfb >/dev/null; then
  exec "$@"
fi

work="$(mktemp -d)"
server=""
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  server=""
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# The server picks a free display number and writes it to fd 3 once it
# accepts connections; -terminate ends it with its last client should this
# script be killed outright.
start_server() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 +extension GLX +render -nolisten tcp -terminate \
    3>"$work/display" 2>"$work/server.log" &
  server=$!
  for _ in $(seq 300); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if ! [ -s "$work/display" ]; then
    echo "own-display.sh: Xvfb did not start" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
}

# One run on a server of its own; its output is also kept in $work/output.
run() {
  start_server
  set +e
  "$@" 2>&1 | tee "$work/output"
  local status=${PIPESTATUS[0]}
  set -e
  stop_server
  return "$status"
}

# Whether a run's only fault was LeakSanitizer's tracer crashing on a thread
# that exits as it stops them all ("Tracer caught signal"): its own results say
# every test passed (QtTest's totals with none failed and no FAIL line;
# GoogleTest's PASSED line and no FAILED one) and nothing else reported an error.
only_the_tracer_failed() {
  local output="$1"
  grep -q 'Tracer caught signal' "$output" || return 1
  grep -Eq '^==[0-9]+==ERROR:|runtime error:|WARNING: ThreadSanitizer|^SUMMARY: ' "$output" && return 1
  grep -Eq '^FAIL[!:]|^Totals: .*, [1-9][0-9]* failed|^\[  FAILED  \]' "$output" && return 1
  grep -Eq '^Totals: [0-9]+ passed, 0 failed|^\[  PASSED  \]' "$output"
}

status=0
run "$@" || status=$?
# That crash says nothing about the program: a run whose tests all passed runs
# once more, in fresh app folders, and that run's result stands. Any other
# failure, a failed test beside the crash included, stands as it is.
if [ "$status" != 0 ] && only_the_tracer_failed "$work/output"; then
  echo "own-display.sh: LeakSanitizer's tracer failed after every test passed; running the program again" >&2
  for pair in XDG_DATA_HOME:data XDG_CONFIG_HOME:config XDG_CACHE_HOME:cache; do
    mkdir -p "$work/rerun/${pair#*:}"
    export "${pair%%:*}=$work/rerun/${pair#*:}"
  done
  status=0
  run "$@" || status=$?
fi
exit "$status"
