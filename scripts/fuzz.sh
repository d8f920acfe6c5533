#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, address and
# undefined-behaviour sanitizers) and runs each for the time asked.
#
#   scripts/fuzz.sh [-w WORKERS] [SECONDS] [TARGET...]
#
# SECONDS per target (default 60; 0 runs until interrupted); TARGETs are tga,
# settings, save, batchcli and formats (default all, one after the other). WORKERS (default 1, at
# most 3 on a shared machine) fuzzing processes share each target's corpus.
# Seeds: fuzz/seeds/TARGET/, the shared tga-suite, and fuzz/crashes/TARGET/.
# New inputs go to the work corpus build-fuzz/corpus/TARGET/, which is kept
# between runs and never committed. Any crash, leak or hang is left in
# build-fuzz/artifacts/TARGET/ and makes the script fail; once fixed, its
# input belongs in fuzz/crashes/TARGET/ so that the replay test runs it.
# Each target runs in a fresh temporary folder of its own, as its current
# folder and its TMPDIR, which is removed afterwards: whatever a harness
# writes stays out of the checkout and out of the temporary directory.
set -euo pipefail
cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."
# shellcheck source-path=SCRIPTDIR/..
source scripts/setup.sh

lumivex_install_packages

workers=1
if [[ "${1:-}" == -w ]]; then
  workers=$2
  shift 2
fi
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]} > 0)) || targets=(tga settings save batchcli formats)
[[ "$seconds" =~ ^[0-9]+$ ]] || lumivex_fail "SECONDS must be a whole number: $seconds"
[[ "$workers" =~ ^[1-9][0-9]*$ ]] || lumivex_fail "WORKERS must be positive: $workers"

root=$PWD
data_dir=$(readlink -f ../shared/data)
declare -A seed_dirs=([tga]="$data_dir/tga-suite" [settings]="" [save]="" [batchcli]="" [formats]="")
declare -A dicts=([tga]=fuzz/tga.dict [settings]="" [save]="" [batchcli]="" [formats]=fuzz/formats.dict)
# The batch tool prints a line for every run; libFuzzer keeps its own output.
declare -A extra=([tga]="" [settings]="" [save]="" [batchcli]="-close_fd_mask=2" [formats]="")
for target in "${targets[@]}"; do
  [[ -v "seed_dirs[$target]" ]] || lumivex_fail "no fuzz target named $target"
done

if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
  lumivex_say "Configuring build-fuzz/"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DLUMIVEX_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
    lumivex_fail "CMake configuration of build-fuzz/ failed."
fi
lumivex_say "Building the fuzz targets in build-fuzz/"
cmake --build build-fuzz -j"$(nproc)" \
  --target "${targets[@]/%/_fuzzer}" || lumivex_fail "Build in build-fuzz/ failed."

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumivex-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# Runs a fuzz target with the scratch folder as its current folder and its
# TMPDIR, emptied before and after.
in_scratch() {
  find "$scratch" -mindepth 1 -delete
  (cd "$scratch" && TMPDIR=$scratch "$@")
  local result=$?
  find "$scratch" -mindepth 1 -delete
  return "$result"
}

status=0
for target in "${targets[@]}"; do
  fuzzer=$root/build-fuzz/fuzz/${target}_fuzzer
  corpus=$root/build-fuzz/corpus/$target
  artifacts=$root/build-fuzz/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  seeds=("$root/fuzz/seeds/$target")
  [[ -n "${seed_dirs[$target]}" ]] && seeds+=("${seed_dirs[$target]}")
  [[ -d fuzz/crashes/$target ]] && seeds+=("$root/fuzz/crashes/$target")
  options=(-artifact_prefix="$artifacts/" -timeout=30 -print_final_stats=1)
  [[ -n "${dicts[$target]}" ]] && options+=(-dict="$root/${dicts[$target]}")
  [[ -n "${extra[$target]}" ]] && options+=("${extra[$target]}")
  ((seconds > 0)) && options+=(-max_total_time="$seconds")
  ((workers > 1)) && options+=(-fork="$workers")

  lumivex_say "Fuzzing $target for ${seconds}s with $workers worker(s)"
  log=$root/build-fuzz/fuzz-$target.log
  before=$(find "$artifacts" -type f | wc -l)
  set +e
  in_scratch "$fuzzer" "${options[@]}" "$corpus" "${seeds[@]}" 2>&1 |
    tee "$log" | grep --line-buffered -vE '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)'
  result=${PIPESTATUS[0]}
  set -e
  if ((result != 0)) || (($(find "$artifacts" -type f | wc -l) > before)); then
    printf 'Fuzzing %s failed (exit %d); the log is %s, the inputs are in %s/:\n' \
      "$target" "$result" "$log" "$artifacts" >&2
    ls -t "$artifacts" >&2
    status=1
    continue
  fi

  # Keep the work corpus small: only inputs that add coverage stay.
  merged=$(mktemp -d "$corpus.merge.XXXXXX")
  if in_scratch "$fuzzer" -merge=1 "$merged" "$corpus" \
    >"$root/build-fuzz/merge-$target.log" 2>&1; then
    rm -rf "$corpus"
    mv "$merged" "$corpus"
  else
    rm -rf "$merged"
  fi
done
exit "$status"
