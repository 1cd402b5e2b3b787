#!/usr/bin/env bash
# Builds and runs the tests of a preset: release (the default), asan, tsan, clang or aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

scripts/build.sh "$preset"
ctest --preset "$preset" --parallel "$(nproc)"
