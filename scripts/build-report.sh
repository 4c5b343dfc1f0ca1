#!/usr/bin/env bash
# What a build cost, read from a build folder's .ninja_log: compile CPU-seconds
# (objects and precompiled headers), link and other steps, the longest steps and
# the heaviest translation units. Each step counts once (its newest run), so
# the figures describe a clean build when the folder was built from scratch.
# Usage: scripts/build-report.sh [build-folder] (default build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
log="$build/.ninja_log"
[ -f "$log" ] || { echo "no .ninja_log in $build" >&2; exit 2; }
awk -v top=20 '
  /^#/ { next }
  {
    # A step with several outputs is logged once per output with one hash.
    key = $5 " " $1 " " $2
    last[$4] = key; start[key] = $1; end[key] = $2; out[key] = $4
  }
  END {
    for (o in last) used[last[o]] = 1
    n = 0
    for (k in used) {
      ms = end[k] - start[k]; name = out[k]
      if (name ~ /\.(o|obj)$/ || name ~ /\.(gch|pch)$/) { kind = "compile"; compile += ms; ncompile++ }
      else if (name ~ /\.(so(\.[0-9.]+)?|a)$/ || name !~ /\./ || name ~ /\/[^\/.]+$/) { kind = "link"; link += ms; nlink++ }
      else { kind = "other"; other += ms; nother++ }
      if (first == "" || start[k] < first) first = start[k]
      if (end[k] > last_end) last_end = end[k]
      n++; steps[n] = sprintf("%10.1f  %-7s %s", ms / 1000, kind, name)
      if (kind == "compile") { nc++; units[nc] = sprintf("%10.1f  %s", ms / 1000, name) }
    }
    printf "steps: %d (compile %d, link %d, other %d)\n", n, ncompile, nlink, nother
    printf "wall_s: %.0f\n", (last_end - first) / 1000
    printf "link_cpu_s: %.0f\n", link / 1000
    printf "other_cpu_s: %.0f\n", other / 1000
    printf "\nlongest steps:\n"
    cmd = "sort -rn | head -n 10"
    for (i = 1; i <= n; i++) print steps[i] | cmd
    close(cmd)
    printf "\n%d heaviest units:\n", top
    cmd = "sort -rn | head -n " top
    for (i = 1; i <= nc; i++) print units[i] | cmd
    close(cmd)
    printf "\ncompile_cpu_s: %.0f\n", compile / 1000
  }' "$log"
