#!/bin/bash
# A job on real Podman in a slot on a 6 MB tmpfs (busybox takes 2 MB of
# it). A container that prints 5 MB and exits 0: its log is copied head and
# tail within the room left, the finish file holds 0, and the container and
# image are gone. A container that fills the slot with its own file: the
# finish file still holds its status.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/podman_lib.sh"

mount_small_slot 6m
JOB_DIR=$SLOT_FS
STANDALONE_NAME=$(standalone_name "$(cd "$JOB_DIR" && pwd -P)")
full_disk_cleanup() {
  podman rm -f "$STANDALONE_NAME" > /dev/null 2>&1
  podman image rm -f "$STANDALONE_NAME" > /dev/null 2>&1
  umount "$SLOT_FS" 2> /dev/null
  podman_cleanup
}
trap full_disk_cleanup EXIT

cp /bin/busybox "$JOB_DIR/busybox"
cat > "$JOB_DIR/Dockerfile" <<'DOCKERFILE'
FROM scratch
COPY busybox /bin/busybox
RUN ["/bin/busybox", "--install", "-s", "/bin"]
CMD ["/bin/sh", "-c", "echo first line of the log; if [ -e /app/fill ]; then dd if=/dev/zero of=/app/results.bin bs=4k 2> /dev/null; else seq 1 1000000 | sed 's/^/line of the log /' | head -c 5000000; echo; fi; echo last line of the log"]
DOCKERFILE

run_quayside
expect_eq "5 MB log: exit code" 0 "$status"
expect_eq "5 MB log: corvo_finish_called" 0 "$(cat "$JOB_DIR/corvo_finish_called" 2> /dev/null)"
grep -q "^first line of the log" "$JOB_DIR/stderr.txt" || fail "5 MB log: its head is missing"
grep -q "^last line of the log" "$JOB_DIR/stderr.txt" || fail "5 MB log: its tail is missing"
grep -qE "^   \.\.\. [0-9]+ bytes of the container's log left out here \(the slot's disk had [0-9]+ bytes free\) \.\.\.$" \
  "$JOB_DIR/stderr.txt" || fail "5 MB log: no line says what was left out and why"
expect_eq "5 MB log: container left" "absent" "$(container_status "$STANDALONE_NAME")"
image_present "$STANDALONE_NAME" && fail "5 MB log: the job's image was left behind"

: > "$JOB_DIR/fill"
run_quayside
expect_eq "slot filled by the container: exit code" 0 "$status"
expect_eq "slot filled by the container: corvo_finish_called" 0 \
  "$(cat "$JOB_DIR/corvo_finish_called" 2> /dev/null)"
[ -s "$JOB_DIR/results.bin" ] || fail "slot filled by the container: the container wrote no file"
expect_eq "slot filled by the container: container left" "absent" "$(container_status "$STANDALONE_NAME")"

finish_test
