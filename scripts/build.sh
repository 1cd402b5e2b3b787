#!/usr/bin/env bash
# Builds a preset without running its tests: `scripts/build.sh clang` shows that the phone's
# compiler takes the library without a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
[[ $preset == clang ]] && scripts/install-deps.sh clang || scripts/install-deps.sh
cmake --preset "$preset" --log-level=WARNING >/dev/null
cmake --build --preset "$preset"
