# Sourced by build.sh and test.sh. mivora_jobs prints how many compile or test
# jobs to run at once: the CPUs this process may use (its affinity mask, and a
# cgroup CPU quota when one is set, which nproc does not see), and no more than
# the memory available allows at 1.5 GiB a job. Running more jobs than that
# only makes each one slower (and a machine short of memory swaps).
mivora_jobs() {
  local cpus limit="" quota period cg cgm path avail free
  cpus=$(nproc)
  # cgroup v2: "0::/path" in /proc/self/cgroup; cpu.max is "quota period" or "max period".
  cg=$(awk -F: '$1 == "0" { print $3 }' /proc/self/cgroup 2>/dev/null || true)
  for path in "/sys/fs/cgroup${cg}/cpu.max" /sys/fs/cgroup/cpu.max; do
    if [ -r "$path" ]; then
      read -r quota period <"$path"
      [ "$quota" != max ] && limit=$(((quota + period - 1) / period))
      break
    fi
  done
  # cgroup v1
  if [ -z "$limit" ] && [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
    quota=$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
    period=$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)
    [ "$quota" -gt 0 ] && limit=$(((quota + period - 1) / period))
  fi
  [ -n "$limit" ] && [ "$limit" -lt "$cpus" ] && cpus=$limit
  # Memory: what the kernel reports available, within a cgroup's limit.
  cgm=$(awk -F: '$2 == "memory" { print $3 }' /proc/self/cgroup 2>/dev/null || true)
  avail=$(($(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) * 1024))
  for path in "/sys/fs/cgroup${cg}/memory.max:/sys/fs/cgroup${cg}/memory.current" \
    "/sys/fs/cgroup/memory${cgm}/memory.limit_in_bytes:/sys/fs/cgroup/memory${cgm}/memory.usage_in_bytes"; do
    if [ -r "${path%%:*}" ] && [ -r "${path##*:}" ]; then
      limit=$(cat "${path%%:*}")
      if [ "$limit" != max ] && [ "$limit" -lt $((1 << 50)) ]; then
        free=$((limit - $(cat "${path##*:}")))
        [ "$free" -lt "$avail" ] && avail=$free
      fi
      break
    fi
  done
  limit=$((avail / (3 << 29)))
  [ "$limit" -lt "$cpus" ] && cpus=$limit
  [ "$cpus" -lt 1 ] && cpus=1
  echo "$cpus"
}
