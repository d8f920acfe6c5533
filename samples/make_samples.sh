#!/usr/bin/env bash
# Remakes aloe_L.tga and aloe_R.tga here from the full-size pair in
# ../shared/data/ (or the folder given): scaled to 640 pixels wide and written
# as uncompressed 24-bit TGA with the top row first.
# Usage: samples/make_samples.sh [SOURCE_FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)
source_dir=${1:-$here/../../shared/data}

for eye in L R; do
  # -auto-orient first: ImageMagick keeps a bottom-first TGA's rows as stored
  # and only tags them, so without it -orient TopLeft would flip the picture.
  convert "$source_dir/aloe_$eye.tga" -auto-orient -resize 640x \
    -orient TopLeft -type TrueColor -compress None "$here/aloe_$eye.tga"
done
