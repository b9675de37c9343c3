#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitizers) in
# build/fuzz and runs each on its seed corpus and dictionary.
#   scripts/fuzz.sh                 a short fixed run per target (CI: 500 executions each, at
#                                   most 20 s: the script target meshes and solves)
#   scripts/fuzz.sh --runs N [T..]  N executions per target (all targets, or the named ones)
#   scripts/fuzz.sh --time S [T..]  S seconds per target
#   scripts/fuzz.sh --merge [T..]   keeps the new coverage: the inputs of build/fuzz/corpus/<target>
#                                   that reach code the kept corpus fuzz/corpus/<kind> does not
#                                   are added to it, and the executions run since the last merge
#                                   are added to the totals in fuzz/executions.txt
# New inputs go to build/fuzz/corpus/<target> (seeded from fuzz/corpus); a crash, leak
# or timeout leaves its input in build/fuzz/findings/<target> and fails the script: copy
# it to tests/regress/<kind>/ once the fault is fixed, where the suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=(-runs=500 -max_total_time=20)
merge=0
if [ "${1:-}" = "--runs" ]; then mode=(-runs="$2"); shift 2
elif [ "${1:-}" = "--time" ]; then mode=(-max_total_time="$2"); shift 2
elif [ "${1:-}" = "--merge" ]; then merge=1; shift
fi

cc=clang-16; cxx=clang++-16
command -v "$cxx" >/dev/null || { cc=clang; cxx=clang++; }
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=$cc CXX=$cxx cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVO_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target fuzz_all

# target corpus dictionary
table="fuzz_mg1_plane mg1 project_files
fuzz_mg1_solid mg1 project_files
fuzz_mg2 mg2 project_files
fuzz_mg3_plane mg3 project_files
fuzz_mg3_solid mg3 project_files
fuzz_mg4_plane mg4 project_files
fuzz_mg4_solid mg4 project_files
fuzz_geometry_pair pair project_files
fuzz_bmp bmp bmp
fuzz_cycle cycle cycle
fuzz_script script script"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Executions of the runs since the last merge, one "target count" line per run.
pending="$PWD/build/fuzz/executions.pending"
totals="$PWD/fuzz/executions.txt"
status=0
if [ $merge -eq 1 ]; then
  while read -r target corpus dict; do
    if [ $# -gt 0 ] && [[ " $* " != *" $target "* ]]; then continue; fi
    work="$PWD/build/fuzz/corpus/$target"
    [ -d "$work" ] || continue
    before=$(ls fuzz/corpus/"$corpus" | wc -l)
    build/fuzz/fuzz/"$target" -merge=1 -dict="$PWD/fuzz/$dict.dict" -timeout=10 -rss_limit_mb=3072 -max_len=65536 \
      -close_fd_mask=1 "$PWD/fuzz/corpus/$corpus" "$work" > "build/fuzz/$target.merge.log" 2>&1 \
      || { echo "$target: merge FAILED (see build/fuzz/$target.merge.log)"; status=1; }
    echo "$target: $(( $(ls fuzz/corpus/"$corpus" | wc -l) - before )) inputs added to fuzz/corpus/$corpus"
  done <<< "$table"
  # Totals: the kept ones plus the pending runs, per target.
  touch "$totals"
  [ -f "$pending" ] && cat "$pending" >> "$totals"
  awk '$1 !~ /^#/ && NF == 2 { sum[$1] += $2 } END { for (t in sum) print t, sum[t] }' "$totals" | sort > "$totals.new"
  { echo "# target  executions accumulated over every run up to the last scripts/fuzz.sh --merge"; cat "$totals.new"; } > "$totals"
  rm -f "$totals.new" "$pending"
  cat "$totals"
  exit $status
fi
while read -r target corpus dict; do
  if [ $# -gt 0 ] && [[ " $* " != *" $target "* ]]; then continue; fi
  # Absolute paths: the targets work in a temporary folder of their own.
  work="$PWD/build/fuzz/corpus/$target"
  findings="$PWD/build/fuzz/findings/$target"
  mkdir -p "$work" "$findings"
  cp -n fuzz/corpus/"$corpus"/* "$work"/ 2>/dev/null || true
  start=$(date +%s.%N)
  if ! build/fuzz/fuzz/"$target" "${mode[@]}" -dict="$PWD/fuzz/$dict.dict" -timeout=10 -rss_limit_mb=3072 \
       -max_len=65536 -close_fd_mask=1 -artifact_prefix="$findings/" -print_final_stats=1 "$work" \
       > "build/fuzz/$target.log" 2>&1; then
    echo "$target: FAILED (see build/fuzz/$target.log and $findings)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/$target.log" | grep -o '[0-9]*$' || echo 0)
  echo "$target $runs" >> "$pending"
  secs=$(echo "$(date +%s.%N) - $start" | bc)
  printf '%-20s %10s executions in %6.1f s (%s/s)\n' "$target" "$runs" "$secs" \
         "$(echo "scale=0; $runs / ($secs + 0.001)" | bc)"
done <<< "$table"
exit $status
