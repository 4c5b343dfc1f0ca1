#!/usr/bin/env bash
# Checks own-display.sh's one rerun with a stand-in program: a run whose only
# fault is LeakSanitizer's tracer crashing after every test passed runs again in
# fresh app folders and that run's result stands; any other failed run stands.
# Usage: check.sh OWN_DISPLAY_SCRIPT
set -u
script="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if ! command -v Xvfb >/dev/null; then
  echo "own-display.sh reruns only with Xvfb, which is not installed"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS RUNS FOLDERS OUTCOME... : own-display.sh exits with STATUS after
# RUNS runs, whose folder notes read FOLDERS.
expect() {
  local status=$1 runs=$2 folders=$3
  shift 3
  local case="$work/case$((++cases))"
  mkdir -p "$case/state" "$case/home"
  local got=0
  XDG_DATA_HOME="$case/home/data" XDG_CONFIG_HOME="$case/home/config" XDG_CACHE_HOME="$case/home/cache" \
    bash "$script" --folders standin bash "$here/standin.sh" "$case/state" "$@" >"$case/output" 2>&1 || got=$?
  local ran seen
  ran=$(wc -l <"$case/state/runs")
  seen=$(paste -sd, "$case/state/folders")
  if [ "$got" != "$status" ] || [ "$ran" != "$runs" ] || [ "$seen" != "$folders" ]; then
    echo "FAILED: $*: exit $got after $ran runs ($seen), expected exit $status after $runs ($folders)"
    sed 's/^/  | /' "$case/output"
    failures=$((failures + 1))
  else
    echo "ok: $*: exit $got after $ran runs"
  fi
}
cases=0

# A failed test, or any report beside the tracer's crash: the first result stands.
expect 1 1 fresh qtest-failed-tracer passed
expect 1 1 fresh gtest-failed-tracer passed
expect 1 1 fresh qml-warning-tracer passed
expect 1 1 fresh error-tracer passed
expect 1 1 fresh unfinished-tracer passed
expect 1 1 fresh leak passed
# Every test passed and only the tracer crashed: the second run's result, in fresh folders.
expect 0 2 fresh,fresh qtest-passed-tracer passed
expect 0 2 fresh,fresh gtest-passed-tracer passed
expect 1 2 fresh,fresh qtest-passed-tracer failed
# Once only.
expect 1 2 fresh,fresh qtest-passed-tracer qtest-passed-tracer

[ "$failures" = 0 ] && echo "own-display.sh rerun ok"
exit $((failures > 0))
