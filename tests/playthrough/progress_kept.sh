#!/usr/bin/env bash
# Hearts collected on the collection screen reach the disk however the game ends: sent to the
# background and then killed (as a phone ends an app it keeps in the background), or told to
# quit. Each time a fresh process reads the money back from the settings file.
# Usage: progress_kept.sh VELUMINE
set -euo pipefail
velumine=$1
work=$(mktemp -d)
game_pid=
cleanup() {
  if [ -n "$game_pid" ]; then kill -9 "$game_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "progress_kept: $*" >&2; tail -n 20 "$work"/log*.txt >&2 || true; exit 1; }

run() {  # run DATA SCRIPT-FILE LOG: the game headless, the script on standard input
  "$velumine" --headless --no-java --data "$1" --script - <"$2" 2>"$3"
}

# To the collection screen with its first visit's full screen of hearts, then a finger over all
# of it. The screen is left before the next spawn (6 s), which would save the money by itself.
collect() {
  echo "set story_scene int 1"
  echo "wait 2.6"
  echo "tap Panel_ui/btn_get"
  echo "wait 0.6"
  echo "print scene"
  echo "touch down 20 240"
  for y in $(seq 250 40 1050); do
    for x in $(seq 20 40 620); do echo "touch move $x $y"; done
  done
  echo "touch up 620 1050"
  echo "wait 2"
  echo "print money"
}

money_of() { sed -n 's/^money = //p' "$1"; }

# --- background, then the process is killed ---
data="$work/killed"
mkfifo "$work/in"
run "$data" "$work/in" "$work/log1.txt" >"$work/out1.txt" &
game_pid=$!
exec 3>"$work/in"
{ collect; echo "background"; echo "print scene"; } >&3
# The line after `background` shows the step is done; then the end comes without warning.
for _ in $(seq 1 300); do
  [ "$(grep -c '^scene = ' "$work/out1.txt" || true)" -ge 2 ] && break
  sleep 0.1
done
[ "$(grep -c '^scene = ' "$work/out1.txt" || true)" -ge 2 ] || fail "the first run did not reach the background"
kill -9 "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=
exec 3>&-
grep -qx 'scene = GetScene' "$work/out1.txt" || fail "not on the collection screen: $(cat "$work/out1.txt")"
collected=$(money_of "$work/out1.txt")
[ -n "$collected" ] && [ "$collected" -gt 0 ] || fail "no hearts collected: $(cat "$work/out1.txt")"
echo "print key money double" >"$work/check.vscript"
run "$data" "$work/check.vscript" "$work/log2.txt" >"$work/out2.txt" || fail "the check run failed"
[ "$(cat "$work/out2.txt")" = "key money = $collected" ] ||
  fail "killed in the background: collected $collected, the next run reads $(cat "$work/out2.txt")"

# --- quit ---
data="$work/quit"
{ collect; echo "quit"; } >"$work/quit.vscript"
run "$data" "$work/quit.vscript" "$work/log3.txt" >"$work/out3.txt" || fail "the quit run failed"
collected=$(money_of "$work/out3.txt")
[ -n "$collected" ] && [ "$collected" -gt 0 ] || fail "no hearts collected: $(cat "$work/out3.txt")"
run "$data" "$work/check.vscript" "$work/log4.txt" >"$work/out4.txt" || fail "the check run failed"
[ "$(cat "$work/out4.txt")" = "key money = $collected" ] ||
  fail "quit: collected $collected, the next run reads $(cat "$work/out4.txt")"
echo "progress kept: $collected hearts"
