#!/usr/bin/env bash
# Remakes docs/layouts/*.png: the sample pair in every layout for screens
# (the wiggle as docs/layouts/wiggle.gif) and as an anaglyph for each pair
# of glasses, from samples/aloe_L.jpg and
# aloe_R.jpg scaled to a quarter (160 x 139) and lined up (--dx -7). The
# interleaved pictures are also shown enlarged four times, pixel for pixel,
# where their rows and columns can be told apart.
# Usage: docs/make_layout_pictures.sh [PATH_TO_TANDEM_BATCH]
set -euo pipefail
root=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd)
batch=${1:-$root/build/tandem-batch}
out=$root/docs/layouts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for eye in L R; do
  convert "$root/samples/aloe_$eye.jpg" -resize 25% "$work/$eye.png"
done
mkdir -p "$out"
for layout in sbs cross over-under sbs-half over-under-half rows columns; do
  "$batch" --dx -7 --layout "$layout" "$work/L.png" "$work/R.png" \
    "$out/$layout.png"
done
# Three distinct frames, forth and back, 6 a second.
"$batch" --dx -7 --layout wiggle --frames 3 --fps 6 "$work/L.png" \
  "$work/R.png" "$out/wiggle.gif"
for glasses in red-cyan green-magenta amber-blue; do
  "$batch" --dx -7 --method dubois --glasses "$glasses" \
    "$work/L.png" "$work/R.png" "$out/anaglyph-$glasses.png"
done
for layout in rows columns; do
  convert "$out/$layout.png" -crop 40x30+60+50 +repage -filter point \
    -resize 400% -define png:exclude-chunks=date,time \
    "$out/$layout-enlarged.png"
done
