#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --bench
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKESTRAVO_BENCH=ON -DKESTRAVO_GUI=OFF >/dev/null
cmake --build build/bench -j"$(nproc)"
cd build/bench
for b in bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b" "$@"
done
