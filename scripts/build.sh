#!/usr/bin/env bash
# Installs what a preset needs and builds it without running its tests: `scripts/build.sh clang`
# shows that the phone's compiler takes the library without a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

case $preset in
  clang) scripts/install-deps.sh clang ;;
  aarch64) scripts/install-deps.sh g++-aarch64-linux-gnu qemu-user; scripts/aarch64-sysroot.sh ;;
  *) scripts/install-deps.sh ;;
esac
cmake --preset "$preset" --log-level=WARNING >/dev/null
cmake --build --preset "$preset"
