#!/usr/bin/env bash
# A few seconds of the game in a real window, as a player starts it (Java side live), stopped the
# way a desktop session stops a program: nothing may reach the terminal, and the log file in the
# data folder has the lines instead. With --verbose the same lines reach the terminal too.
# Usage: quiet_window.sh VELUMINE WORK_DIR. Status 77 (skipped) without a display.
set -euo pipefail
velumine=$1 work=$2
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || { echo "no display"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
fail() { echo "quiet_window: $*" >&2; exit 1; }

status=0
timeout -s TERM 4 "$velumine" --data "$work/data" >"$work/terminal.txt" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the window ended by itself (status $status): $(cat "$work/terminal.txt")"
[ ! -s "$work/terminal.txt" ] || fail "the terminal got: $(head -5 "$work/terminal.txt")"
grep -q 'JavaHost: Java VM started' "$work/data/velumine.log" || fail "the log file lacks the launch lines"
grep -q 'AdBanner: banner shown' "$work/data/velumine.log" || fail "the log file lacks the game's lines"

status=0
timeout -s TERM 4 "$velumine" --verbose --data "$work/verbose" >"$work/terminal.txt" 2>&1 || status=$?
[ "$status" -eq 124 ] || fail "the verbose window ended by itself (status $status)"
grep -q 'AdBanner: banner shown' "$work/terminal.txt" || fail "--verbose left the terminal empty"
rm -rf "$work"
