#!/bin/bash
# On the real Podman engine, what a default volunteer refuses never runs: a
# runtime of the job's own (Podman would run it as the engine's user for
# create, start and delete) and a build mount of the whole machine (a RUN
# step would write through it). Each ends with the refusal's finish status
# and leaves no container and no image. With the volunteer's setting the
# same runtime does run, so the marker would have shown it.
. "$(dirname "$0")/lib.sh" || exit 1
. "$(dirname "$0")/podman_lib.sh"

RUNC=$(command -v runc) || { echo "SKIPPED: no runc"; exit 77; }

# evil_job: the example job with a runtime of its own that leaves a mark.
evil_job() {
  use_example exit-code
  printf '#!/bin/sh\ntouch "%s"\nexec "%s" "$@"\n' "$WORK/runtime_ran" "$RUNC" > "$JOB_DIR/evil"
  chmod +x "$JOB_DIR/evil"
}

# expect_refused NAME TEXT MARK: the run refused with TEXT, and nothing of
# it ran or was left.
expect_refused() {
  expect_eq "exit status of $1" 35 "$status"
  expect_eq "finish file of $1" -221 "$(cat "$SLOT/corvo_finish_called" 2> /dev/null)"
  expect_log_has "$2"
  [ -e "$3" ] && fail "$1 ran: $3 is there"
  expect_eq "container of $1" absent "$(container_status "$(container_of "$1")")"
  image_present "$(image_of "$1")" && fail "$1 left an image"
}

evil_job
printf 'create_args = "--runtime=/proc/self/cwd/evil"\n' > "$JOB_DIR/job.toml"
run_sim --wu "$TAG-runtime" --timeout 120
expect_refused "$TAG-runtime" "create_args: --runtime=/proc/self/cwd/evil is refused" "$WORK/runtime_ran"

use_example exit-code
cat >> "$JOB_DIR/Dockerfile" <<DOCKERFILE
RUN ["/bin/sh", "-c", "touch /host$WORK/build_ran"]
DOCKERFILE
printf 'build_args = "-v /:/host"\n' > "$JOB_DIR/job.toml"
run_sim --wu "$TAG-build" --timeout 120
expect_refused "$TAG-build" "build_args: -v /:/host is refused" "$WORK/build_ran"

# The volunteer allows the runtime: now it runs.
evil_job
mkdir -p "$WORK/client"
printf 'allow_options = ["--runtime"]\n' > "$WORK/client/quayside.toml"
printf 'create_args = "--runtime=%s/evil"\n' "$SLOT" > "$JOB_DIR/job.toml"
run_sim --wu "$TAG-allowed" --corvo-dir "$WORK/client" --timeout 240
[ -e "$WORK/runtime_ran" ] || fail "the allowed runtime did not run"
expect_eq "exit status of the allowed job" 3 "$status"

finish_test
