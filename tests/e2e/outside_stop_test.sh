#!/bin/bash
# A container that ends with status 143 or 137 on a stand-in engine: its own
# status finishes the job (with its log), a stop from outside starts it
# again at most twice and only with progress (its log copied first, the
# reason saying what was seen), quayside's own stop is never counted; and
# the last CPU seconds and fraction done are reported at the container's
# exit and at a quit.
. "$(dirname "$0")/lib.sh"
export SLOT

# The stand-in's state: "state" is what the start-up query shows before the
# first start; "exit" the status the container ends with "stop_after"
# seconds after each start (else it runs on); "events" the engine's events;
# "fraction_step" what each start adds to fraction_done, "end_fraction"
# what the job writes there as it ends. "started_at", "exit_at" and
# "paused_at" are written by the stand-in, seconds since 1970.
install_fake_engine podman '
S=$FAKE_ENGINE_STATE
now=$(date +%s.%N)
stamp() { date -u -d "@$1" +%Y-%m-%dT%H:%M:%S.%NZ; }
exited() {
  [ -e "$S/exited" ] && return 0
  [ -e "$S/exit_at" ] && [ "$(echo "$now >= $(cat "$S/exit_at")" | bc)" = 1 ] || return 1
  touch "$S/exited"
  [ -e "$S/end_fraction" ] && cp "$S/end_fraction" "$SLOT/fraction_done"
  return 0
}
case "$1" in
  ps)
    name=${4#name=^}; name=${name%\$}
    if exited; then echo "$name|Exited ($(cat "$S/exit")) 1 second ago"
    elif [ "$2 $3" = "--all --filter" ]; then [ -s "$S/state" ] && echo "$name|$(cat "$S/state")"
    else echo "$name|Up 2 seconds"; fi ;;
  start)
    rm -f "$S/exited" "$S/exit_at"
    echo "$now" > "$S/started_at"
    echo $(( $(cat "$S/runs" 2> /dev/null || echo 0) + 1 )) > "$S/runs"
    [ -e "$S/stop_after" ] && echo "$now + $(cat "$S/stop_after")" | bc > "$S/exit_at"
    [ -e "$S/fraction_step" ] && echo "$(cat "$S/runs") * $(cat "$S/fraction_step")" | bc > "$SLOT/fraction_done"
    exit 0 ;;
  stats) echo "50.00% 1MB / 2GB" ;;
  pause) echo "$now" > "$S/paused_at"; [ -e "$S/end_fraction" ] && cp "$S/end_fraction" "$SLOT/fraction_done" ;;
  logs) echo "the log of run $(cat "$S/runs" 2> /dev/null || echo 0)" ;;
  events) cat "$S/events" 2> /dev/null ;;
  inspect)
    case $3 in
      *OOMKilled*)
        started=$(cat "$S/started_at" 2> /dev/null || echo "$now")
        echo "false|$(stamp "$started")|$(stamp "$(cat "$S/exit_at" 2> /dev/null || echo "$now")")" ;;
      *) echo false ;;
    esac ;;
esac
exit 0'
cp "$BIN_DIR/podman" "$BIN_DIR/docker"
S=$FAKE_ENGINE_STATE
container=corvo__sim.example.org__job_0
fresh() {  # fresh ENGINE: a new container and slot for the engine
  rm -rf "$S" "$SLOT"
  mkdir -p "$S" "$SLOT"
  : > "$FAKE_ENGINE_LOG"
  echo Created > "$S/state"
  echo 143 > "$S/exit"
  echo 3 > "$S/stop_after"
  ENGINE=$1
}
# run_job: one run of the job on the kept slot; sets $ended to "finish N",
# "temporary" or "none".
run_job() {
  KEEP_SLOT=1 run_sim --engine "$ENGINE" --wu job --json --timeout 90 "$@"
  if [ -e "$SLOT/corvo_finish_called" ]; then ended="finish $(cat "$SLOT/corvo_finish_called")"
  elif [ -e "$SLOT/corvo_temporary_exit" ]; then ended=temporary
  else ended=none; fi
}
starts() { grep -c "^start|" "$FAKE_ENGINE_LOG"; }
reason() { sed -n 2p "$SLOT/corvo_temporary_exit" 2> /dev/null; }

# The job's own 143, the engine's events showing its whole run and no stop
# (Docker): finished at once, its log copied.
fresh docker
printf 'start\ndie\n' > "$S/events"
run_job
expect_eq "end of a job's own 143 (Docker's events)" "finish 143" "$ended"
expect_log_has "the log of run 1"
[ -e "$SLOT/quayside_state" ] && fail "a finished job left quayside_state"
grep -q '^events|--since|' "$FAKE_ENGINE_LOG" || fail "the engine's events were not asked"

# A stop the events show: a temporary exit that says so, the log copied
# before the start again; then the same stop again without progress: finished.
fresh docker
printf 'start\nkill\ndie\nstop\n' > "$S/events"
run_job
expect_eq "end of a stop from outside" "temporary" "$ended"
expect_eq "reason of a stop from outside" \
  "The container was stopped from outside (status 143), as the engine's events show; the job starts it again." \
  "$(reason)"
expect_log_has "the log of run 1"
expect_log_has "it starts again (1 of at most 2, fraction done 0)"
run_job
expect_eq "end of the second stop without progress" "finish 143" "$ended"
expect_eq "starts of a job stopped twice without progress" 2 "$(starts)"
expect_log_has "the log of run 2"

# Podman's events never show a stop: a job that ends 143 by itself runs
# again, twice while fraction_done grows, then finishes with 143; with 137 it
# is the same.
for code in 143 137; do
  fresh podman
  echo "$code" > "$S/exit"
  echo 0.1 > "$S/fraction_step"
  run_job
  expect_eq "run 1 of a job ending $code with progress" "temporary" "$ended"
  expect_eq "reason after status $code" \
    "The container was stopped from outside (status $code); the job starts it again." "$(reason)"
  expect_log_has "the log of run 1"
  run_job
  expect_eq "run 2 of a job ending $code with progress" "temporary" "$ended"
  expect_log_has "the log of run 2"
  run_job
  expect_eq "run 3 of a job ending $code with progress" "finish $code" "$ended"
  expect_eq "starts of a job ending $code with progress" 3 "$(starts)"
  expect_log_has "it was started again 2 times (at most 2, each with progress), so the job ends with its status"
done

# quayside's own stop (its engine could not pause) is never the job's: the
# container found so starts again, uncounted, with either status a stop
# leaves. (Any other status is the job's own, whatever the slot says.)
for code in 143 137; do
  fresh podman
  echo "$code" > "$S/exit"
  touch "$S/exited"
  printf 'restarts 0\nstopped_by_quayside 1\n' > "$SLOT/quayside_state"
  rm "$S/stop_after"
  run_job --quit-at 4
  expect_eq "starts after quayside's own stop with status $code" 1 "$(starts)"
  expect_eq "end of the run after quayside's own stop with status $code" none "$ended"
  grep -q "stopped_by_quayside 0" "$SLOT/quayside_state" || fail "quayside's stop was still kept after the start"
  grep -q "restarts 0" "$SLOT/quayside_state" || fail "quayside's stop was counted as a start again"
  expect_log_has "quayside stopped the container (status $code); it starts again"
done

# The last CPU seconds and fraction done: at the exit, what ran between the
# last report and the exit the engine recorded (at the rate seen, half a
# CPU); at a quit, up to the pause.
last_report() {  # last_report FIELD: the field of the last status report
  grep '"channel":"status_out"' "$WORK/sim.out" | tail -n 1 | grep -o "\"$1\":[0-9.e+-]*" | cut -d: -f2
}
# check_cpu WHAT FROM TO: the last CPU time reported is half of TO - FROM.
check_cpu() {
  local reported
  reported=$(last_report current_cpu_time)
  awk -v r="$reported" -v from="$2" -v to="$3" 'BEGIN {
    want = (to - from) / 2
    printf "CPU time: %.2f s wanted, %.2f s reported\n", want, r
    exit !(r >= want - 0.3 && r <= want + 0.3) }' || fail "the CPU time of $1 was not credited to its end ($reported)"
}
fresh podman
echo 0 > "$S/exit"
echo 5 > "$S/stop_after"
echo 0.5 > "$S/fraction_step"
echo 0.967 > "$S/end_fraction"
run_job
expect_eq "end of a job that exits 0" "finish 0" "$ended"
check_cpu "a job's exit" "$(cat "$S/started_at")" "$(cat "$S/exit_at")"
expect_eq "the last fraction done at an exit" 0.967 "$(last_report fraction_done)"

fresh podman
rm "$S/stop_after"
echo 0.5 > "$S/fraction_step"
echo 0.75 > "$S/end_fraction"
run_job --quit-at 7
expect_eq "end of a quit" none "$ended"
check_cpu "a quit" "$(cat "$S/started_at")" "$(cat "$S/paused_at")"
expect_eq "the last fraction done at a quit" 0.75 "$(last_report fraction_done)"

finish_test
