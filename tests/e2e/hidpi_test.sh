#!/usr/bin/env bash
# The overlay on a HiDPI output: KWin or sway nested in an Xvfb, one output at scale 2 (or 1.5),
# the desktop 1280x800 in its own units, a fullscreen game, Zandrel joining a room of the demo
# service. Checks, from the screen (the Xvfb shows the output's real pixels):
#   - the overlay stands where it stands at scale 1, in the desktop's units;
#   - it is drawn at the output's scale, not pixel-doubled: the text's sharp edges fall inside the
#     blocks of scale x scale pixels as often as between them (a buffer of the widgets' own size,
#     scaled up by the compositor, has every sharp edge between two blocks, or none at all);
#   - Zandrel, the compositor and the overlay are still there after 20 s at that scale.
#   hidpi_test.sh <kwin|sway> <scale> <zandrel> <zandrel-demo> <click-target> <work-dir>
set -euo pipefail

compositor=$1 scale=$2 zandrel=$3 demo=$4 target=$5 work=$6
mkdir -p "$work"
rm -rf "${work:?}"/*
source "$(dirname "$0")/lib.sh"

# Pixels of the output for $1 units of the desktop.
px() { awk -v s="$scale" -v u="$1" 'BEGIN { printf "%d", u * s + 0.5 }'; }
output_scale=$scale
output_size=$(px 1280)x$(px 800)
start_display "$output_size"
xvfb=$DISPLAY
socket_name=zandrel-hidpi-$compositor-$$
trap 'pkill -f -- "$socket_name" 2>/dev/null || true; pkill -f -- "$work/session-start.sh" 2>/dev/null || true
  cleanup' EXIT
source "$(dirname "$0")/compositors.sh"
start_compositor "$compositor"
export XDG_SESSION_TYPE=wayland DISPLAY=$session_display
unset QT_QPA_PLATFORM

start_demo 0
as_desktop "$target" --fullscreen-game ff8000 >"$work/game.log" 2>&1 &
pids+=($!)
as_desktop "$zandrel" --lookup-host "127.0.0.1:$port" --connect 123 >>"$work/zandrel.log" 2>&1 &
zandrel_pid=$!
pids+=($zandrel_pid)
wait_for 20 grep -q "the overlay is shown on a layer shell" "$work/zandrel.log" || fail "the overlay is not on a layer surface"
case $scale in
  2) drawn="at scale 2$" ;;
  1.5) drawn="at scale 1.5 (fractional)" ;;
  *) fail "no expectation for scale $scale" ;;
esac
wait_for 10 grep -q "the overlay is drawn $drawn" "$work/zandrel.log" || fail "the overlay is not drawn $drawn"

# The overlay's place at scale 1 (993,178 267x444 on a 1280x800 desktop), in the output's pixels;
# the translucent black over the game's orange inside it, the orange outside.
ox=$(px 993) oy=$(px 178) ow=$(px 267) oh=$(px 444)
overlay_in_place() {
  screenshot "$work/screen.png"
  colour_at $((ox + 3)) $((oy + oh / 2)) $under_overlay && colour_at $((ox - 3)) $((oy + oh / 2)) $game_orange &&
    colour_at $((ox + ow / 2)) $((oy + oh - 3)) $under_overlay && colour_at $((ox + ow / 2)) $((oy + oh + 3)) $game_orange
}
wait_for 10 overlay_in_place || fail "the overlay is not at $ox,$oy ${ow}x$oh pixels (see $work/screen.png)"

# Sharp edges along the rows of the overlay's inside: a step of more than 96 in grey between two
# neighbouring pixels, counted apart for a step inside a block of the scale's pixels (between
# pixels 2k and 2k+1 from the surface's left edge, at scale 2) and between two blocks.
edges() {
  screenshot "$work/screen.png"
  local x=$((ox + 8)) y=$((oy + 8)) w=$((ow - 16)) h=$((oh - 16))
  convert "$work/screen.png" -crop "${w}x$h+$x+$y" -colorspace Gray -depth 8 gray:- | od -An -v -tu1 -w"$w" |
    awk -v inner_parity=$(((x - ox) % 2)) '{
      for (i = 1; i < NF; ++i) {
        d = $(i + 1) - $i; if (d < 0) d = -d
        if (d > 96) { if ((i - 1) % 2 == inner_parity) ++inside; else ++between }
      }
    } END { printf "%d %d\n", inside, between }'
}
enough_text() { read -r inside between <<<"$(edges)"; [ $((inside + between)) -ge 400 ]; }
wait_for 20 enough_text || fail "too little text in the overlay (see $work/screen.png)"
echo "sharp edges inside blocks: $inside, between blocks: $between"
[ $((inside * 3)) -ge "$between" ] ||
  fail "the overlay's text is scaled up, not drawn at scale $scale: $inside sharp edges inside blocks, $between between"

# Twenty seconds on: everything still there (a layer surface at scale 2 was once seen to end the
# compositor's connection to its X server after about 11 s).
sleep 20
ended "$zandrel_pid" && fail "Zandrel ended at scale $scale"
compositor_alive() { if [ "$compositor" = sway ]; then pgrep -f -- "$work/sway.conf"; else pgrep -f -- "$socket_name"; fi; }
compositor_alive >/dev/null || fail "the compositor ended"
wait_for 5 overlay_in_place || fail "the overlay is gone after 20 s (see $work/screen.png)"
grep -q "connection broke\|connection failed" "$work/zandrel.log" && fail "a connection broke: $(cat "$work/zandrel.log")"
[ -n "${SCREENSHOT_DIR:-}" ] && cp "$work/screen.png" "$SCREENSHOT_DIR/hidpi-$compositor-$scale.png"
echo "PASS: $compositor at scale $scale"
