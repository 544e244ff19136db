#!/usr/bin/env bash
# Plays a script headless from a fresh data folder and compares what it printed with the expected
# transcript. Usage: run.sh VELUMINE SCRIPT EXPECTED [LAUNCHER OPTION...]
set -euo pipefail
velumine=$1 script=$2 expected=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$velumine" --headless --data "$work/data" "$@" --script "$script" >"$work/printed.txt" 2>"$work/log.txt"
# Paths into this run's folder (the share pictures handed to the Java side) read as WORK/.
sed "s|$work/|WORK/|g" "$work/printed.txt" >"$work/actual.txt"
if ! diff -u "$expected" "$work/actual.txt"; then
  echo "transcript differs (log tail below)" >&2
  tail -20 "$work/log.txt" >&2
  exit 1
fi
# Every screenshot the script asks for must have been written.
for shot in $(awk '$1 == "screenshot" { print $2 }' "$script"); do
  test -s "$shot" || { echo "screenshot $shot was not written" >&2; exit 1; }
done
