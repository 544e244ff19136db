#!/usr/bin/env bash
# Installs the build to a fresh prefix and plays the installed game from there: headless, with the
# Java side live, reading its content from the prefix (a title changed there shows). Also checks
# the menu entry and the icon. Usage: installed.sh BUILD_DIR WORK_DIR
set -euo pipefail
. "$(dirname "$0")/play_installed.sh"
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.txt"

fail() { echo "installed: $*" >&2; exit 1; }
for f in bin/velumine lib/libvelumine.so share/velumine/velumine.jar share/velumine/res/json/story.json \
         share/applications/velumine.desktop share/icons/hicolor/256x256/apps/velumine.png; do
  [ -s "$prefix/$f" ] || fail "$f was not installed"
done
grep -qx "Exec=$prefix/bin/velumine" "$prefix/share/applications/velumine.desktop" || fail "the menu entry does not run $prefix/bin/velumine"
grep -qx 'Icon=velumine' "$prefix/share/applications/velumine.desktop" || fail "the menu entry names no icon"
# A PNG of 256 x 256: the width and height words of its header.
[ "$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/256x256/apps/velumine.png" | tr -d ' \n')" = 0000010000000100 ] \
  || fail "the icon is not a 256 x 256 PNG"

# The launcher loads the library installed beside it, not the one in the build tree.
# (ldd's output kept first: grep -q stops reading at the match, and under pipefail ldd's broken
# pipe would fail the check now and then.)
libs=$(ldd "$prefix/bin/velumine")
grep -q "libvelumine.so => $prefix/bin/../lib/libvelumine.so" <<<"$libs" \
  || fail "the launcher does not load $prefix/lib/libvelumine.so"
[ "$("$prefix/bin/velumine" --version)" = "velumine 1.0.0" ] || fail "--version"

# The content is the prefix's own: a chapter title changed there is what the game shows.
sed -i 's/第一章 门缝里的心/第一章 装好了/' "$prefix/share/velumine/res/json/subtitle.json"
play_installed "$prefix/bin/velumine" "$work" "第一章 装好了" installed
rm -rf "$work"
