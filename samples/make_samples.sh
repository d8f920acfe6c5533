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

# The same pair as JPEG files (quality 92) and as one MPO file holding both
# eyes, as twin-lens cameras write them: the two JPEG files one after the
# other, the first with an APP2 segment after its JFIF segment holding the
# Multi-Picture Format index (CIPA DC-007): little-endian, two entries of MP
# type "disparity" (0x020002), the first marked as the representative
# picture. Pillow must read it back as an MPO of exactly the two JPEGs.
/usr/bin/python3 - "$here" <<'PYTHON'
import os
import struct
import sys

from PIL import Image

here = sys.argv[1]
jpegs = []
for eye in "LR":
    path = os.path.join(here, "aloe_%s.jpg" % eye)
    Image.open(os.path.join(here, "aloe_%s.tga" % eye)).convert("RGB").save(
        path, "JPEG", quality=92)
    with open(path, "rb") as f:
        jpegs.append(f.read())

left, right = jpegs
assert left[2:4] == b"\xff\xe0"
app0_end = 4 + struct.unpack(">H", left[4:6])[0]
entries_at = 8 + 2 + 3 * 12 + 4
segment_size = 2 + 4 + entries_at + 2 * 16
mp_header_at = app0_end + 2 + 2 + 4
left_size = len(left) + 2 + segment_size

def mp_index():
    ifd = struct.pack("<H", 3)
    ifd += struct.pack("<HHI4s", 0xB000, 7, 4, b"0100")
    ifd += struct.pack("<HHII", 0xB001, 4, 1, 2)
    ifd += struct.pack("<HHII", 0xB002, 7, 32, entries_at)
    ifd += struct.pack("<I", 0)
    entries = struct.pack("<IIIHH", 0x20020002, left_size, 0, 0, 0)
    entries += struct.pack("<IIIHH", 0x00020002, len(right),
                           left_size - mp_header_at, 0, 0)
    return b"II*\x00" + struct.pack("<I", 8) + ifd + entries

segment = b"\xff\xe2" + struct.pack(">H", segment_size) + b"MPF\x00" + mp_index()
mpo = os.path.join(here, "aloe.mpo")
with open(mpo, "wb") as f:
    f.write(left[:app0_end] + segment + left[app0_end:] + right)

with Image.open(mpo) as img:
    assert img.format == "MPO" and img.n_frames == 2
    for frame, eye in enumerate("LR"):
        img.seek(frame)
        with Image.open(os.path.join(here, "aloe_%s.jpg" % eye)) as jpeg:
            assert img.convert("RGB").tobytes() == jpeg.convert("RGB").tobytes()
PYTHON
