#!/usr/bin/env bash
# Installs dependencies, configures and builds into build/ (or $MIVORA_BUILD_DIR):
# everything (library, QML module, tests, benchmarks, demo), or only the targets
# given as arguments. $MIVORA_CMAKE_ARGS are added when the folder is first
# configured. The compiler's whole output goes to <build>/logs/; the terminal
# gets progress lines, a summary and, when the build fails, its errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIVORA_BUILD_DIR:-$root/build}"
bash "$root/scripts/deps.sh"
# shellcheck source=jobs.sh
source "$root/scripts/jobs.sh"
mkdir -p "$build/logs"
name="$(basename "$build")"

# Prints ninja's "[done/total]" lines at most every 5 % or 20 s, other lines
# never; the whole output is in the log.
progress() {
  local line last=-1 shown=$SECONDS done total pct
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$1"
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    pct=$((done * 100 / total))
    if ((pct / 5 != last / 5 || SECONDS - shown >= 20 || done == total)); then
      echo "$name: built $done of $total steps ($pct %, $((SECONDS - start)) s)" >&2
      last=$pct shown=$SECONDS
    fi
  done
}

start=$SECONDS
if [ ! -f "$build/build.ninja" ]; then
  echo "$name: configuring (CMake, about half a minute)" >&2
  # shellcheck disable=SC2086 # MIVORA_CMAKE_ARGS is a list of words
  if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      ${MIVORA_CMAKE_ARGS:-} >"$build/logs/configure.log" 2>&1; then
    cat "$build/logs/configure.log" >&2
    exit 1
  fi
  echo "$name: configured in $((SECONDS - start)) s" >&2
fi

jobs="${MIVORA_JOBS:-$(mivora_jobs)}"
log="$build/logs/build.log"
: >"$log"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
set +e
cmake --build "$build" -j "$jobs" "${targets[@]}" 2>&1 | progress "$log"
status=${PIPESTATUS[0]}
set -e
warnings=$(grep -c 'warning:' "$log" || true)
if [ "$status" != 0 ]; then
  echo "$name: the build failed after $((SECONDS - start)) s; its errors (whole log: $log):" >&2
  grep -E -A12 '(error|FAILED)' "$log" | head -n 150 >&2 || tail -n 60 "$log" >&2
  exit 1
fi
echo "$name: built in $((SECONDS - start)) s, $warnings warning lines (log: $log)" >&2
