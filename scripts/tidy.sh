#!/usr/bin/env bash
# Runs clang-tidy, as .clang-tidy sets it up, over the library, the stand-ins and the programs, and
# fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang-tidy
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release >/dev/null  # the checks read generated files too
report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
run-clang-tidy -quiet -p build/release -j "$(nproc)" '/(src|platform|examples|tools|bench)/' \
  >"$report" 2>&1 || status=$?
grep -E 'warning:|error:' -A3 "$report" || true
((status == 0)) && echo "clang-tidy: no findings" || echo "clang-tidy: findings above"
exit $status
