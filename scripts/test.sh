#!/usr/bin/env bash
# Builds and runs the tests of a preset: release (the default), asan, tsan, clang or aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

case $preset in
  clang) scripts/install-deps.sh clang ;;
  aarch64) scripts/install-deps.sh g++-aarch64-linux-gnu qemu-user; scripts/aarch64-sysroot.sh ;;
  *) scripts/install-deps.sh ;;
esac
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" --parallel "$(nproc)"
