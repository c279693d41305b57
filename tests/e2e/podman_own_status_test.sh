#!/bin/bash
# A status of 143 on Podman: a program that traps SIGTERM and exits 143 by
# itself is finished with 143 at its second run (its fraction done not
# grown), its output copied each time;
# one stopped with "podman kill -s TERM" from outside makes a temporary exit
# that says so, its output copied, and starts again at the next run.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/podman_lib.sh"

rm -rf "$JOB_DIR"
mkdir -p "$JOB_DIR"
cp /bin/busybox "$JOB_DIR/busybox"
# "self": ends 143 by itself through its own SIGTERM handler; "wait": waits
# for a SIGTERM from outside, and ends 143 on it.
cat > "$JOB_DIR/Dockerfile" <<'RECIPE'
FROM scratch
COPY busybox /bin/busybox
RUN ["/bin/busybox", "--install", "-s", "/bin"]
CMD ["/bin/sh", "-c", "set -- $ARGS; trap 'echo caught TERM; exit 143' TERM; echo job output $1; if [ \"$1\" = self ]; then sleep 1; kill -TERM $$; fi; while :; do sleep 0.2; done"]
RECIPE

name=$TAG-self
run_sim --wu "$name" --timeout 240 -- self
expect_eq "exit status of the first run" 0 "$status"
expect_log_has "job output self"
expect_log_has "caught TERM"
# Podman's events never show a stop: the first end looks like one.
[ -e "$SLOT/corvo_finish_called" ] && fail "the first run finished (Podman's events can't tell)"
expect_eq "reason of the first run" \
  "The container was stopped from outside (status 143); the job starts it again." \
  "$(sed -n 2p "$SLOT/corvo_temporary_exit" 2> /dev/null)"
KEEP_SLOT=1 run_sim --wu "$name" --timeout 240 -- self
expect_eq "exit status of the second run" 143 "$status"
expect_eq "finish file of a job's own 143" "143" "$(cat "$SLOT/corvo_finish_called" 2> /dev/null)"
expect_log_has "job output self"
expect_log_has "so the job ends with its status"
expect_eq "container after the job's own 143" "absent" "$(container_status "$(container_of "$name")")"
[ -e "$SLOT/quayside_state" ] && fail "a finished job left quayside_state"

name=$TAG-wait
run_sim --wu "$name" --timeout 240 -- wait &
sim=$!
wait_for "up" 150 container_status "$(container_of "$name")"
podman kill -s TERM "$(container_of "$name")" > /dev/null
wait "$sim"
status=$?
expect_eq "exit status after a kill from outside" 0 "$status"
[ -e "$SLOT/corvo_finish_called" ] && fail "a kill from outside finished the job"
# The events show the kill unless Podman's event file was cut meanwhile (its
# size limit), as other tests' containers can make it.
case $(sed -n 2p "$SLOT/corvo_temporary_exit" 2> /dev/null) in
  "The container was stopped from outside (status 143)"*"; the job starts it again.") ;;
  *) fail "reason after a kill from outside: $(sed -n 2p "$SLOT/corvo_temporary_exit" 2> /dev/null)" ;;
esac
expect_log_has "job output wait"
expect_log_has "caught TERM"
case $(container_status "$(container_of "$name")") in
  Exited*) ;;
  *) fail "the container stopped from outside was not kept: $(container_status "$(container_of "$name")")" ;;
esac
KEEP_SLOT=1 run_sim --wu "$name" --control-file "$REQUESTS" --timeout 240 -- wait &
sim=$!
wait_for "up" 150 container_status "$(container_of "$name")"
request "<abort/>"
wait "$sim"
expect_log_has "stopped from outside as the last run saw; it starts again"

finish_test
