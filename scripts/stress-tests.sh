#!/usr/bin/env bash
# Runs the whole test suite twice over (or ROUNDS times) on a busy machine:
# beside ctest, a CPU hog of twice the machine's cores keeps every core
# wanted, as on a shared CI machine at a load of twice its cores. A test that
# passes only on a quiet machine fails here. At the end it lists every test
# that failed in any round, with how often, and exits 1 if there was one.
#
#   scripts/stress-tests.sh [BUILD_DIR] [ROUNDS]   (default: build 2)
#
# The build directory must hold a finished build; each round's ctest log is
# kept in BUILD_DIR/stress/.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(cd "${1:-build}" && pwd)
ROUNDS=${2:-2}
CORES=$(nproc)
LOGS="$BUILD_DIR/stress"
mkdir -p "$LOGS"

HOG=()
stop_hog() {
  [ ${#HOG[@]} -gt 0 ] && kill "${HOG[@]}" 2>/dev/null
  wait "${HOG[@]}" 2>/dev/null
  HOG=()
}
trap stop_hog EXIT
for _ in $(seq $((2 * CORES))); do
  bash -c 'while :; do :; done' &
  HOG+=($!)
done
echo "== stress: ${#HOG[@]} busy loops on $CORES cores, $ROUNDS rounds of ctest --parallel $CORES"

declare -A FAILED=()
start=$SECONDS
for round in $(seq "$ROUNDS"); do
  log="$LOGS/round-$round.log"
  t0=$SECONDS
  (cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$CORES" --timeout 600) >"$log" 2>&1
  summary=$(grep -E "tests passed, [0-9]+ tests failed out of" "$log" | tail -1)
  echo "== round $round: ${summary:-no summary (see $log)} ($((SECONDS - t0)) s, load $(cut -d' ' -f1-3 /proc/loadavg))"
  # ctest lists the failures after "The following tests FAILED:" as
  #   <number> - <name> (<reason>)
  while read -r name; do
    FAILED[$name]=$((${FAILED[$name]:-0} + 1))
  done < <(sed -n '/The following tests FAILED:/,$p' "$log" |
             sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/p')
  [ -n "$summary" ] || FAILED["(round $round ended without a summary)"]=1
done
stop_hog

echo "== stress: $ROUNDS rounds in $((SECONDS - start)) s"
if [ ${#FAILED[@]} -eq 0 ]; then
  echo "== every test passed in every round"
  exit 0
fi
echo "== failed at least once:"
for name in "${!FAILED[@]}"; do
  printf '   %-50s %d of %d rounds\n' "$name" "${FAILED[$name]}" "$ROUNDS"
done | sort
exit 1
