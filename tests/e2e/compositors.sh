# The nested compositors of the Wayland tests, sourced after lib.sh by a test that has started its
# Xvfb (xvfb holds its display) and named its compositor's socket (socket_name). start_compositor
# <kwin|sway|mutter> starts one on the whole Xvfb: its output is output_size (default 1280x800)
# pixels at output_scale (default 1; KWin and sway only), so that the desktop is the output's size
# over its scale. It sets session_display (its Xwayland) and exports WAYLAND_DISPLAY; as_desktop
# runs a program as the desktop's user with its displays and folders. screenshot and colour_at read
# the screen as the compositor draws it.

output_size=${output_size:-1280x800}
output_scale=${output_scale:-1}
# Screenshots go through the Xvfb, that is through the compositor: they show what it draws,
# Wayland surfaces included.
screenshot() { DISPLAY=$xvfb import -window root "$1"; }
# A pixel of the game's orange, and the same under the overlay's translucent black (160/255).
game_orange=255,128,0 under_overlay=95,48,0
colour_at() {  # x y expected-colour: within a small distance, in the last $work/screen.png
  local seen
  seen=$(pixel "$work/screen.png" "$1" "$2")
  [ "$(colour_distance "$seen" "$3")" -le 16 ]
}

# The desktop's size: the output's over its scale, "WIDTH HEIGHT".
desktop_size() { awk -v s="$output_scale" -v size="$output_size" 'BEGIN { split(size, p, "x"); printf "%d %d", p[1] / s, p[2] / s }'; }

start_session_bus() {
  dbus-daemon --session --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
  pids+=($!)
  wait_for 10 test -s "$work/bus.address" || fail "no session bus"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
}

# The compositor; sets session_display (its Xwayland) and exports WAYLAND_DISPLAY for its clients.
start_kwin() {
  # The packaged binary carries a file capability that the kernel refuses here; a plain copy works,
  # under the same name.
  mkdir -p "$work/bin" "$work/kwin-config"
  cp /usr/bin/kwin_wayland "$work/bin/kwin_wayland"
  # No screen locker: there is no login manager to unlock it, and it would cover everything.
  printf '[Daemon]\nAutolock=false\nLockOnResume=false\n' >"$work/kwin-config/kscreenlockerrc"
  # The session's first program tells the test its displays, and then waits as a session does.
  cat >"$work/session-start.sh" <<EOF
#!/bin/sh
echo "session_display=\$DISPLAY wayland_display=\$WAYLAND_DISPLAY" >"$work/session.env.tmp"
mv "$work/session.env.tmp" "$work/session.env"
while kill -0 \$PPID 2>/dev/null; do sleep 1; done  # as long as KWin runs
EOF
  chmod +x "$work/session-start.sh"
  start_session_bus
  # Its windowed output is given in the desktop's units, and is that times the scale in pixels.
  local desktop_width desktop_height
  read -r desktop_width desktop_height <<<"$(desktop_size)"
  XDG_CONFIG_HOME="$work/kwin-config" "$work/bin/kwin_wayland" --x11-display "$xvfb" \
    --xwayland --width "$desktop_width" --height "$desktop_height" --scale "$output_scale" --socket "$socket_name" "$work/session-start.sh" \
    >"$work/kwin.log" 2>&1 &
  pids+=($!)
  wait_for 40 test -s "$work/session.env" || fail "KWin did not start its session"
  eval "$(cat "$work/session.env")"
  export WAYLAND_DISPLAY=$wayland_display
}

# Runs a program of the desktop: as the desktop's user, with its displays and folders.
as_desktop() { "$@"; }

start_sway() {
  local user=${ZANDREL_TEST_USER:-zandrel-test}
  id "$user" >/dev/null 2>&1 || fail "no user $user to run sway as (scripts/install-deps.sh makes one)"
  # The desktop's user must reach the programs and the test's folder; a checkout in a folder that
  # only root may enter cannot be tested this way.
  if ! runuser -u "$user" -- test -x "$zandrel" -a -x "$target" -a -w "$work"; then
    chmod a+rwx "$work" 2>/dev/null || true
    runuser -u "$user" -- test -x "$zandrel" -a -x "$target" -a -w "$work" || {
      echo "SKIP: $user cannot run the programs under $(dirname "$zandrel")"
      exit 77
    }
  fi
  local runtime="$work/sway-runtime"
  mkdir -p -m 0700 "$runtime" "$work/sway-config"
  cat >"$work/session-start.sh" <<END
#!/bin/sh
echo "session_display=\$DISPLAY wayland_display=\$WAYLAND_DISPLAY" >"$runtime/session.env.tmp"
mv "$runtime/session.env.tmp" "$runtime/session.env"
END
  chmod 0755 "$work/session-start.sh"
  cat >"$work/sway.conf" <<END
output * resolution $output_size position 0 0 scale $output_scale bg #204060 solid_color
default_border none
xwayland enable
exec $work/session-start.sh
END
  chown -R "$user" "$runtime" "$work/sway-config"
  chmod 0644 "$work/sway.conf"
  runuser -u "$user" -- env -i PATH="$PATH" HOME="$work/sway-config" DISPLAY="$xvfb" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
  pids+=($!)
  wait_for 40 test -s "$runtime/session.env" || fail "sway did not start its session"
  eval "$(cat "$runtime/session.env")"
  export WAYLAND_DISPLAY=$wayland_display
  # The desktop's programs run as its user; the test reads what they write.
  mkdir -p "$XDG_CONFIG_HOME"
  chown -R "$user" "$XDG_CONFIG_HOME"
  desktop_user=$user desktop_runtime=$runtime
  as_desktop() {
    runuser -u "$desktop_user" -- env -i PATH="$PATH" LANG="${LANG:-C.UTF-8}" HOME="$work/sway-config" XDG_RUNTIME_DIR="$desktop_runtime" \
      XDG_CONFIG_HOME="$XDG_CONFIG_HOME" DISPLAY="$session_display" WAYLAND_DISPLAY="$wayland_display" \
      XDG_SESSION_TYPE=wayland ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
      UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" ${QT_QPA_PLATFORM:+QT_QPA_PLATFORM=$QT_QPA_PLATFORM} "$@"
  }
}

start_mutter() {
  # Its nested output takes the size of a dummy mode; its Xwayland wants the cookie it made.
  start_session_bus
  MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x800 mutter --wayland --nested \
    --wayland-display "$socket_name" >"$work/mutter.log" 2>&1 &
  pids+=($!)
  wait_for 30 grep -q "Using public X11 display" "$work/mutter.log" || fail "Mutter did not start"
  local log
  log=$(cat "$work/mutter.log")
  session_display=${log#*Using public X11 display }
  session_display=${session_display%%,*}
  auth_file() { compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" >/dev/null; }
  wait_for 10 auth_file || fail "Mutter made no Xwayland cookie"
  local cookies
  cookies=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*")
  export XAUTHORITY=${cookies%%$'\n'*}
  export WAYLAND_DISPLAY=$socket_name
}

start_compositor() {
  case $1 in
    kwin) start_kwin ;;
    sway) start_sway ;;
    mutter) start_mutter ;;
    *) fail "no such compositor: $1" ;;
  esac
}
