#!/usr/bin/env bash
# Installs what is needed, builds everything and runs the whole test suite.
# Prints the wall and CPU time of each phase (install, configure, build,
# test), and a summary at the end, so a log shows where its time went.
set -euo pipefail
cd "$(dirname "$0")/.."

# The CPU time (user + system, seconds) of this shell's finished children,
# from /proc: a command substitution runs in a subshell, whose `times` would
# count only its own children.
TICKS=$(getconf CLK_TCK)
children_cpu() {
  local stat; stat=$(cat /proc/$$/stat)
  stat=${stat##*) }
  set -- $stat
  # After the name: state is field 3, so cutime and cstime (16, 17) are $14, $15.
  echo $(( (${14} + ${15}) / TICKS ))
}
SUMMARY=""
phase() {
  local name=$1; shift
  local t0=$SECONDS c0; c0=$(children_cpu)
  echo "== $name"
  local rc=0
  "$@" || rc=$?
  local line; line=$(printf '%-10s %5d s wall %6d s CPU' "$name" $((SECONDS - t0)) \
    $(( $(children_cpu) - c0 )))
  SUMMARY+="$line"$'\n'
  echo "== $line"
  return $rc
}
trap 'printf "\n== phases (%d cores)\n%s" "$(nproc)" "$SUMMARY"' EXIT

BUILD_DIR="${BUILD_DIR:-build}"
phase install ./scripts/install-deps.sh
phase configure cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_EXTRA_ARGS:-}
phase build cmake --build "$BUILD_DIR" --parallel "$(nproc)"
cd "$BUILD_DIR"
phase test ctest --output-on-failure --parallel "$(nproc)" --timeout 600
