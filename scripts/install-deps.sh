#!/usr/bin/env bash
# Installs those of the project's Debian packages, and of the ones named as arguments, that are
# missing, and unpacks the sample photographs into build/samples.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config libopencv-core-dev libopencv-imgproc-dev libhwy-dev
          libstb-dev libgtest-dev libbenchmark-dev "$@")

apt_get() {
  local sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq "$@"
}

missing=()
for package in "${packages[@]}"; do
  [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}"
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

# A portrait and a stereo pair, taken out of scikit-image's package without installing it.
if [[ ! -f build/samples/motorcycle_right.png ]]; then
  mkdir -p build/samples
  cd build/samples
  apt-get -qq download python3-skimage 2>/dev/null ||
    { apt_get update && apt-get -qq download python3-skimage; }
  dpkg-deb --fsys-tarfile python3-skimage_*.deb |
    tar -x --wildcards --transform 's|.*/||' '*/data/astronaut.png' '*/data/motorcycle_*.png'
  rm python3-skimage_*.deb
fi
