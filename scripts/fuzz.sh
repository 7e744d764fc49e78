#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-14 (AddressSanitizer + UBSan) in
# build-fuzz/ and runs one of them.
#
#   scripts/fuzz.sh TARGET [RUNS] [extra libFuzzer flags…]
#
# TARGET: server_requests, client_records, xlsx_reader, gstr2b_reader or
# tally_xml (or the full fuzz_… name).
# RUNS: inputs to run (default 1000000). The seeds come from
# fuzz/corpus/<target>/; new inputs the fuzzer keeps go to
# build-fuzz/corpus/<target>/, findings (crash-…, leak-…) to
# build-fuzz/findings/<target>/.
# Environment: FUZZ_JOBS (parallel jobs, default 1), BUILD_JOBS (default 3).
set -euo pipefail

cd "$(dirname "$0")/.."
ROOT=$(pwd)

if [ $# -lt 1 ]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
name=${1#fuzz_}
runs=${2:-1000000}
shift $(($# < 2 ? $# : 2))
target=fuzz_${name}
case "$name" in
  server_requests|client_records|xlsx_reader|gstr2b_reader|tally_xml) ;;
  *) echo "fuzz.sh: unknown target '$1' (server_requests, client_records, xlsx_reader, gstr2b_reader or tally_xml)" >&2; exit 2 ;;
esac

# Only this script needs them: the normal build and CI use g++.
PACKAGES=(clang-14 libfuzzer-14-dev)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "fuzz.sh: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD=$ROOT/build-fuzz
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT} CCACHE_NOHASHDIR=1
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$ROOT" -B "$BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRONA_BUILD_FUZZ=ON \
    -DVELTRONA_BUILD_TESTS=OFF -DVELTRONA_BUILD_BENCH=OFF -DVELTRONA_SPLIT_DWARF=OFF
fi
cmake --build "$BUILD" --parallel "${BUILD_JOBS:-3}" --target "$target"

corpus=$BUILD/corpus/$name
findings=$BUILD/findings/$name
mkdir -p "$corpus" "$findings"
dict_args=()
if [ "$name" = server_requests ]; then
  # The module paths and action names as the registry has them now, plus the
  # hand-written words (methods, flags, body keys).
  VELTRONA_FUZZ_WRITE_DICT="$BUILD/$name.dict" "$BUILD/fuzz/$target"
  cat "$ROOT/fuzz/$name.dict" >> "$BUILD/$name.dict"
  dict_args=(-dict="$BUILD/$name.dict")
elif [ -f "$ROOT/fuzz/$name.dict" ]; then
  dict_args=(-dict="$ROOT/fuzz/$name.dict")
fi

jobs_args=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
  jobs_args=(-fork="${FUZZ_JOBS}")
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$findings"
exec "$BUILD/fuzz/$target" -runs="$runs" -print_final_stats=1 -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$findings/" "${dict_args[@]}" "${jobs_args[@]}" "$@" \
  "$corpus" "$ROOT/fuzz/corpus/$name"
