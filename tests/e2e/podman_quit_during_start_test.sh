#!/bin/bash
# A quit while Podman's "start" has started the container but not yet
# answered (a slow host): the container is left paused, neither running
# nor killed, and the next run in the slot unpauses it and finishes the job.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/podman_lib.sh"

# Podman as quayside sees it: "start" starts the container at once, says
# so in a file, and answers 10 s later.
real_podman=$(command -v podman)
cat > "$BIN_DIR/podman" <<WRAP
#!/bin/sh
if [ "\$1" = start ]; then
  "$real_podman" "\$@" || exit \$?
  touch "$WORK/started"
  sleep 10
  exit 0
fi
exec "$real_podman" "\$@"
WRAP
chmod +x "$BIN_DIR/podman"

use_example hello
name=$TAG-startquit
run_sim --wu "$name" --control-file "$REQUESTS" --timeout 240 -- 20 &
sim=$!
wait_for "" 150 ls "$WORK/started"
request "<quit/>"
wait "$sim"
status=$?
expect_eq "exit status after a quit during start" 0 "$status"
[ -e "$SLOT/corvo_finish_called" ] && fail "a quit during start left a finish file"
expect_eq "container after a quit during start" "Paused" "$(container_status "$(container_of "$name")")"
expect_log_has "the container may have started meanwhile; pausing it"
grep -q "^kill\|killing" "$WORK/log" && fail "the container was killed"

rm -f "$BIN_DIR/podman"
KEEP_SLOT=1 run_sim --wu "$name" --timeout 240 -- 20
expect_eq "exit status of the run after" 0 "$status"
expect_log_has "container is paused; unpausing"
expect_eq "finish file of the run after" "0" "$(cat "$SLOT/corvo_finish_called" 2> /dev/null)"

finish_test
