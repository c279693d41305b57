#!/bin/bash
# On a volunteer's Podman, quayside touches only what it made. A foreign
# build running beside a job's build, which the client aborts midway,
# succeeds, while the job's own builder leaves nothing. A job whose client
# and quayside were killed and whose slot was then deleted is an orphan:
# the next job's start removes its container and image, and that job
# finishes 0; containers named like quayside's whose slot is there, and
# others' containers whose mount is gone, stay. A private store keeps the
# machine's other containers out of reach.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/podman_lib.sh"

use_private_store
foreign=""
private_cleanup() {
  [ -n "$foreign" ] && kill "$foreign" 2> /dev/null
  podman rm --all --force --time 0 > /dev/null 2>&1
  podman ps --all --external --format '{{.ID}}' 2> /dev/null | xargs -r podman rm --force > /dev/null 2>&1
  podman image rm --all --force > /dev/null 2>&1
  rm -rf "$WORK"
}
trap private_cleanup EXIT

# A foreign build, slow, begun before the job's and still running after it.
mkdir -p "$WORK/foreign"
cp /bin/busybox "$WORK/foreign/"
printf 'FROM scratch\nCOPY busybox /bin/busybox\nRUN ["/bin/busybox", "sleep", "25"]\n' > "$WORK/foreign/Dockerfile"
(cd "$WORK/foreign" && exec podman build --network=none -t volunteers-own . > "$WORK/foreign.out" 2>&1) &
foreign=$!
for _ in $(seq 300); do
  podman ps --all --external --format '{{.Names}}' 2> /dev/null | grep -q -- '-working-container' && break
  sleep 0.1
done
use_example hello
cat > "$JOB_DIR/Dockerfile" <<'DOCKERFILE'
FROM scratch
COPY busybox /bin/busybox
RUN ["/bin/busybox", "sleep", "60"]
DOCKERFILE
run_sim --wu "$TAG-aborted" --abort-at 6 --timeout 60
expect_eq "exit status of an abort during a build" 0 "$status"
wait "$foreign"
expect_eq "exit status of the foreign build" 0 "$?"
foreign=""
grep -q "identifier is not a container\|Error" "$WORK/foreign.out" && fail "the foreign build was disturbed: $(tail -n 3 "$WORK/foreign.out")"
expect_eq "builders left" "" "$(podman ps --all --external --format '{{.Names}}')"
podman image rm volunteers-own > /dev/null 2>&1

# An orphan: the client and its quayside killed while the job runs, then
# the slot deleted.
use_example hello
orphan=$TAG-orphan
mkdir -p "$WORK/orphan-slot"
PATH="$BIN_DIR:$PATH" "$CORVO_SIM" --quayside "$QUAYSIDE" --slot "$WORK/orphan-slot" --wu "$orphan" "$JOB_DIR" -- 300 \
  > "$WORK/orphan.out" 2>&1 &
sim=$!
wait_for "Up" 120 container_status "$(container_of "$orphan")"
for pid in $(cat /proc/$sim/task/*/children 2> /dev/null) "$sim"; do kill -KILL "$pid"; done
wait "$sim" 2> /dev/null
rm -rf "$WORK/orphan-slot"
# Named like quayside's, its slot there (a path no shell would like); and
# the volunteer's own whose mount is gone: both stay.
odd="$WORK/still here \"'
\$(x)"
mkdir -p "$odd" "$WORK/volunteers-gone"
printf 'FROM scratch\nCOPY busybox /bin/busybox\n' > "$WORK/foreign/Dockerfile"
podman build --network=none -q -t "volunteers-$TAG-image" "$WORK/foreign" > /dev/null
podman create --name "corvo__p__$TAG-kept_0" -v "$odd/:/app" "volunteers-$TAG-image" /bin/busybox true > /dev/null
podman create --name "volunteers-$TAG" -v "$WORK/volunteers-gone/:/app" "volunteers-$TAG-image" /bin/busybox true > /dev/null
rm -rf "$WORK/volunteers-gone"

rm -f "$QUAYSIDE_LOCK_DIR"/corvo_reaper.*
run_sim --wu "$TAG-next" --timeout 120 -- 3
expect_eq "exit status of the next job" 0 "$status"
expect_eq "finish file of the next job" "0" "$(cat "$SLOT/corvo_finish_called" 2> /dev/null)"
expect_log_has "removed the orphan container $(container_of "$orphan"): its slot $WORK/orphan-slot is gone"
expect_log_has "orphans: 1 of 1 removed in"
grep -ao "orphans: .*" "$WORK/log"
expect_eq "the orphan" "absent" "$(container_status "$(container_of "$orphan")")"
image_present "$(image_of "$orphan")" && fail "the orphan's image stayed"
expect_eq "the container named like ours whose slot is there" "Created" \
  "$(container_status "corvo__p__$TAG-kept_0" | cut -d' ' -f1)"
expect_eq "the volunteer's own container" "Created" "$(container_status "volunteers-$TAG" | cut -d' ' -f1)"
image_present "volunteers-$TAG-image" || fail "the volunteer's image was removed"
# The next start within minutes leaves the engine alone.
podman rm --force --time 0 "corvo__p__$TAG-kept_0" > /dev/null
run_sim --wu "$TAG-later" --timeout 120 -- 1
expect_eq "exit status of a later job" 0 "$status"
grep -q "removed the orphan" "$WORK/log" && fail "the reaper ran again within minutes"

finish_test
