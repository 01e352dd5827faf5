#!/usr/bin/env bash
# The X server goes away under a running Zandrel (a desktop that ends, an Xwayland that goes with
# its compositor) while it is in a room of the demo service with the chat log on. Checks: Zandrel
# ends by itself within seconds, saying why; it stopped its session and wrote the chat log and the
# settings first; and nothing of it is used after it was freed (the sanitizers' report is empty).
#   display_gone_test.sh <zandrel> <zandrel-demo> <work-dir>
set -euo pipefail

zandrel=$1 demo=$2 work=$3
mkdir -p "$work"
rm -rf "${work:?}"/*
source "$(dirname "$0")/lib.sh"
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME/Zandrel"
printf '[log]\nenabled=true\n' >"$XDG_CONFIG_HOME/Zandrel/Zandrel.conf"

start_display 1280x800
xvfb_pid=${pids[-1]}
start_demo 0
start_zandrel_joining --connect 123
joined() { grep -q "^demo: joined room 123\$" "$work/demo.log"; }
wait_for 20 joined || fail "Zandrel did not join room 123"
sleep 3  # lines of the room reach the overlay and the log

kill -KILL "$xvfb_pid"
wait_for 15 ended "$zandrel_pid" || fail "Zandrel did not end when its X server went"
grep -q "the window system ended the program" "$work/zandrel.log" ||
  fail "Zandrel ended without stopping and writing first"
grep -q "ERROR: AddressSanitizer\|ERROR: LeakSanitizer\|ThreadSanitizer\|runtime error" "$work/zandrel.log" &&
  fail "a sanitizer saw a fault at the end: $(grep -m 3 -A 12 ERROR "$work/zandrel.log")"
logged=$(find "$XDG_DATA_HOME" -type f -name '*.txt' -size +0 | head -n 1)
[ -n "$logged" ] || fail "no chat log was written under $XDG_DATA_HOME"
grep -q "^\[overlay\]" "$XDG_CONFIG_HOME/Zandrel/Zandrel.conf" || fail "the settings were not written"
echo "PASS: Zandrel ended cleanly when its X server went"
