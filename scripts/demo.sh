#!/usr/bin/env bash
# Installs what is missing, builds the still example and renders a real stereo pair with it, once
# focused near and once far.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release --target still_bokeh

out=build/demo
mkdir -p $out
render() {
  build/release/examples/still_bokeh build/samples/motorcycle_{left,right}.png "$@"
}
render 400 300 45 $out/near.png $out/depth.png --compare $out/before-after.jpg
render 560 60 45 $out/far.png $out/depth.png

cat <<EOF

The pictures are in $PWD/$out:
  near.png          focused on the motorcycle
  far.png           focused on the shelves behind it
  depth.png         the depth map; near is bright
  before-after.jpg  the left camera's view beside near.png
EOF
