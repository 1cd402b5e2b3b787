#!/usr/bin/env bash
# Installs what is missing, builds the examples and renders a real stereo pair with them: as
# stills focused near and far, and as a film that pulls the focus from the one to the other.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release --target still_bokeh video_bokeh

out=build/demo
mkdir -p $out
render() {
  build/release/examples/still_bokeh build/samples/motorcycle_{left,right}.png "$@"
}
render 400 300 45 $out/near.png $out/depth.png --compare $out/before-after.jpg
render 560 60 45 $out/far.png $out/depth.png
build/release/examples/video_bokeh build/samples/motorcycle_{left,right}.png \
  400 300 560 60 100 $out/focus-pull.y4m

cat <<EOF

The pictures are in $PWD/$out:
  near.png          focused on the motorcycle
  far.png           focused on the shelves behind it
  depth.png         the depth map; near is bright
  before-after.jpg  the left camera's view beside near.png
  focus-pull.y4m    four seconds of video, for mpv, ffplay or VLC
EOF
