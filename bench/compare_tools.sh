#!/usr/bin/env bash
# Times the window's load-compose-save path (lumivex_bench --compose) and
# tandem-batch against ImageMagick's `composite -stereo` and FFmpeg's stereo3d
# filter on the benchmark's generated 6000 x 4000 pair, after checking that
# all four give the same coloured anaglyph pixel for pixel. Every run is a
# fresh process; it prints medians with the lowest and highest run. Installs
# nothing.
#
# usage: bench/compare_tools.sh [--runs N] [--bench PATH] [--batch PATH]
#                               [--size W H] [--dx N] [--dy N]
set -euo pipefail

here=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)
bench="$here/../build/bench/lumivex_bench"
batch="$here/../build/tandem-batch"
runs=5
size=()
dx=12
dy=-3

while (($#)); do
  case "$1" in
  --runs) runs=${2:?--runs needs a number}; shift 2 ;;
  --bench) bench=${2:?--bench needs a path}; shift 2 ;;
  --batch) batch=${2:?--batch needs a path}; shift 2 ;;
  --size) size=(--size "${2:?}" "${3:?}"); shift 3 ;;
  --dx) dx=${2:?--dx needs a number}; shift 2 ;;
  --dy) dy=${2:?--dy needs a number}; shift 2 ;;
  -h | --help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) printf 'compare_tools: unknown option %s\n' "$1" >&2; exit 2 ;;
  esac
done

for n in "$runs" "$dx" "$dy"; do
  [[ $n =~ ^-?[0-9]+$ ]] || { printf 'compare_tools: not a whole number: %s\n' "$n" >&2; exit 2; }
done
((runs >= 1)) || { printf 'compare_tools: --runs must be at least 1\n' >&2; exit 2; }

missing=()
command -v composite >/dev/null || missing+=("composite (Debian package imagemagick)")
command -v ffmpeg >/dev/null || missing+=("ffmpeg (Debian package ffmpeg)")
# Debian's own Python, where there is one: the check needs nothing beyond it.
python=/usr/bin/python3
[[ -x $python ]] || python=$(command -v python3 || true)
[[ -n $python ]] || missing+=("python3 (Debian package python3)")
if ((${#missing[@]})); then
  printf 'compare_tools: missing: %s\n' "${missing[@]}" >&2
  printf 'compare_tools: install them first, e.g. apt-get install imagemagick ffmpeg\n' >&2
  exit 1
fi
if [[ ! -x $bench ]]; then
  printf 'compare_tools: %s not built; run cmake --build build --target lumivex_bench\n' "$bench" >&2
  exit 1
fi
if [[ ! -x $batch ]]; then
  printf 'compare_tools: %s not built; run cmake --build build --target tandem-batch\n' "$batch" >&2
  exit 1
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/lumivex_compare.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

"$bench" --write-pair "$tmp" "${size[@]}"
read -r width height < <(od -An -tu2 -j12 -N4 left.tga)

abs() { (($1 < 0)) && echo $((-$1)) || echo "$1"; }
pos() { (($1 > 0)) && echo "$1" || echo 0; }
cols=$((width - $(abs "$dx")))
rows=$((height - $(abs "$dy")))
if ((cols <= 0 || rows <= 0)); then
  printf 'compare_tools: dx %s, dy %s leave no overlap\n' "$dx" "$dy" >&2
  exit 2
fi
# The overlap in upright picture coordinates: the anaglyph's columns start at
# max(dx, 0), the left picture's at max(-dx, 0); likewise rows.
rx=$(pos "$dx") ry=$(pos "$dy") lx=$(pos $((-dx))) ly=$(pos $((-dy)))

# ImageMagick 6 keeps a bottom-up TGA's rows in file order, so its read-time
# crop counts rows from the bottom: there the two pictures' row offsets swap.
# The pixel check below catches a version that behaves otherwise.
ours=("$bench" --compose left.tga right.tga ours.tga --dx "$dx" --dy "$dy"
  --colored --brightness 0)
tb=("$batch" --dx "$dx" --dy "$dy" --colored left.tga right.tga batch.tga)
im=(composite -stereo +0+0 "right.tga[${cols}x${rows}+${rx}+${ly}]"
  "left.tga[${cols}x${rows}+${lx}+${ry}]" im.tga)
ff=(ffmpeg -hide_banner -loglevel error -nostdin -y -i left.tga -i right.tga
  -filter_complex "[0:v]format=rgb24,crop=${cols}:${rows}:${lx}:${ly}[l];[1:v]format=rgb24,crop=${cols}:${rows}:${rx}:${ry}[r];[l][r]hstack=inputs=2,stereo3d=in=sbsl:out=arcc"
  -frames:v 1 -rle 0 ff.tga)

printf 'pair: %d x %d, coloured, dx %d, dy %d, brightness 0, in %s; %d cores\n' \
  "$width" "$height" "$dx" "$dy" "$tmp" "$(nproc)"
show() { printf '%-13s' "$1"; shift; printf ' %q' "$@"; printf '\n'; }
show ours: "${ours[@]}"
show tandem-batch: "${tb[@]}"
show ImageMagick: "${im[@]}"
show FFmpeg: "${ff[@]}"

"${ours[@]}"
"${tb[@]}"
"${im[@]}"
"${ff[@]}"

# Decodes uncompressed 24-bit TGA files to upright RGB, honouring each file's
# row order (bit 5 of the descriptor set: top row first), and compares.
"$python" - ours.tga batch.tga im.tga ff.tga <<'EOF'
import sys

def upright_rgb(path):
    data = open(path, 'rb').read()
    if len(data) < 18 or data[2] != 2 or data[16] != 24 or data[1] != 0:
        sys.exit(f'compare_tools: {path} is not an uncompressed 24-bit TGA')
    width = data[12] | data[13] << 8
    height = data[14] | data[15] << 8
    if data[17] & 0x10:
        sys.exit(f'compare_tools: {path} stores its columns right to left')
    start = 18 + data[0]
    size = width * height * 3
    bgr = data[start:start + size]
    if len(bgr) != size:
        sys.exit(f'compare_tools: {path} is shorter than its pixels')
    rgb = bytearray(size)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
    if not data[17] & 0x20:
        stride = width * 3
        rgb = b''.join(rgb[r * stride:(r + 1) * stride]
                       for r in range(height - 1, -1, -1))
    return width, height, bytes(rgb)

ours = upright_rgb(sys.argv[1])
failed = False
for path in sys.argv[2:]:
    other = upright_rgb(path)
    if other[:2] != ours[:2]:
        print(f'compare_tools: MISMATCH: {path} is {other[0]} x {other[1]}, '
              f'ours {ours[0]} x {ours[1]}', file=sys.stderr)
        failed = True
        continue
    if other[2] != ours[2]:
        at = next(i for i, (a, b) in enumerate(zip(ours[2], other[2])) if a != b)
        pixel = at // 3
        print(f'compare_tools: MISMATCH: {path} differs from ours first at '
              f'x {pixel % ours[0]}, y {pixel // ours[0]} (top row 0)',
              file=sys.stderr)
        failed = True
        continue
    print(f'pixels: {path} == ours.tga ({ours[0]} x {ours[1]})')
sys.exit(1 if failed else 0)
EOF

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
  if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

t_ours=() t_tb=() t_im=() t_ff=()
for ((r = 0; r < runs; r++)); do
  # One run of each per round, so that the machine's load drifts alike.
  t0=$(now_ms); "${ours[@]}"; t1=$(now_ms); t_ours+=($((t1 - t0)))
  t0=$(now_ms); "${tb[@]}"; t1=$(now_ms); t_tb+=($((t1 - t0)))
  t0=$(now_ms); "${im[@]}"; t1=$(now_ms); t_im+=($((t1 - t0)))
  t0=$(now_ms); "${ff[@]}"; t1=$(now_ms); t_ff+=($((t1 - t0)))
done

m_ours=$(median "${t_ours[@]}")
m_tb=$(median "${t_tb[@]}")
m_im=$(median "${t_im[@]}")
m_ff=$(median "${t_ff[@]}")
spread() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd' ' | awk '{printf "%s .. %s", $1, $2}'; }
printf '\nwall time per run, ms: median of %d fresh processes [lowest .. highest] (all runs)\n' "$runs"
printf '  window path   %8s  [%s]  (%s)\n' "$m_ours" "$(spread "${t_ours[@]}")" "${t_ours[*]}"
printf '  tandem-batch  %8s  [%s]  (%s)\n' "$m_tb" "$(spread "${t_tb[@]}")" "${t_tb[*]}"
printf '  ImageMagick   %8s  [%s]  (%s)\n' "$m_im" "$(spread "${t_im[@]}")" "${t_im[*]}"
printf '  FFmpeg        %8s  [%s]  (%s)\n' "$m_ff" "$(spread "${t_ff[@]}")" "${t_ff[*]}"
awk -v o="$m_ours" -v b="$m_tb" -v i="$m_im" -v f="$m_ff" 'BEGIN {
  best = i < f ? i : f
  printf "window path:  ImageMagick / it %.2f, FFmpeg / it %.2f (goal >= 3.5: %s)\n",
    i / o, f / o, ((f / o >= 3.5) ? "met" : "MISSED")
  printf "tandem-batch: ImageMagick / it %.2f, FFmpeg / it %.2f (goal >= 6: %s)\n",
    i / b, f / b, ((f / b >= 6) ? "met" : "MISSED")
}'
