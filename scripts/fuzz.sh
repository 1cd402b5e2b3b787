#!/usr/bin/env bash
# Builds the fuzzers and runs each for a while (default 60 seconds) over the cases kept in
# fuzz/regressions, which it grows with what it finds. `scripts/fuzz.sh 600 calls` runs one for ten
# minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
names=("${@:-container calibration calls config}")

scripts/install-deps.sh clang libclang-rt-14-dev
cmake --preset fuzz --log-level=WARNING >/dev/null
cmake --build --preset fuzz

for name in ${names[*]}; do
  cases=fuzz/regressions/$name
  mkdir -p "$cases" "build/fuzz/found/$name"
  echo "Fuzzing $name for $seconds s"
  # The kept cases first, then new ones; a crash leaves its input in build/fuzz/found.
  build/fuzz/fuzz/${name}_fuzzer -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="build/fuzz/found/$name/" \
    "build/fuzz/found/$name" "$cases" 2>&1 | grep -E '^(INFO: seed|#[0-9]+ *DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true
  [[ ${PIPESTATUS[0]} == 0 ]] || { echo "$name: a failure, kept in build/fuzz/found/$name"; exit 1; }
done
