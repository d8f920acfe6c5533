#!/usr/bin/env bash
# Remakes docs/unaligned.png and docs/aligned.png: the sample pair with its
# right eye turned by 1.5 degrees and moved 9 pixels down, as a hand-held
# second shot might be, made into an anaglyph as it is and with --auto.
# Usage: docs/make_alignment_pictures.sh [PATH_TO_TANDEM_BATCH]
set -euo pipefail
root=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
batch=${1:-$root/build/tandem-batch}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert "$root/samples/aloe_R.jpg" -virtual-pixel edge -distort SRT 1.5 \
  -roll +0+9 -quality 95 "$work/turned_R.jpg"
"$batch" --colored "$root/samples/aloe_L.jpg" "$work/turned_R.jpg" "$work/unaligned.png"
"$batch" --auto --colored "$root/samples/aloe_L.jpg" "$work/turned_R.jpg" "$work/aligned.png"
for name in unaligned aligned; do
  convert "$work/$name.png" -resize 320x "$root/docs/$name.png"
done
