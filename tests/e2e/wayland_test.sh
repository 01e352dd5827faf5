#!/usr/bin/env bash
# End to end on a Wayland desktop: a compositor nested in an Xvfb of its own, so that xdotool on the
# Xvfb drives the compositor's real input and a screenshot of the Xvfb shows everything the
# compositor draws, Wayland windows included. A fullscreen "game" in one colour holds the keyboard:
# a native Wayland window, or the same program through Xwayland. Zandrel starts as a desktop would
# start it (no platform chosen) and is driven by its commands (--connect, --toggle-lock), as a
# desktop's shortcuts would drive it, so that the game keeps the keyboard throughout. Checks, from
# the desktop's side:
#   - the overlay stands at the right edge, above the fullscreen game, translucent (the game's colour
#     darkened by the overlay's black, not hidden and not shown unchanged);
#   - the game keeps the focus when the overlay appears, and when it disappears and comes back;
#   - locked, a click on the overlay reaches the game below, where the desktop lets it (see
#     the table in docs/using.md); the handle stands above the overlay;
#   - a failure box (a refused room) leaves the game the keyboard.
#   wayland_test.sh <kwin|sway|mutter> <native|x11> <zandrel> <zandrel-demo> <click-target> <work-dir>
# sway refuses to run as root: it and the desktop's programs run as ZANDREL_TEST_USER (default
# zandrel-test, which scripts/install-deps.sh creates).
# With SCREENSHOT_DIR set, it leaves a screenshot of the desktop there.
set -euo pipefail

compositor=$1 game_platform=$2 zandrel=$3 demo=$4 target=$5 work=$6
mkdir -p "$work"
rm -rf "${work:?}"/*
source "$(dirname "$0")/lib.sh"

start_display 1280x800
xvfb=$DISPLAY
# The compositor's socket, named for this run, so that the test ends whatever carries the name. The
# desktop's session bus is a daemon of the test's own (dbus-run-session would leave its daemon
# behind when it is ended from outside), as are the session's first program and the document
# portal's file system in the runtime folder, which the desktop's portals start.
socket_name=zandrel-$compositor-$$
trap 'pkill -f -- "$socket_name" 2>/dev/null || true; pkill -f -- "$work/session-start.sh" 2>/dev/null || true
  fusermount3 -u "$XDG_RUNTIME_DIR/doc" 2>/dev/null || true; cleanup' EXIT
source "$(dirname "$0")/compositors.sh"
start_compositor "$compositor"
[ -n "$session_display" ] || fail "the compositor offers no Xwayland"
# On KWin, the desktop's portals on its session bus, as Plasma starts them: the lock key goes
# through the GlobalShortcuts portal there.
portal_kde=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
if [ "$compositor" = kwin ] && [ -x "$portal_kde" ] && [ -x /usr/libexec/xdg-desktop-portal ]; then
  export XDG_CURRENT_DESKTOP=KDE
  DISPLAY=$session_display "$portal_kde" >"$work/portal-kde.log" 2>&1 &
  pids+=($!)
  /usr/libexec/xdg-desktop-portal --replace >"$work/portal.log" 2>&1 &
  pids+=($!)
  portal_shortcuts=yes
fi
# From here on, programs start as the desktop's own would: with its displays.
export XDG_SESSION_TYPE=wayland DISPLAY=$session_display
unset QT_QPA_PLATFORM

# The desktop's own display (the Xwayland), for asking where its X11 clients are.
on_session() { DISPLAY=$session_display as_desktop "$@"; }
# Sets X, Y, WIDTH and HEIGHT of the desktop's X11 window $1.
session_geometry_of() {
  local info
  info=$(on_session xwininfo -id "$1")
  eval "$(awk -F: '/Absolute upper-left X/ { print "X=" $2+0 } /Absolute upper-left Y/ { print "Y=" $2+0 }
    /^ *Width/ { print "WIDTH=" $2+0 } /^ *Height/ { print "HEIGHT=" $2+0 }' <<<"$info")"
}
# Input goes through the Xvfb, as the screenshots do (compositors.sh): through the compositor.
click_at() { DISPLAY=$xvfb xdotool mousemove "$1" "$2" click 1; }
game_active() { local last; last=$(grep -E '^(active|inactive)$' "$work/game.log" || true); [ "${last##*$'\n'}" = "active" ]; }
# Where the compositor offers a layer shell (KWin, sway), the overlay is a layer surface, which no
# X11 tool sees: its place and presence are read from the screen. Elsewhere it is an X11 window of
# the Xwayland.
case $compositor in
  kwin | sway) layer_shell=yes ;;
  *) layer_shell=no ;;
esac
overlay_shown() {
  if [ "$layer_shell" = yes ]; then
    screenshot "$work/screen.png"
    colour_at $((993 + 3)) $((178 + 220)) $under_overlay
  else
    on_session xdotool search --onlyvisible --name '^Zandrel overlay$' >/dev/null
  fi
}
# The overlay's rectangle on the screen, from the pixels just inside and just outside its edges (its
# corners are rounded, so the edges are sampled in their middles).
overlay_at() {  # x y width height
  local x=$1 y=$2 w=$3 h=$4
  screenshot "$work/screen.png"
  colour_at $((x + 1)) $((y + h / 2)) $under_overlay && colour_at $((x - 2)) $((y + h / 2)) $game_orange &&
    colour_at $((x + w - 2)) $((y + h / 2)) $under_overlay && colour_at $((x + w + 1)) $((y + h / 2)) $game_orange &&
    colour_at $((x + w / 2)) $((y + 1)) $under_overlay && colour_at $((x + w / 2)) $((y - 2)) $game_orange &&
    colour_at $((x + w / 2)) $((y + h - 2)) $under_overlay && colour_at $((x + w / 2)) $((y + h + 1)) $game_orange
}
# A drag with the left button, in steps as a hand makes it.
drag() {  # from-x from-y to-x to-y
  DISPLAY=$xvfb xdotool mousemove "$1" "$2" mousedown 1
  local step
  for step in 1 2 3 4; do
    sleep 0.1
    DISPLAY=$xvfb xdotool mousemove $(($1 + ($3 - $1) * step / 4)) $(($2 + ($4 - $2) * step / 4))
  done
  sleep 0.2
  DISPLAY=$xvfb xdotool mouseup 1
}

# Where a click on the locked overlay reaches the game: the table in docs/using.md, measured. Through Xwayland,
# the overlay's empty input region lets a click through to X11 windows below it where the
# compositor asks Xwayland for the window under the pointer (Mutter), and to no window of another
# client where it does not (sway); a native Wayland window below it gets none.
# On a layer surface, the overlay's input region is the handle alone while locked, so a click goes to
# whatever is below, on every compositor that offers one.
case $compositor-$game_platform in
  mutter-x11 | kwin-* | sway-*) expect_click_through=yes ;;
  *) expect_click_through=no ;;
esac
expect_click_through=${EXPECT_CLICK_THROUGH:-$expect_click_through}
start_demo 0
game_env=(QT_QPA_PLATFORM=wayland)
[ "$game_platform" = x11 ] && game_env=(QT_QPA_PLATFORM=xcb)
QT_QPA_PLATFORM=${game_env[0]#QT_QPA_PLATFORM=} as_desktop "$target" --fullscreen-game ff8000 >"$work/game.log" 2>&1 &
pids+=($!)
wait_for 20 game_active || fail "the fullscreen game did not get the focus"

# Zandrel as a desktop starts it, told to join room 123 at once.
inactive_before=$(grep -c '^inactive$' "$work/game.log" || true)
as_desktop "$zandrel" --lookup-host "127.0.0.1:$port" --connect 123 >>"$work/zandrel.log" 2>&1 &
pids+=($!)
wait_for 20 overlay_shown || fail "the overlay did not appear"
if [ "$layer_shell" = yes ]; then
  grep -q "the overlay is shown on a layer shell" "$work/zandrel.log" || fail "the overlay is not on a layer surface"
  wait_for 5 overlay_at 993 178 267 444 || fail "the overlay is not at 993,178 267x444 (see $work/screen.png)"
else
  overlay=$(on_session xdotool search --onlyvisible --name '^Zandrel overlay$')
  overlay=${overlay%%$'\n'*}
  session_geometry_of "$overlay"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "993,178,267,444" ] || fail "overlay at $X,$Y ${WIDTH}x$HEIGHT, expected 993,178 267x444"
fi

# A start that joins a room by itself leaves the keyboard with the game: the main window stays in
# the tray (minimised, where the desktop has none) and nothing activates.
sleep 1
[ "$(grep -c '^inactive$' "$work/game.log" || true)" = "$inactive_before" ] ||
  fail "the start with --connect took the keyboard from the game"
game_active || fail "the game lost the focus to the start"
# (A click on the game all the same, as a streamer's hand makes one now and then.)
click_at 200 700
wait_for 10 game_active || fail "the game did not get the focus back"
activations=$(grep -c '^inactive$' "$work/game.log" || true)

# The overlay goes and comes back, as after a change of room: the game keeps the focus.
as_desktop "$zandrel" --disconnect || fail "--disconnect failed"
overlay_gone() { ! overlay_shown; }
wait_for 10 overlay_gone ||
  fail "the overlay stayed after --disconnect"
as_desktop "$zandrel" --connect 123 || fail "--connect failed"
wait_for 20 overlay_shown || fail "the overlay did not come back"
sleep 1
[ "$(grep -c '^inactive$' "$work/game.log" || true)" = "$activations" ] || fail "the overlay took the focus from the game"
game_active || fail "the game lost the focus"

# Above the game and translucent: a pixel of the overlay's margin is the game's orange darkened by
# the overlay's black at 160/255, neither the orange itself (below the game) nor black (opaque).
# (The compositor draws the overlay a frame or so after it maps.)
margin_translucent() {
  screenshot "$work/screen.png"
  seen=$(pixel "$work/screen.png" $((993 + 3)) $((178 + 220)))
  [ "$(colour_distance "$seen" 95,48,0)" -le 16 ]
}
wait_for 10 margin_translucent ||
  fail "the overlay's margin is $seen, not the game's orange under the translucent black (95,48,0)"
if [ -n "${SCREENSHOT_DIR:-}" ]; then
  mkdir -p "$SCREENSHOT_DIR"
  cp "$work/screen.png" "$SCREENSHOT_DIR/$compositor-$game_platform.png"
fi

# On KWin, the desktop binds the lock key for Zandrel through its GlobalShortcuts portal, and the key
# reaches it while the native game has the keyboard: the handle's disc (left of its padlock) turns
# the locked light grey, then back.
if [ "${portal_shortcuts:-}" = yes ]; then
  wait_for 20 grep -q "the desktop's shortcut portal binds the lock key Ctrl+Alt+L" "$work/zandrel.log" ||
    fail "the desktop's portal did not bind the lock key"
  handle_is() { screenshot "$work/screen.png"; colour_at $((993 + 267 - 23 + 4)) $((178 + 5 + 10)) "$1"; }
  DISPLAY=$xvfb xdotool key ctrl+alt+l
  wait_for 5 handle_is 161,136,110 || fail "Ctrl+Alt+L through the portal did not lock the overlay"
  DISPLAY=$xvfb xdotool key ctrl+alt+l
  wait_for 5 handle_is 74,49,23 || fail "Ctrl+Alt+L through the portal did not unlock the overlay"
  game_active || fail "the game lost the focus to the lock key"
fi

# Unlocked, the overlay follows a drag, and comes back with another; the game keeps the keyboard.
drag $((993 + 130)) $((178 + 300)) $((693 + 130)) $((218 + 300))
wait_for 5 overlay_at 693 218 267 444 || fail "the overlay did not follow the drag to 693,218 (see $work/screen.png)"
drag $((693 + 130)) $((218 + 300)) $((993 + 130)) $((178 + 300))
wait_for 5 overlay_at 993 178 267 444 || fail "the overlay did not come back to 993,178 (see $work/screen.png)"
# KWin takes the keyboard from the active window at a press on a layer surface, even one that asks
# for none (the table in docs/using.md): there the streamer clicks the game again, as after arranging anything.
if [ "$compositor" = kwin ]; then
  click_at 200 700
  wait_for 10 game_active || fail "the game did not get the focus back after the drag"
else
  game_active || fail "the game lost the focus to the drag"
fi
! grep -q "^press 1123 478$" "$work/game.log" || fail "a press on the unlocked overlay reached the game"
! grep -q "^press 1093 508$" "$work/game.log" || fail "the game had a press at 1093,508 before the test made one"

# Locked, a click on the overlay reaches the game below it.
as_desktop "$zandrel" --toggle-lock || fail "--toggle-lock failed"
sleep 0.5
# (Elsewhere than where the drag left the pointer: a hand moves before it clicks, and Xwayland on
# sway learns where the pointer is only from motion.)
presses_before=$(presses "$work/game.log")
click_at $((993 + 100)) $((178 + 330))
if [ "$compositor-$game_platform" = sway-x11 ]; then
  # The click reaches the game, but after the drag Xwayland on sway puts it elsewhere (measured: at
  # 1279,286) until the pointer has moved over the game; the table in docs/using.md.
  more_presses() { [ "$(presses "$work/game.log")" -gt "$presses_before" ]; }
  wait_for 5 more_presses || fail "a click on the locked overlay did not reach the game"
elif [ "$expect_click_through" = yes ]; then
  wait_for 5 grep -q "^press 1093 508$" "$work/game.log" || fail "a click on the locked overlay did not reach the game"
else
  sleep 1
  ! grep -q "^press 1093 508$" "$work/game.log" || fail "a click on the locked overlay reached the game; the table in docs/using.md says it does not"
fi
game_active || fail "the game lost the focus to the lock"

# The handle stands above the overlay: its disc, left of the padlock, has the locked light grey
# (235,235,235), however translucent the handle is drawn, not the overlay's darkened orange.
handle_shown() {
  screenshot "$work/screen.png"
  seen=$(pixel "$work/screen.png" $((993 + 267 - 23 + 4)) $((178 + 5 + 10)))
  [ "$(colour_distance "$seen" 95,48,0)" -gt 16 ]
}
wait_for 5 handle_shown || fail "the handle is not above the overlay (its middle is $seen)"

# A failure (a refused room) shows its box, and the game keeps the keyboard.
activations=$(grep -c '^inactive$' "$work/game.log" || true)
as_desktop "$zandrel" --connect 902 || fail "--connect failed"
box_shown() { on_session xdotool search --onlyvisible --name '^提示$' >/dev/null; }
wait_for 20 box_shown || fail "no failure box"
sleep 1
[ "$(grep -c '^inactive$' "$work/game.log" || true)" = "$activations" ] || fail "the failure box took the focus from the game"
echo "PASS: on $compositor with a $game_platform game: place, above, translucent, focus, lock, handle, failure box"
