#!/bin/bash
# quayside driven by corvo-sim as the client would, against a fake engine:
# suspend, resume and quit reach the container; a finished job leaves the
# finish file; every runtime line carries the log prefix.
. "$(dirname "$0")/lib.sh"

# The container runs until a file says it has exited with status 3.
install_fake_engine wslc.exe '
case "$1" in
  ps)
    if [ -e "$FAKE_ENGINE_STATE/exited" ]; then
      echo "{\"Names\":\"$FAKE_NAME\",\"State\":\"exited\",\"Status\":\"Exited (3) now\"}"
    else
      echo "{\"Names\":\"$FAKE_NAME\",\"State\":\"running\",\"Status\":\"Up\"}"
    fi ;;
esac'

run_sim --wslc --wu job --suspend-at 1.5 --resume-at 3.5 --quit-at 5.5 --timeout 60
expect_eq "exit status after a quit" 0 "$status"
expect_eq "suspend, resume and quit" "pause corvo__sim.example.org__job_0
unpause corvo__sim.example.org__job_0
pause corvo__sim.example.org__job_0" "$(engine_commands | grep -vE '^(ps|stats) ')"
[ -e "$SLOT/corvo_finish_called" ] && fail "a quit left a finish file"
[ -e "$SLOT/corvo_lockfile" ] && [ -n "$(cat "$SLOT/corvo_lockfile")" ] && fail "lock file holds text"
expect_log_has "got quit request from client - pausing container"
grep -q '"exit_code"' "$WORK/sim.out" && fail "live mode printed JSON"
grep -qF 'corvo-sim: quayside exited with status 0' "$WORK/sim.err" || fail "corvo-sim did not say how quayside ended"

# A finished job: the finish file holds the status and the lock is gone.
: > "$FAKE_ENGINE_LOG"
touch "$FAKE_ENGINE_STATE/exited"
run_sim --wslc --wu job --json --timeout 60
expect_eq "exit status of a finished job" 3 "$status"
expect_eq "finish file" "3" "$(cat "$SLOT/corvo_finish_called")"
[ -e "$SLOT/corvo_lockfile" ] && fail "the lock file outlived the finish"
grep -qF '"event":"exit","exit_code":3,"corvo_finish_called":"3\n"' "$WORK/sim.out" || fail "JSON end event"
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \([0-9]+\): called corvo_finish\(3\)$' "$WORK/log" ||
  fail "finish line with its prefix"
# The runtime's lines all carry the prefix; the driver's do not.
if grep -E 'Can.t (open|parse|acquire)|called corvo_finish|timer handler' "$WORK/log" |
   grep -vqE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \([0-9]+\): '; then
  fail "a runtime line without its prefix"
fi
expect_log_has "quayside 23 starting"

# Status messages reach the client: progress every ten seconds, with the
# fraction the job wrote.
rm "$FAKE_ENGINE_STATE/exited"
echo 0.25 > "$JOB_DIR/fraction_done"
run_sim --wslc --wu job --json --ncpus 2 --quit-at 1.5 --timeout 60
# Without figures both CPUs count for the time the container ran: about the
# one second before the first report.
first=$(grep -m 1 '"channel":"status_out","fields":{"current_cpu_time"' "$WORK/sim.out")
echo "$first" | grep -q '"fraction_done":0.25,"wss":100000000.0}' || fail "first status message: $first"
cpu=$(echo "$first" | sed 's/.*"current_cpu_time":\([0-9.e+-]*\).*/\1/')
awk -v c="$cpu" 'BEGIN { exit !(c >= 1.5 && c <= 4) }' || fail "CPU time of the first report: $cpu"
rm "$JOB_DIR/fraction_done"

# The container may make its fraction file anything: a FIFO of that name
# holds up neither the reports nor a quit.
rm -rf "$SLOT"
mkdir -p "$SLOT"
mkfifo "$SLOT/fraction_done"
KEEP_SLOT=1 run_sim --wslc --wu job --json --quit-at 2.5 --timeout 20
expect_eq "exit status of a quit with a FIFO for fraction_done" 0 "$status"
expect_log_has "got quit request from client - pausing container"
grep -q '"fraction_done":0.0' "$WORK/sim.out" || fail "no report with the FIFO in place"

# --corvo-dir names the client's data directory, whose quayside.toml the
# job is judged by; the last line shows the progress at the end (what the
# job last wrote), not that of the last report.
rm -rf "$SLOT"
touch "$FAKE_ENGINE_STATE/exited"
echo 0.75 > "$JOB_DIR/fraction_done"
printf 'create_args = "--privileged"\n' > "$JOB_DIR/job.toml"
run_sim --wslc --wu job --timeout 60
expect_eq "exit status of a job the default volunteer refuses" 35 "$status"
expect_log_has "create_args: --privileged is refused"
mkdir -p "$WORK/corvo"
printf 'allow_privileged = true\n' > "$WORK/corvo/quayside.toml"
run_sim --wslc --wu job --corvo-dir "$WORK/corvo" --timeout 60
expect_eq "exit status under the volunteer's quayside.toml" 3 "$status"
last=$(tr '\r' '\n' < "$WORK/sim.out" | grep -v '^$' | tail -n 1)
case $last in
  *"] "*" 75.0%"*"finished 3"*) ;;
  *) fail "the last line does not show the end's progress: $last" ;;
esac
# A client's data directory named in the slot (where a container could
# have rewritten init_data.xml and planted a quayside.toml) is no
# volunteer's: nothing beyond the defaults is allowed.
rm -rf "$SLOT"
mkdir -p "$SLOT/corvo"
printf 'allow_privileged = true\n' > "$SLOT/corvo/quayside.toml"
KEEP_SLOT=1 run_sim --wslc --wu job --corvo-dir "$SLOT/corvo" --timeout 60
expect_eq "exit status with settings in the slot" 35 "$status"
expect_log_has "lies in the slot or the project's directory, where the job can write"
expect_log_has "create_args: --privileged is refused"
rm -f "$JOB_DIR/fraction_done" "$JOB_DIR/job.toml"
# A build that lost the network, and a network test whose ping hangs (a
# name lookup that stalls): a quit that comes meanwhile is answered at once.
install_fake_engine podman '
case "$1" in
  build) echo "dial tcp: connect: network is unreachable"; exit 1 ;;
esac'
cat > "$BIN_DIR/ping" <<PING
#!/bin/sh
echo \$\$ > "$FAKE_ENGINE_STATE/ping.pid"
exec sleep 1000
PING
chmod +x "$BIN_DIR/ping"
rm -rf "$SLOT"
began=$(date +%s)
run_sim --wu job --json --quit-at 3 --timeout 60
expect_eq "exit status of a quit during a hung ping" 0 "$status"
[ $(( $(date +%s) - began )) -le 15 ] || fail "the quit during a hung ping took $(( $(date +%s) - began )) s"
expect_log_has "build cmd output indicates disconnection"
expect_log_has "client exit request during init"
[ -e "$FAKE_ENGINE_STATE/ping.pid" ] || fail "the ping never ran"
pid=$(cat "$FAKE_ENGINE_STATE/ping.pid" 2> /dev/null)
if [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null; then
  kill "$pid"
  fail "the hung ping outlived the quit"
fi
rm -f "$BIN_DIR/ping"

finish_test
