#!/usr/bin/env bash
# Stands in for a sanitized test program run by own-display.sh: run N (counted
# in STATE/runs) prints and exits as the N-th OUTCOME says, and notes in
# STATE/folders whether it found the app folders another run had written to.
# Usage: standin.sh STATE OUTCOME...
set -eu
state="$1"
shift
echo x >>"$state/runs"
run=$(wc -l <"$state/runs")
outcome="${!run:-passed}"

folders=fresh
for folder in "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"; do
  [ -e "$folder/written" ] && folders=stale
  echo "$run" >"$folder/written"
done
echo "$folders" >>"$state/folders"

qtest() { # passed failed
  echo "PASS   : tst_standin::first()"
  [ "$2" = 0 ] || echo "FAIL!  : tst_standin::second() 'ready' returned FALSE. ()"
  echo "Totals: $1 passed, $2 failed, 0 skipped, 0 blacklisted, 12ms"
}
gtest() { # passed failed
  echo "[==========] $(($1 + $2)) tests from 1 test suite ran. (5 ms total)"
  echo "[  PASSED  ] $1 tests."
  [ "$2" = 0 ] || echo "[  FAILED  ] $2 test, listed below:"
}
tracer() {
  echo "Tracer caught signal 11: addr=0x7f0000000000 pc=0x7f0000001000 sp=0x7f0000002000"
  echo "==$$==LeakSanitizer has encountered a fatal error."
  exit 1
}

case "$outcome" in
  passed) qtest 4 0 ;;
  failed) qtest 3 1; exit 1 ;;
  qtest-failed-tracer) qtest 3 1; tracer ;;
  gtest-failed-tracer) gtest 3 1; tracer ;;
  qml-warning-tracer) qtest 4 0; echo "FAIL: QML warning: Chat.qml:3: ReferenceError: row is not defined"; tracer ;;
  error-tracer) qtest 4 0; echo "Bubble.cpp:10:5: runtime error: signed integer overflow"; tracer ;;
  unfinished-tracer) echo "PASS   : tst_standin::first()"; tracer ;;
  qtest-passed-tracer) qtest 4 0; tracer ;;
  gtest-passed-tracer) gtest 4 0; tracer ;;
  leak) qtest 4 0; echo "==$$==ERROR: LeakSanitizer: detected memory leaks"; exit 1 ;;
  *) echo "standin.sh: unknown outcome $outcome" >&2; exit 2 ;;
esac
