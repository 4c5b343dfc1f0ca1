#!/usr/bin/env bash
# Installs dependencies, configures and builds everything (library, tests,
# benchmarks, demo) into build/ (or $MIVORA_BUILD_DIR). $MIVORA_CMAKE_ARGS are
# added when the folder is first configured.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIVORA_BUILD_DIR:-$root/build}"
bash "$root/scripts/deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${MIVORA_CMAKE_ARGS:-} >/dev/null
fi
jobs="${MIVORA_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs"
