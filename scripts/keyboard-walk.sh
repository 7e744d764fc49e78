#!/usr/bin/env bash
# The keyboard walk (tests/walk/test_keyboard_walk.cpp) on real X11 windows:
# a virtual screen the size of a 1366 × 768 laptop, a window manager that
# gives the keyboard to the window in front, and the whole application
# driven by key events alone against a real veltrona-server.
#
#   scripts/keyboard-walk.sh [path/to/test_walk]      (default: build/tests/test_walk)
#
# VELTRONA_WALK_SHOTS=DIR saves a picture of the screen at each step.
# Exits 77 (ctest's "skipped") when Xvfb or a window manager is missing:
# scripts/install-deps.sh installs both.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
walk="${1:-$here/build/tests/test_walk}"
[ -x "$walk" ] || { echo "keyboard-walk: no program at $walk (build first)"; exit 1; }
command -v Xvfb >/dev/null || { echo "keyboard-walk: Xvfb is not installed"; exit 77; }
wm="$(command -v matchbox-window-manager || command -v twm || true)"
[ -n "$wm" ] || { echo "keyboard-walk: no window manager installed"; exit 77; }

# A display number nobody uses.
display=""
for n in $(seq 90 190); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "keyboard-walk: no free display"; exit 1; }

Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
if [ "$(basename "$wm")" = "matchbox-window-manager" ]; then
  DISPLAY="$display" "$wm" -use_titlebar no >/dev/null 2>&1 &
else
  DISPLAY="$display" "$wm" >/dev/null 2>&1 &
fi
wm_pid=$!
sleep 1

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$walk" test_keyboard_walk
