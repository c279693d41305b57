#!/bin/bash
# A request during a start or an unpause leaves the container paused, not
# running and not killed; a quit on a paused container sends no pause; a
# pause the engine can't do (rootless Podman on cgroup v1) becomes a stop
# with a grace period, and the next start starts the container again.
. "$(dirname "$0")/lib.sh"

# The fake's state: "state" is what every "ps" shows; "slow_CMD" makes that
# command change the state to the file's text first, then take 10 s to
# answer; "refuse_pause" makes every pause fail as rootless Podman on
# cgroup v1 does; "stop" sets the state of a stopped container.
install_fake_engine podman '
S=$FAKE_ENGINE_STATE
if [ -e "$S/slow_$1" ]; then cp "$S/slow_$1" "$S/state"; sleep 10; exit 0; fi
case "$1" in
  ps)
    name=${4#name=^}; name=${name%\$}
    echo "$name|$(cat "$S/state")" ;;
  stats) echo "5.00% 1MB / 2GB" ;;
  start|unpause) printf "Up 1 second" > "$S/state" ;;
  pause)
    if [ -e "$S/refuse_pause" ]; then
      echo "Error: can not pause containers on rootless containers with cgroup V1"; exit 125
    fi
    printf "Paused" > "$S/state" ;;
  stop) printf "Exited (143) now" > "$S/state" ;;
  kill) printf "Exited (137) now" > "$S/state" ;;
  inspect) echo false ;;
esac'
S=$FAKE_ENGINE_STATE
container=corvo__sim.example.org__job_0
fresh() { rm -f "$S"/*; : > "$FAKE_ENGINE_LOG"; printf '%s' "$1" > "$S/state"; }
commands() { engine_commands | grep -vE '^(ps|stats|inspect) '; }

# A quit while "start" (or the start-up's "unpause") has already set the
# container running but not answered yet: it is paused, never killed.
for command in start unpause; do
  fresh "$([ "$command" = start ] && echo Created || echo Paused)"
  printf 'Up 1 second' > "$S/slow_$command"
  started=$(date +%s)
  run_sim --wu job --quit-at 2 --timeout 60
  took=$(( $(date +%s) - started ))
  expect_eq "exit status of a quit during $command" 0 "$status"
  [ "$took" -le 8 ] || fail "a quit during $command took $took s"
  expect_eq "commands of a quit during $command" "$command $container
pause $container" "$(commands)"
  expect_eq "state after a quit during $command" "Paused" "$(cat "$S/state")"
  [ -e "$SLOT/corvo_finish_called" ] && fail "a quit during $command left a finish file"
  expect_log_has "the container may have started meanwhile; pausing it"
done
# The same where the engine had not started it yet: nothing more is sent.
fresh "Paused"
printf 'Paused' > "$S/slow_unpause"
run_sim --wu job --quit-at 2 --timeout 60
expect_eq "commands of a quit during an unpause that did not go through" "unpause $container" "$(commands)"

# A quit after a suspend: the container is paused already, and no second
# pause is sent.
fresh "Created"
run_sim --wu job --suspend-at 2 --quit-at 4 --timeout 60
expect_eq "exit status of a quit on a paused container" 0 "$status"
expect_eq "commands of a quit on a paused container" "start $container
pause $container" "$(commands)"

# A pause the engine can't do, at a suspend and at a quit: tried twice,
# then the container is stopped with a grace period and kept; said once,
# with the engine's words.
for request in suspend quit; do
  fresh "Created"
  touch "$S/refuse_pause"
  run_sim --wu job --$request-at 2 --timeout 60
  expect_eq "exit status of a $request the engine can't pause for" 0 "$status"
  expect_eq "commands of a $request the engine can't pause for" "start $container
pause $container
pause $container
stop -t 30 $container" "$(commands)"
  [ -e "$SLOT/corvo_finish_called" ] && fail "a $request the engine can't pause for finished the job"
  if [ "$request" = suspend ]; then
    [ -e "$SLOT/corvo_temporary_exit" ] || fail "no temporary exit after a stop for a suspend"
  fi
  grep -q '^stopped_by_quayside 1$' "$SLOT/quayside_state" 2> /dev/null ||
    fail "the slot's state file does not say that quayside stopped the container ($request)"
  expect_eq "lines about the stop ($request)" 1 \
    "$(grep -c "the engine can't pause the container (Error: can not pause containers on rootless containers with cgroup V1); stopping it" "$WORK/log")"
  # The next start starts it again, its status 143 not taken for the
  # job's own, and forgets the mark.
  rm -f "$S/refuse_pause"
  : > "$FAKE_ENGINE_LOG"
  KEEP_SLOT=1 run_sim --wu job --quit-at 3 --timeout 60
  expect_eq "commands of the start after a stop by quayside ($request)" "start $container
pause $container" "$(commands)"
  expect_log_has "quayside stopped the container (status 143); it starts again"
  grep -q '^stopped_by_quayside 1$' "$SLOT/quayside_state" 2> /dev/null &&
    fail "the mark of a stop by quayside outlived the start ($request)"
done

finish_test
