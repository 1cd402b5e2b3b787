#!/usr/bin/env bash
# Installs the release build into a folder of its own and builds a C99 program against it, once
# through its CMake package and once through pkg-config; checks that the library exports exactly
# the two families of functions and runs nothing when it is loaded.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
scripts/check-library.sh $build/liblumiset.so

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install $build --prefix "$work/prefix" >/dev/null
programs=(examples/installed/*.c)

cmake -S examples/installed -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  --log-level=WARNING >/dev/null
cmake --build "$work/cmake"
"$work/cmake/installed"

libdir=$(find "$work/prefix" -name lumiset.pc -printf '%h\n')
export PKG_CONFIG_PATH=$libdir
cc -std=c99 -Wall -Wextra -Wpedantic -Werror "${programs[@]}" $(pkg-config --cflags --libs lumiset) \
  -Wl,-rpath,"$(pkg-config --variable=libdir lumiset)" -o "$work/from-pkg-config"
"$work/from-pkg-config"
echo "The installed library builds and runs both ways"
