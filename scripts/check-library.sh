#!/usr/bin/env bash
# Checks that a built library exports exactly what the header declares and runs no code when loaded.
set -euo pipefail
library=$1
header=$(dirname "$0")/../include/lumiset/lumiset.h

diff <(grep '^LUMISET_API' "$header" | grep -oE 'QNR_\w+' | sort) \
     <(nm -D --defined-only --format=just-symbols "$library" | sort) ||
  { echo "$library: the exports (>) differ from the header (<)"; exit 1; }

if nm "$library" | grep _GLOBAL__sub_I_; then
  echo "$library: has static initialisers"
  exit 1
fi
