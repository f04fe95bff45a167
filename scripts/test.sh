#!/usr/bin/env bash
# Runs every test of the ci build. Tests that need a display use Qt's offscreen platform;
# tests that need a Secret Service start their own private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
export QT_QUICK_BACKEND=software
# GCC 12's __tls_get_addr interceptor can read a bogus range from a dynamic TLS block and crash the
# leak check at exit (about 1 exit in 100); the tests' CTest entries append the same option.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Many tests spend their time waiting on sockets and child processes, so twice as many run as there
# are cores; an instrumented test process can take over a gigabyte, so the free memory caps the count.
jobs=$(( $(nproc) * 2 ))
memory_jobs=$(( $(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) / (1536 * 1024) ))
if (( memory_jobs < jobs )); then jobs=$memory_jobs; fi
if (( jobs < 1 )); then jobs=1; fi
status=0
ctest --preset ci -j "$jobs" "$@" || status=$?
# A test process runs several tests, so the tests that skipped themselves are named from its output.
skipped=$(grep -h '^\[  SKIPPED \] [A-Za-z][^ ]*$' build/ci/Testing/Temporary/LastTest.log 2>/dev/null | sort -u || true)
if [[ -n "$skipped" ]]; then
  echo "Tests that skipped themselves:"
  echo "$skipped"
fi
exit "$status"
