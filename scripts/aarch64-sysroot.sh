#!/usr/bin/env bash
# Unpacks the AArch64 builds of the project's dependencies into build/aarch64-sysroot. They are
# fetched with package lists of their own, so the system's packages are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
sysroot=$PWD/build/aarch64-sysroot
[[ -f $sysroot/.complete ]] && exit 0

packages=(libopencv-core-dev libopencv-core406 libopencv-imgproc-dev libopencv-imgproc406
          libhwy-dev libstb-dev libgtest-dev
          # What OpenCV loads.
          libtbb12 zlib1g liblapack3 libblas3 libgfortran5 libgl1 libglx0 libglvnd0 libx11-6
          libxcb1 libxau6 libxdmcp6 libbsd0 libmd0)

downloads=$(mktemp -d)
trap 'rm -rf "$downloads"' EXIT
mkdir -p "$downloads/lists/partial" "$sysroot"
apt=(apt-get -qq -o APT::Architecture=arm64 -o APT::Architectures=arm64 -o APT::Sandbox::User="$(id -un)"
     -o Dir::State::Lists="$downloads/lists" -o Dir::State::Status=/dev/null -o Dir::Cache="$downloads")
cd "$downloads"
"${apt[@]}" update
"${apt[@]}" download "${packages[@]}"
for package in *.deb; do dpkg -x "$package" "$sysroot"; done
touch "$sysroot/.complete"
