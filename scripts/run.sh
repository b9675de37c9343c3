#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the program on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target kestravo -j"$(nproc)"
exec build/release/kestravo
