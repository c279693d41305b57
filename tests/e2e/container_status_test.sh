#!/bin/bash
# Every status a fake Podman's poll can show is read for what it is: only
# "Up" runs the job's work and earns CPU time; a container that ended is
# finished with the status its engine keeps, or started again later when
# it keeps none; one being removed or gone is made again later; one never
# started is started once; one paused behind quayside's back is unpaused.
. "$(dirname "$0")/lib.sh"

# The fake's state: "poll" is what the watch's polls show (one line, or
# nothing for a container not listed); "code" what inspect tells of an
# ended container's status (absent: it keeps none); "second_start_runs":
# the second "start" makes the container run.
install_fake_engine podman '
S=$FAKE_ENGINE_STATE
case "$1" in
  ps)
    name=${4#name=^}; name=${name%\$}
    if [ "$2 $3" = "--all --filter" ]; then echo "$name|Created"; exit 0; fi
    [ -s "$S/poll" ] && echo "$name|$(cat "$S/poll")"
    exit 0 ;;
  stats) echo "50.00% 1MB / 2GB" ;;
  start)
    echo x >> "$S/starts"
    if [ -e "$S/second_start_runs" ] && [ "$(wc -l < "$S/starts")" -ge 2 ]; then echo "Up 1 second" > "$S/poll"; fi ;;
  unpause) echo "Up 1 second" > "$S/poll" ;;
  inspect)
    case "$3" in
      *ExitCode*) if [ -e "$S/code" ]; then cat "$S/code"; else echo "Error: no such container"; exit 125; fi ;;
      *) echo false ;;
    esac ;;
  logs) echo "the log" ;;
esac'
S=$FAKE_ENGINE_STATE
container=corvo__sim.example.org__job_0
fresh() { rm -f "$S"/*; : > "$FAKE_ENGINE_LOG"; printf '%s' "$1" > "$S/poll"; }
commands() { engine_commands | grep -vE '^(ps|stats) '; }
# The CPU time of the last status message sent to the client (0 when none).
last_cpu() {
  grep '"current_cpu_time"' "$WORK/sim.out" | tail -n 1 | sed 's/.*"current_cpu_time":\([0-9.e+-]*\).*/\1/' |
    grep . || echo 0
}

# Ended: the status the engine keeps finishes the job; none kept, the job
# starts again later.
while read -r shown code ends; do
  fresh "$shown"
  [ "$code" = - ] || echo "$code" > "$S/code"
  run_sim --wu job --json --timeout 60
  if [ "$ends" = temporary ]; then
    expect_eq "exit status of a $shown container with no status kept" 0 "$status"
    [ -e "$SLOT/corvo_temporary_exit" ] || fail "no temporary exit for a $shown container with no status kept"
    [ -e "$SLOT/corvo_finish_called" ] && fail "a $shown container with no status kept finished the job"
    expect_log_has "the engine keeps no exit status of the ended container"
  else
    expect_eq "finish file of a $shown container with status $code" "$ends" \
      "$(cat "$SLOT/corvo_finish_called" 2> /dev/null)"
    engine_commands | grep -q "^inspect --format {{.State.ExitCode}} $container\$" ||
      fail "the status of a $shown container was not asked of the engine"
  fi
done <<'CASES'
Dead 3 3
Dead - temporary
Stopped 0 0
CASES

# None kept, and so again without progress: started again once, its log
# copied first, then the job ends rather than start it forever.
fresh "Dead"
run_sim --wu job --timeout 60
[ -e "$SLOT/corvo_temporary_exit" ] || fail "no temporary exit for the first end with no status kept"
KEEP_SLOT=1 run_sim --wu job --timeout 60
expect_eq "finish file after a second end with no status kept and no progress" 1 \
  "$(cat "$SLOT/corvo_finish_called" 2> /dev/null)"
[ -e "$SLOT/corvo_temporary_exit" ] && fail "a temporary exit was left beside the finish file"
expect_log_has "the container ended and its engine keeps no exit status; it was started again 1 times"
expect_eq "log copies over both runs" 2 "$(commands | grep -c "^logs ")"

# Removed from outside, or not listed at all: made again at the next start.
for shown in "Removing" "Removal In Progress" ""; do
  fresh "$shown"
  run_sim --wu job --timeout 60
  expect_eq "exit status of a container shown as '$shown'" 0 "$status"
  [ -e "$SLOT/corvo_temporary_exit" ] || fail "no temporary exit for a container shown as '$shown'"
  expect_log_has "the container is gone: it was removed outside quayside"
done

# Never started: started once; still not started, the job tries later.
fresh "Created"
run_sim --wu job --timeout 60
expect_eq "starts of a container that stays created" "2" "$(commands | grep -c "^start $container\$")"
[ -e "$SLOT/corvo_temporary_exit" ] || fail "no temporary exit for a container that stays created"
expect_log_has "the engine shows the container never started; starting it"
fresh "Initialized"
touch "$S/second_start_runs"
run_sim --wu job --quit-at 4 --timeout 60
expect_eq "exit status of a quit after a second start" 0 "$status"
expect_eq "commands after a start that ran" "start $container
start $container
pause $container" "$(commands | grep -v '^inspect ')"

# Paused behind quayside's back while the client has not suspended the job:
# unpaused, and nothing credited while paused.
fresh "Paused"
run_sim --wu job --json --quit-at 4 --timeout 60
commands | grep -q "^unpause $container\$" || fail "a container found paused was not unpaused"
expect_log_has "the engine shows the container paused; it is unpaused"

# Between two states: nothing credited, nothing killed, asked again.
for shown in "Restarting (1) 5 seconds ago" "Stopping" "Unknown" "Up 3 minutes (Paused)"; do
  fresh "$shown"
  run_sim --wu job --json --quit-at 12 --timeout 60
  expect_eq "exit status of a quit on a container shown as '$shown'" 0 "$status"
  [ -e "$SLOT/corvo_finish_called" ] && fail "a container shown as '$shown' finished the job"
  commands | grep -qE '^(kill|stop|container rm) ' && fail "a container shown as '$shown' was killed or removed"
  [ "$shown" = "Up 3 minutes (Paused)" ] && continue
  cpu=$(last_cpu)
  awk -v c="$cpu" 'BEGIN { exit !(c == 0) }' || fail "CPU time credited to a container shown as '$shown': $cpu"
done

finish_test
