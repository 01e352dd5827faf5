#!/usr/bin/env bash
# Another start beside a Zandrel that runs but does not answer (stopped, or hung), and where the
# folder for the running instance's socket is not the user's own. A stand-in instance
# (fake_instance) listens where Zandrel looks, answers "ok" to each command and writes it down:
#   - stopped, it is not taken for none: a plain start, --show and --connect say that one runs
#     but does not answer and end with status 1, within the send's few seconds, even once its queue
#     of connections is full; --toggle-lock says it did not answer; --new-instance starts all the
#     same;
#   - without XDG_RUNTIME_DIR, a folder in the temporary folder that is open to others, or that
#     another user made (as root only: it needs the test user zandrel-test), is refused with the
#     reason, and the stand-in listening in it receives nothing.
# The starts without a command need a Qt platform: the offscreen one, which needs no display.
#   running_instance_test.sh <zandrel> <fake_instance> <work-dir>
set -euo pipefail
zandrel=$1 fake=$2 work=$3
rm -rf "${work:?}"
mkdir -p "$work"
source "$(dirname "$0")/../e2e/lib.sh"
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
unset DISPLAY WAYLAND_DISPLAY LANGUAGE LC_ALL LC_MESSAGES
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
# A stopped stand-in ends only once it runs again; runuser passes SIGTERM on to the one it runs.
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null && kill -CONT "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}

# `start_fake <socket> <received-file> [<command that runs it>...]`: sets fake_pid.
start_fake() {
  local socket=$1 received=$2
  shift 2
  rm -f "$work/fake.log"
  "$@" "$fake" "$socket" "$received" >"$work/fake.log" 2>&1 &
  fake_pid=$!
  pids+=("$fake_pid")
  wait_for 10 grep -q '^listening$' "$work/fake.log" || fail "the stand-in instance does not listen"
}
# `run <status> <arguments>...`: Zandrel, bounded, with the environment changes in run_env; its
# output in $out.
run_env=()
run() {
  local want=$1 status=0
  shift
  out=$(timeout 30 env "${run_env[@]}" "$zandrel" "$@" 2>&1) || status=$?
  [ "$status" -eq "$want" ] || fail "'zandrel $*' exited with $status, not $want: $out"
}
expect_said() { [[ $out == *"$1"* ]] || fail "$2 said: $out"; }

# A stand-in that answers takes the commands.
socket="$XDG_RUNTIME_DIR/zandrel-instance"
start_fake "$socket" "$work/received"
run 0 --toggle-lock
[ "$(cat "$work/received")" = toggle-lock ] || fail "the stand-in received: $(cat "$work/received")"

# Stopped, it hangs. Its queue takes two connections; the starts after them find it full.
kill -STOP "$fake_pid"
hung="zandrel: a Zandrel is running but not answering; end it, or start another with --new-instance"
run 1
expect_said "$hung" "a plain start beside a stopped instance"
run 1 --connect 777
expect_said "$hung" "--connect beside a stopped instance"
run 1 --toggle-lock
expect_said "zandrel: the running Zandrel did not answer" "--toggle-lock to a stopped instance"
run 1 --show
expect_said "$hung" "--show beside a stopped instance, whose queue is full"
run 1
expect_said "$hung" "a plain start beside a stopped instance whose queue is full"
[ "$(cat "$work/received")" = toggle-lock ] || fail "the stopped stand-in took commands"

# Asked to, a start goes on: it cannot take commands at the stopped one's socket, and says so.
"$zandrel" --new-instance >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
wait_for 30 grep -q "cannot take commands at $socket" "$work/second.log" || {
  ended "$second" && fail "--new-instance did not start: $(cat "$work/second.log")"
  fail "--new-instance did not start"
}
kill -TERM "$second"
wait_for 20 ended "$second" || fail "the second instance did not end on SIGTERM"
kill -TERM "$fake_pid" && kill -CONT "$fake_pid"

# Without XDG_RUNTIME_DIR: a folder of the program's own in the temporary folder.
shared="$work/shared-tmp"
mkdir -p "$shared"
chmod 0755 "$work" "$shared"
folder="$shared/zandrel-$(id -u)"
run_env=(-u XDG_RUNTIME_DIR TMPDIR="$shared")
refused() { echo "zandrel: not using $folder for the running Zandrel's socket: $1; set XDG_RUNTIME_DIR to a folder of your own (mode 0700)"; }

# None there yet: made for this user alone.
run 1 --toggle-lock
expect_said "zandrel: no Zandrel is running" "--toggle-lock with a new folder"
[ "$(stat -c %a "$folder")" = 700 ] || fail "the folder was made with mode $(stat -c %a "$folder")"
rm -rf "$folder"

# This user's own, but open to others: another user could have put the socket there.
mkdir -m 0755 "$folder"
start_fake "$folder/zandrel-instance" "$work/received-open"
run 1 --connect 777
expect_said "$(refused "its mode is 0755, not 0700")" "--connect with a folder open to others"
run 1
expect_said "$(refused "its mode is 0755, not 0700")" "a plain start with a folder open to others"
[ ! -s "$work/received-open" ] || fail "a socket in a folder open to others received: $(cat "$work/received-open")"
[ "$(stat -c %a "$folder")" = 755 ] || fail "the folder's mode was changed"
kill -TERM "$fake_pid"
rm -rf "$folder"

# Another user's, with a socket of theirs that answers as Zandrel would.
if [ "$(id -u)" -ne 0 ] || ! id zandrel-test >/dev/null 2>&1; then
  echo "SKIPPED: another user's folder (needs root and the user zandrel-test that scripts/install-deps.sh makes)"
else
  mkdir -m 0700 "$folder"
  chown zandrel-test: "$folder"
  start_fake "$folder/zandrel-instance" "$folder/received" runuser -u zandrel-test --
  other=$(id -u zandrel-test)
  run 1 --connect 777
  expect_said "$(refused "it belongs to user $other")" "--connect with another user's folder"
  run 1
  expect_said "$(refused "it belongs to user $other")" "a plain start with another user's folder"
  [ ! -s "$folder/received" ] || fail "another user's socket received: $(cat "$folder/received")"
fi

echo "PASS: a stopped instance is not taken for none, and no folder but the user's own carries commands"
