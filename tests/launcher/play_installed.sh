# Sourced by installed.sh and package.sh: plays an installed launcher headless from WORK (a fresh
# data folder, the Java side live) into the main screen of chapter 1, and checks what it shows
# and which Java calls it made. The caller defines fail().
# play_installed LAUNCHER WORK TITLE WHAT: TITLE is chapter 1's title as the installed content has
# it; WHAT names the launcher in the failure lines ("installed", "unpacked").
play_installed() {
  local launcher=$1 work=$2 title=$3 what=$4
  cat >"$work/play.vscript" <<'SCRIPT'
set story_scene int 1
wait 2.6
print scene
print text Panel_bg/txt_subtitle
print calls
SCRIPT
  (cd "$work" && "$launcher" --headless --data "$work/data" --script "$work/play.vscript" \
    >"$work/out.txt" 2>"$work/log.txt") || { cat "$work/log.txt" >&2; fail "the $what launcher failed"; }
  cat >"$work/want.txt" <<WANT
scene = GameScene
text Panel_bg/txt_subtitle = $title
call getBannerHeight
call getBannerWidth
call getDeviceHeight
call sendAnalyticsScreen GameScene
WANT
  diff -u "$work/want.txt" "$work/out.txt" || fail "the $what game did not play as expected"
}
