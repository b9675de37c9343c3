#!/usr/bin/env bash
# Installs what is missing, builds the Release and the sanitizer configuration and runs
# every test in both, under a private Xvfb when no display is set.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs="$(nproc)"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$jobs"
# The Debian package of the Release build installs, answers from PATH and is removed.
scripts/package.sh --check
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVO_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$jobs"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 91 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    break
  done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build/release && ctest --output-on-failure -j"$jobs" --timeout 600)
# Mesa's software renderer draws on the calling thread alone: LeakSanitizer's exit-time
# tracer crashed (signal 11) in about half the runs while stopping the renderer's own
# threads, failing GL tests whose every case had passed.
(cd build/asan && LP_NUM_THREADS=0 ctest --output-on-failure -j"$jobs" --timeout 900)
# Every fuzz target for a short fixed number of executions (scripts/fuzz.sh).
scripts/fuzz.sh
