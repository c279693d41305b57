#!/bin/bash
# A Linux volunteer's set-up: the client runs as a user of its own on
# rootless Podman, on a machine where root ran jobs before. A lock file
# left by root is taken; one that can't be opened is a temporary exit
# naming it, never a job failure; the example job finishes 0, and what
# rootless Podman can't do here is said once. The user (with subordinate
# ids) is made once and kept; its containers and images go, also when the
# test fails.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/engine_lib.sh"

USER_NAME=quayside-volunteer
if [ "$(id -u)" != 0 ] || ! command -v podman > /dev/null || ! command -v newuidmap > /dev/null || [ ! -x /bin/busybox ]; then
  echo "SKIPPED: needs root, podman, uidmap and busybox-static (as root: make engine-deps)"
  exit 77
fi
if ! id "$USER_NAME" > /dev/null 2>&1; then
  useradd --create-home --shell /bin/sh "$USER_NAME" || { echo "SKIPPED: can't make the user $USER_NAME"; exit 77; }
fi
for file in /etc/subuid /etc/subgid; do
  grep -q "^$USER_NAME:" "$file" || echo "$USER_NAME:300000:65536" >> "$file"
done

# The user's own directory: jobs, Podman's run-time files, the lock's.
UWORK=$(mktemp -d /tmp/quayside-rootless-XXXXXX)
chmod 755 "$UWORK"
LOCKS=$UWORK/locks
mkdir -p "$LOCKS" "$UWORK/run" "$UWORK/job"
chmod 1777 "$LOCKS"
chown "$USER_NAME" "$UWORK" "$UWORK/run" "$UWORK/job"
chmod 700 "$UWORK/run"
cp -r "$E2E_DIR/../../examples/hello/." "$UWORK/job/"
cp /bin/busybox "$UWORK/job/busybox"
cp "$E2E_DIR/../podman/containers.conf" "$UWORK/containers.conf"

# as_user COMMAND...: runs it as the volunteer's user, in its own session.
as_user() {
  runuser -u "$USER_NAME" -- env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$(getent passwd "$USER_NAME" | cut -d: -f6)" \
    XDG_RUNTIME_DIR="$UWORK/run" CONTAINERS_CONF="$UWORK/containers.conf" QUAYSIDE_LOCK_DIR="$LOCKS" \
    TMPDIR="$UWORK/run" "$@"
}
# The user is the test's own: all its containers, images and Podman's
# records of them go, and the process that held its namespaces.
rootless_cleanup() {
  as_user podman system reset --force > /dev/null 2>&1
  local pause
  pause=$(cat "$UWORK/run/libpod/tmp/pause.pid" 2> /dev/null)
  [ -n "$pause" ] && kill "$pause" 2> /dev/null
  rm -rf "$UWORK" "$WORK"
}
trap rootless_cleanup EXIT

# Without a usable /dev/net/tun rootless Podman gives containers no network,
# and builds take --network=none.
if ! as_user test -r /dev/net/tun -a -w /dev/net/tun; then
  sed -i 's/^\[containers\]$/[containers]\nnetns = "none"/' "$UWORK/containers.conf"
  echo 'build_args = "--network=none"' >> "$UWORK/job/job.toml"
fi
if ! as_user podman info > "$WORK/podman-info" 2>&1; then
  echo "SKIPPED: rootless podman can't run here:"
  tail -n 5 "$WORK/podman-info"
  exit 77
fi

run_user_sim() {  # run_user_sim WU: the example job as the user
  rm -rf "$UWORK/slot"
  as_user timeout 240 "$CORVO_SIM" --quayside "$QUAYSIDE" --slot "$UWORK/slot" --wu "$1" "$UWORK/job" \
    > "$WORK/sim.out" 2> "$WORK/sim.err"
  status=$?
  cp "$UWORK/slot/stderr.txt" "$WORK/log" 2> /dev/null || : > "$WORK/log"
}

# A lock file root made with a umask that keeps everyone out: the job waits
# for later, naming the file.
(umask 077 && : > "$LOCKS/corvo_wsl_build.lock")
run_user_sim rootless-locked
expect_eq "exit status with a lock the user can't open" 0 "$status"
expect_log_has "couldn't acquire build mutex: $LOCKS/corvo_wsl_build.lock: can't be opened: Permission denied"
[ -e "$UWORK/slot/corvo_finish_called" ] && fail "a lock that can't be opened failed the job"
grep -q "build lock" "$UWORK/slot/corvo_temporary_exit" 2> /dev/null || fail "no temporary exit for the lock"

# The lock as root's quayside leaves it (the unit tests' program opens it
# as quayside does), made under the same umask.
rm -f "$LOCKS/corvo_wsl_build.lock"
(umask 077 && QUAYSIDE_LOCK_DIR=$LOCKS "$(dirname "$QUAYSIDE")/quayside_tests" --child hold-mutex corvo_wsl_build)
expect_eq "the lock root left" "root 644" "$(stat -c '%U %a' "$LOCKS/corvo_wsl_build.lock" 2> /dev/null)"
started=$(date +%s)
run_user_sim rootless-hello
took=$(( $(date +%s) - started ))
expect_eq "exit status as the volunteer's user" 0 "$status"
expect_eq "finish file" "0" "$(cat "$UWORK/slot/corvo_finish_called" 2> /dev/null)"
expect_log_has "build succeeded"
expect_eq "containers left" "" "$(as_user podman ps --all --format '{{.Names}}' 2> /dev/null)"
# What rootless Podman can't do on this machine is said once, not each cycle.
if [ "$(as_user podman info --format '{{.Host.CgroupsVersion}}' 2> /dev/null)" = v1 ]; then
  expect_eq "the cgroup v1 notice, once" 1 "$(grep -c "no cgroup of its own on cgroup v1 (rootless Podman)" "$WORK/log")"
  expect_eq "the failing stats, said once" 1 "$(grep -c "stats command failed" "$WORK/log")"
fi
echo "the rootless job took $took s"

# On cgroup v1 rootless Podman refuses every pause: a suspend stops the
# container instead (said once, with Podman's words), keeps it and makes a
# temporary exit; the next start starts it again and the job finishes. The
# job counts for a minute, long enough for the refusals under load.
if [ "$(as_user podman info --format '{{.Host.CgroupsVersion}}' 2> /dev/null)" = v1 ]; then
  rm -rf "$UWORK/slot"
  : > "$UWORK/requests"
  chmod 644 "$UWORK/requests"
  container=corvo__sim.example.org__rootless-stop_0
  as_user timeout 240 "$CORVO_SIM" --quayside "$QUAYSIDE" --slot "$UWORK/slot" --wu rootless-stop \
    --control-file "$UWORK/requests" "$UWORK/job" -- 60 > "$WORK/sim.out" 2> "$WORK/sim.err" &
  sim=$!
  wait_for "^up" 150 as_user podman ps --all --filter "name=^$container\$" --format '{{.Status}}'
  echo suspend >> "$UWORK/requests"
  wait "$sim"
  expect_eq "exit status of a suspend rootless Podman can't pause for" 0 "$?"
  cp "$UWORK/slot/stderr.txt" "$WORK/log" 2> /dev/null || : > "$WORK/log"
  [ -e "$UWORK/slot/corvo_temporary_exit" ] || fail "no temporary exit after the stop in place of a pause"
  expect_eq "the stop said once" 1 "$(grep -c "the engine can't pause the container (.*rootless.*); stopping it" "$WORK/log")"
  case $(as_user podman ps --all --filter "name=^$container\$" --format '{{.Status}}') in
    Exited*) ;;
    *) fail "the container was not stopped and kept: $(as_user podman ps --all --format '{{.Names}} {{.Status}}')" ;;
  esac
  grep -q '^stopped_by_quayside 1$' "$UWORK/slot/quayside_state" 2> /dev/null || fail "no mark of the stop in the slot"
  rm -f "$UWORK/slot/corvo_temporary_exit"
  as_user timeout 240 "$CORVO_SIM" --quayside "$QUAYSIDE" --slot "$UWORK/slot" --wu rootless-stop "$UWORK/job" -- 60 \
    > "$WORK/sim.out" 2> "$WORK/sim.err"
  expect_eq "exit status of the start after the stop" 0 "$?"
  cp "$UWORK/slot/stderr.txt" "$WORK/log" 2> /dev/null || : > "$WORK/log"
  # Started again when the stop ended it (137 or 143); a job that finished
  # its work within the stop's grace period (a shell as the first process
  # ignores SIGTERM) ended by itself and is not run again.
  grep -qE "quayside stopped the container \(status 1(37|43)\); it starts again|container has exited with status 0; finishing" \
    "$WORK/log" || fail "the start after the stop neither started the container again nor finished the job"
  expect_eq "finish file after the stop" "0" "$(cat "$UWORK/slot/corvo_finish_called" 2> /dev/null)"
fi

finish_test
