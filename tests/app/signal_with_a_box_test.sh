#!/usr/bin/env bash
# A signal ends the program as a close does, whatever is open: here the box of a refused room,
# which runs an event loop of its own over the main window. The real binary on an X server of its
# own (Xvfb) joins room 123 of its own demo service with the chat log on; a second start asks it for
# room 902, which the service refuses, and the box "提示" opens. One signal (TERM, INT, HUP in turn)
# must end it, with status 0, soon, and room 123's log holds whole lines.
#   signal_with_a_box_test.sh <zandrel> <zandrel-demo> <work-dir>
set -euo pipefail

zandrel=$1 demo=$2 work=$3
mkdir -p "$work"
rm -rf "${work:?}"/*
source "$(dirname "$0")/../e2e/lib.sh"
export LANG=C.UTF-8 LC_ALL=C.UTF-8

start_display 1024x768
start_demo 0

# The box's window, shown: its caption is the program's "提示".
box_shown() { xdotool search --onlyvisible --name '^提示$' >/dev/null 2>&1; }

for signal in TERM INT HUP; do
  export XDG_CONFIG_HOME="$work/config-$signal" XDG_DATA_HOME="$work/data-$signal"
  export XDG_RUNTIME_DIR="$work/runtime-$signal"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/Zandrel"
  printf '[log]\nenabled=1\n' >"$XDG_CONFIG_HOME/Zandrel/Zandrel.conf"
  err="$work/zandrel-$signal.log"
  "$zandrel" --lookup-host "127.0.0.1:$port" --connect 123 2>"$err" >/dev/null &
  pid=$!
  pids+=($pid)
  logged() { [ "$(cat "$XDG_DATA_HOME"/zandrel/logs/room-123-*.txt 2>/dev/null | wc -l)" -ge 3 ]; }
  wait_for 30 logged || fail "no chat of room 123 reached the log (SIG$signal)"
  "$zandrel" --connect 902 >>"$work/second-start.log" 2>&1 || fail "the second start was not taken (SIG$signal)"
  wait_for 30 box_shown || fail "the refused room's box did not open (SIG$signal)"
  kill -s "$signal" "$pid"
  if ! wait_for 5 ended "$pid"; then
    kill -s "$signal" "$pid"  # a second signal ends the test sooner; the fault is told either way
    fail "one SIG$signal did not end Zandrel while its box was open"
  fi
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "Zandrel ended with status $status on SIG$signal with its box open"
  torn=$(cat "$XDG_DATA_HOME"/zandrel/logs/room-123-*.txt | awk -F'\t' 'NF != 3' | wc -l)
  [ "$torn" -eq 0 ] || fail "room 123's log holds lines that are not whole (SIG$signal)"
  echo "SIG$signal with the box open: ended with status 0; room 123's log whole"
done
echo "PASS: one signal ends Zandrel with its box open, as a close does"
