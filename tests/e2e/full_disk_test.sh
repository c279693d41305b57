#!/bin/bash
# A slot on a small disk: the end of a job is never lost to it. A container
# log larger than the disk is copied head and tail, fitted to the room left,
# and the finish file holds the status; a disk the container filled itself
# still gets its status file (quayside kept room for it); and when no room
# can be found at all, quayside's exit code is an error, never 0 with no
# status file (the client would run the finished job again).
. "$(dirname "$0")/lib.sh"

mount_small_slot 6m
trap 'umount "$SLOT_FS" 2> /dev/null; rm -rf "$WORK"' EXIT
echo 'FROM scratch' > "$SLOT_FS/Dockerfile"
JOB_DIR=$SLOT_FS
STANDALONE_NAME=$(standalone_name "$(cd "$JOB_DIR" && pwd -P)")
export STANDALONE_NAME

# The container has ended; its log is FAKE_LOG_BYTES of lines,
# between a first and a last line. FAKE_FILL says when the slot's disk
# filled up (a file of the job's, results.bin): "ps" while the container
# ran, "rm" after its log was copied. With FAKE_TAKE_ROOM quayside's room
# file went as well.
install_fake_engine podman '
fill_disk() {
  if [ "${FAKE_FILL:-}" = "$1" ] && [ ! -e results.bin ]; then
    [ -n "${FAKE_TAKE_ROOM:-}" ] && rm -f corvo_status_room
    dd if=/dev/zero of=results.bin bs=4k 2> /dev/null
  fi
}
case "$1" in
  ps) fill_disk ps; name=${4#name=^}; name=${name%\$}; echo "$name|Exited (0) now" ;;
  container) fill_disk rm ;;
  logs)
    echo "first line of the log"
    yes "line of the log" | head -c "$FAKE_LOG_BYTES"
    echo; echo "last line of the log" ;;
esac
exit 0'

# The status of the last run: the finish file, and no temporary exit.
expect_finished() {  # expect_finished CASE STATUS
  expect_eq "$1: exit code" 0 "$status"
  expect_eq "$1: corvo_finish_called" "$2" "$(cat "$JOB_DIR/corvo_finish_called" 2> /dev/null)"
  [ ! -e "$JOB_DIR/corvo_temporary_exit" ] || fail "$1: a temporary exit stands beside the finish file"
}

# 8 MB of log on a 6 MB disk, with the default cap of 16 MiB: what fits.
FAKE_LOG_BYTES=8000000 run_quayside
expect_finished "log larger than the disk" 0
grep -q "^first line of the log" "$JOB_DIR/stderr.txt" || fail "log larger than the disk: its head is missing"
grep -q "^last line of the log" "$JOB_DIR/stderr.txt" || fail "log larger than the disk: its tail is missing"
grep -qE "^   \.\.\. [0-9]+ bytes of the container's log left out here \(the slot's disk had [0-9]+ bytes free\) \.\.\.$" \
  "$JOB_DIR/stderr.txt" || fail "log larger than the disk: no line says what was left out and why"
grep -q "^stderr end$" "$JOB_DIR/stderr.txt" || fail "log larger than the disk: the log's end is missing"
grep -q "called corvo_finish(0)" "$JOB_DIR/stderr.txt" || fail "log larger than the disk: quayside's last lines are missing"
[ -e "$JOB_DIR/corvo_status_room" ] && fail "log larger than the disk: the room file is left behind"

# A temporary exit of an earlier run goes when the job finishes (run here
# without run_quayside, which would remove it first).
rm -f "$JOB_DIR/stderr.txt" "$JOB_DIR/corvo_finish_called"
printf '60\nan earlier run waited for the engine\n' > "$JOB_DIR/corvo_temporary_exit"
(cd "$JOB_DIR" && FAKE_LOG_BYTES=1000 PATH="$BIN_DIR:$PATH" timeout 120 "$QUAYSIDE") > "$WORK/log" 2>&1
status=$?
expect_finished "stale temporary exit" 0

# The container filled the disk: the room kept at start-up takes the status.
FAKE_FILL=ps FAKE_LOG_BYTES=100000 run_quayside
expect_finished "disk filled by the container" 0
rm -f "$JOB_DIR/results.bin"

# The disk filled after the log was copied, and the room went too: the copy
# is cut, its head and tail kept, and the status written then.
FAKE_FILL=rm FAKE_TAKE_ROOM=1 FAKE_LOG_BYTES=8000000 run_quayside
expect_finished "disk filled after the copy" 0
grep -q "^first line of the log" "$JOB_DIR/stderr.txt" || fail "disk filled after the copy: the log's head is missing"
grep -q "^last line of the log" "$JOB_DIR/stderr.txt" || fail "disk filled after the copy: the log's tail is missing"
grep -qE "^   \.\.\. [0-9]+ bytes of the container's log left out here \(the slot's disk is full\) \.\.\.$" \
  "$JOB_DIR/stderr.txt" || fail "disk filled after the copy: no line says the copy was cut"
grep -q "called corvo_finish(0)" "$JOB_DIR/stderr.txt" || fail "disk filled after the copy: quayside's last lines are lost"
rm -f "$JOB_DIR/results.bin"

# The container filled the disk and took the room away too: no status file
# can be written; the exit code says the job failed, never 0.
FAKE_FILL=ps FAKE_TAKE_ROOM=1 FAKE_LOG_BYTES=100000 run_quayside
[ "$status" -ne 0 ] || fail "no room at all: exit code 0 with no status file"
expect_eq "no room at all: exit code" 153 "$status"
[ ! -e "$JOB_DIR/corvo_finish_called" ] || fail "no room at all: a finish file appeared"
rm -f "$JOB_DIR/results.bin"

finish_test
