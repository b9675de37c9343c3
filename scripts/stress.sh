#!/usr/bin/env bash
# Long window stress run: the suite's gui_test_stress again and again with new seeds
# until the given number of minutes is used up (default 30), in the sanitizer build,
# under a private Xvfb when no display is set. Stops at the first failure; prints the
# number of actions and seconds of every round.
#   scripts/stress.sh [MINUTES] [ACTIONS_PER_ROUND]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-30}"
per_round="${2:-5000}"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVO_SANITIZE=ON >/dev/null
cmake --build build/asan -j"$(nproc)" --target gui_test_stress

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 121 150); do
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

end=$(( $(date +%s) + minutes * 60 ))
seed=1000
total=0
while [ "$(date +%s)" -lt "$end" ]; do
  seed=$((seed + 1))
  rc=0
  out=$(KESTRAVO_STRESS_SEED=$seed KESTRAVO_STRESS_ACTIONS=$per_round \
        timeout 1800 build/asan/gui_test_stress --gtest_brief=1 2>&1) || rc=$?
  echo "$out" | grep -E "stress:|FAILED|ERROR|runtime error" || true
  [ "$rc" -eq 0 ] || { echo "$out" | tail -40; echo "round with seed $seed FAILED (exit $rc)"; exit 1; }
  total=$((total + per_round))
done
echo "stress: $total actions in $minutes minutes without a crash, hang or unreadable file"
