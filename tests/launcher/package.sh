#!/usr/bin/env bash
# Makes the Debian package from a build, checks what it holds and what it depends on, unpacks it
# into a temporary folder (no root, nothing installed) and plays the unpacked game headless from
# there, with the Java side live. Usage: package.sh BUILD_DIR WORK_DIR
set -euo pipefail
. "$(dirname "$0")/play_installed.sh"
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "package: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1) \
  || { cat "$work/cpack.txt" >&2; fail "cpack failed"; }
debs=("$work"/out/velumine_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -s "${debs[0]}" ] || fail "no single velumine_*.deb in $work/out"
deb=${debs[0]}

# What it holds: the launcher on PATH, the library, the jar and the content, the menu entry and
# its icon in the hicolor theme.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents.txt"
for f in /usr/bin/velumine /usr/lib/libvelumine.so /usr/share/velumine/velumine.jar \
         /usr/share/velumine/res/json/story.json /usr/share/velumine/res/scene/GameScene.csb \
         /usr/share/applications/velumine.desktop /usr/share/icons/hicolor/256x256/apps/velumine.png; do
  grep -qx "$f" "$work/contents.txt" || fail "the package lacks $f"
done
# Nothing of the build tree or the tests.
! grep -E '/(tests|CMakeFiles)/|\.o$' "$work/contents.txt" || fail "the package holds build or test files"

# Dependencies: those of the linked libraries, found by dpkg-shlibdeps, and the run-time ones.
depends=$(dpkg-deb -f "$deb" Depends)
for want in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libpng16-16 libdeflate0 libsqlite3-0 \
            libc6 openjdk-17-jre-headless libicu72 libfontconfig1 fonts-wqy-microhei; do
  [[ $depends == *"$want"* ]] || fail "Depends lacks $want: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = velumine ] || fail "the package is not named velumine"

# Unpacked as the system would lay it out, under a temporary root.
root=$work/root
dpkg-deb -x "$deb" "$root"
grep -qx 'Exec=/usr/bin/velumine' "$root/usr/share/applications/velumine.desktop" \
  || fail "the menu entry does not run /usr/bin/velumine by its absolute path"
libs=$(ldd "$root/usr/bin/velumine")  # kept first: grep -q would break ldd's pipe
grep -q "libvelumine.so => $root/usr/bin/../lib/libvelumine.so" <<<"$libs" \
  || fail "the unpacked launcher does not load the unpacked library"
play_installed "$root/usr/bin/velumine" "$work" "第一章 门缝里的心" unpacked
# It read the unpacked content, not the source tree's.
grep -q "$root/usr/share/velumine/velumine.jar" "$work/log.txt" || fail "the Java side did not come from the package"
rm -rf "$work"
