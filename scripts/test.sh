#!/usr/bin/env bash
# Builds and runs every test: ctest inside a private D-Bus session with an
# unlocked keyring, on an X server with real GL. Two passes, each in a session:
# the plain build (build/), and the same tests built with AddressSanitizer and
# UBSan at -O0 (build-asan/), where any report fails the run (checks of the
# sources and the build, which run none of the library's code, run in the
# plain pass only).
# MIVORA_TEST_PASS=all (the default: both, in that order), plain or sanitizer;
# or thread: the tests of the code that hands work between threads without a
# lock (the loggers', the chat's record queue's) built with ThreadSanitizer
# (build-tsan/), where any report fails the run. Not part of all: a third
# build of the library.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MIVORA_BUILD_DIR:-$root/build}"
asan_build="${MIVORA_SANITIZER_BUILD_DIR:-$root/build-asan}"
tsan_build="${MIVORA_THREAD_SANITIZER_BUILD_DIR:-$root/build-tsan}"
# The thread pass's test programs and their ctest names.
tsan_targets=(tst_logging tst_session tst_thread_sanitizer_setup)
tsan_tests='^(logging|session_record_queue|thread_sanitizer_reports_our_shared_list)$'

# One pass's build: plain (build/) or sanitizer (build-asan/).
build_pass() {
  if [ "$1" = plain ]; then
    bash "$root/scripts/build.sh"
    mkdir -p "$build/screenshots"
  elif [ "$1" = thread ]; then
    MIVORA_BUILD_DIR="$tsan_build" MIVORA_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Debug -DMIVORA_THREAD_SANITIZE=ON
      -DMIVORA_BUILD_BENCHMARKS=OFF -DMIVORA_BUILD_EXAMPLES=OFF" bash "$root/scripts/build.sh" "${tsan_targets[@]}"
    mkdir -p "$tsan_build/screenshots"
  else
    # Debug keeps Qt's and our assertions on; no benchmarks or demo here.
    MIVORA_BUILD_DIR="$asan_build" MIVORA_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Debug -DMIVORA_SANITIZE=ON
      -DMIVORA_BUILD_BENCHMARKS=OFF -DMIVORA_BUILD_EXAMPLES=OFF" bash "$root/scripts/build.sh"
    mkdir -p "$asan_build/screenshots"
  fi
}

if [ "${1:-}" = --build ]; then
  build_pass "$2"
  exit 0
fi

# Second half, inside the session: unlock the keyring and run each pass.
if [ "${1:-}" = --in-session ]; then
  echo -n mivora-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # shellcheck source=jobs.sh
  source "$root/scripts/jobs.sh"
  usable=$(mivora_jobs)
  jobs="${MIVORA_TEST_JOBS:-$((usable > 8 ? 8 : usable))}"
  supp="$root/scripts/sanitizers"
  status=0
  for pass in $MIVORA_PASSES; do
    env=()
    filter=()
    dir="$build"
    if [ "$pass" = thread ]; then
      dir="$tsan_build"
      filter=(-R "$tsan_tests")
      env=("TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp")
    elif [ "$pass" = sanitizer ]; then
      dir="$asan_build"
      # Checks that run none of the library's code ran in the plain pass.
      filter=(-LE source_checks)
      # Stop at the first report of either sanitizer; leaks are checked at exit.
      env=("ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1"
        "LSAN_OPTIONS=suppressions=$supp/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp")
    fi
    # Each pass starts from empty app folders: nothing one pass stores is seen by the next.
    home="$MIVORA_SCRATCH/$pass"
    mkdir -p "$home/data" "$home/config" "$home/cache"
    env+=("XDG_DATA_HOME=$home/data" "XDG_CONFIG_HOME=$home/config" "XDG_CACHE_HOME=$home/cache")
    echo "== $pass pass: tests"
    start=$SECONDS
    result=passed
    # shellcheck disable=SC2086 # MIVORA_CTEST_ARGS is a list of words
    env "${env[@]}" ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${filter[@]}" ${MIVORA_CTEST_ARGS:-} \
      || { result=FAILED; status=1; }
    echo "== $pass pass: tests took $((SECONDS - start)) s, $result"
  done
  exit "$status"
fi

case "${MIVORA_TEST_PASS:-}" in
  plain) passes="plain" ;;
  sanitizer) passes="sanitizer" ;;
  thread) passes="thread" ;;
  "" | all) passes="plain sanitizer" ;;
  *) echo "MIVORA_TEST_PASS must be plain, sanitizer, thread or all" >&2; exit 2 ;;
esac

# Fresh per-run folders: an old keyring would have another password and stay locked.
scratch="$(mktemp -d)"
background=""
trap '[ -n "$background" ] && kill -- "-$background" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/runtime" "$scratch/config" "$scratch/cache"
chmod 700 "$scratch/runtime"
export XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export QT_QPA_PLATFORM=xcb MIVORA_SCRATCH="$scratch"

# Each pass's tests in a session of their own.
test_pass() {
  MIVORA_PASSES="$1" dbus-run-session -- \
    xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX +render -noreset" \
    bash "$root/scripts/test.sh" --in-session
}

# shellcheck source=jobs.sh
source "$root/scripts/jobs.sh"
status=0
if [ "$passes" = "plain sanitizer" ] && [ "$(mivora_jobs)" -ge 6 ]; then
  # With CPUs to spare, the sanitizer build runs (at a lower priority) while the
  # plain tests run, which leave most of them idle.
  start=$SECONDS
  build_pass plain
  echo "== plain pass: build took $((SECONDS - start)) s"
  start=$SECONDS
  # A process group of its own (job control), which the exit trap stops whole;
  # not a session of its own, whose scheduling group would ignore the nice value.
  set -m
  nice -n 10 bash "$root/scripts/test.sh" --build sanitizer >"$scratch/sanitizer-build.log" 2>&1 &
  background=$!
  set +m
  test_pass plain || status=$?
  build_status=0
  wait "$background" || build_status=$?
  background=""
  cat "$scratch/sanitizer-build.log"
  [ "$build_status" = 0 ] || exit "$build_status"
  echo "== sanitizer pass: build took $((SECONDS - start)) s (beside the plain tests)"
  test_pass sanitizer || status=$?
else
  for pass in $passes; do
    start=$SECONDS
    build_pass "$pass"
    echo "== $pass pass: build took $((SECONDS - start)) s"
  done
  test_pass "$passes" || status=$?
fi
exit "$status"
