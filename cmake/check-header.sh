#!/usr/bin/env bash
# Compiler launcher of the header checks: `check-header.sh <compiler> <configured
# compiler> <arguments...>` runs <compiler> in place of the configured one. A
# syntax-only check writes no object file, so the object is created once the
# check passes, for the build tool to see the step done.
set -euo pipefail
compiler="$1"
shift 2
out=""
syntax_only=0
previous=""
for arg in "$@"; do
  [ "$previous" = -o ] && out="$arg"
  [ "$arg" = -fsyntax-only ] && syntax_only=1
  previous="$arg"
done
"$compiler" "$@"
if [ "$syntax_only" = 1 ] && [ -n "$out" ]; then
  : >"$out"
fi
