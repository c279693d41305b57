#!/bin/bash
# A project administrator's mistakes are named before the engine is touched:
# each row is a job.toml (or a command line), words the log must hold, the
# exit status, what the engine may be asked ("none", or "query" where only
# the engine can tell, as whether an image is there), and the last line of
# the log before the finish ("-": the words are that line). A row whose
# status is 0 runs on: the mistake is only named. The engine refuses what
# it is given for /refused, /nostart or BROKEN=1, as a real one would.
. "$(dirname "$0")/lib.sh"

# A container that ends at once, so that a row that runs on ends too.
install_fake_engine podman '
S=$FAKE_ENGINE_STATE
case "$1" in
  ps) name=${4#name=^}; name=${name%\$}; [ -e "$S/made" ] && echo "$name|Exited (0) now" ;;
  images) echo "REPOSITORY TAG" ;;
  build) case "$*" in *BROKEN=1*) echo "STEP 1/1: FROM scratch"; echo "Error: building at STEP BROKEN=1: exit status 1"; exit 1 ;; esac ;;
  create)
    case "$*" in *:/refused*) echo "Error: statfs $(pwd)/ref: refused for this test"; exit 125 ;; esac
    touch "$S/made"
    case "$*" in *:/nostart*) touch "$S/nostart" ;; esac ;;
  start) [ -e "$S/nostart" ] && { echo "Error: OCI runtime error: error setting rlimit type 7"; exit 126; }; touch "$S/started" ;;
esac
exit 0'
mkdir -p "$JOB_DIR/ref"
# The host directory a row mounts is the volunteer's to allow (in a
# standalone run, in the settings of whoever starts quayside): allowed, it
# is then found missing.
export XDG_CONFIG_HOME=$WORK/config
mkdir -p "$XDG_CONFIG_HOME/quayside"
printf 'allow_mounts = ["/quayside-absent-dir"]\n' > "$XDG_CONFIG_HOME/quayside/quayside.toml"

# job.toml (\n for a line end) | --config FILE or - | words in the log | exit status | engine calls | last line
while IFS='|' read -r toml config words expected calls last; do
  printf "$toml" > "$JOB_DIR/job.toml"
  # Without its recipe the job has only the image it names.
  if [ "$calls" = query ]; then rm -f "$JOB_DIR/Dockerfile"; else echo 'FROM scratch' > "$JOB_DIR/Dockerfile"; fi
  : > "$FAKE_ENGINE_LOG"
  rm -f "$FAKE_ENGINE_STATE/made" "$FAKE_ENGINE_STATE/nostart" "$FAKE_ENGINE_STATE/started"
  if [ "$config" = - ]; then run_quayside; else run_quayside --config "$config"; fi
  expect_eq "exit status of: $toml $config" "$expected" "$status"
  grep -qF -- "$words" "$WORK/log" || fail "log of: $toml $config lacks: $words"
  [ "$last" = - ] && last=$words
  if [ "$last" != "*" ]; then
    expect_eq "last line of: $toml $config" "$last" "$(grep -v 'called corvo_finish' "$WORK/log" | tail -n 1)"
  fi
  case $calls in
    none) [ -s "$FAKE_ENGINE_LOG" ] && fail "the engine was called for: $toml $config" ;;
    query) engine_commands | grep -qvE '^(ps|images)( |$)' && fail "the engine was asked more than a query for: $toml" ;;
    # A container the engine never made has no log to copy and nothing to remove.
    nothing-made) engine_commands | grep -qE '^(logs|container rm|rm) ' && fail "clean-up of a container never made: $toml" ;;
  esac
done <<'CASES'
wrokdir = "/data"\n|-|job.toml:1: unknown key "wrokdir" is ignored; did you mean "workdir"?|0|-|*
[job]\nworkdir = "/data"\n|-|job.toml:1: unknown table [job] is ignored|0|-|*
use_gpu = "yes"\n|-|job.toml:1: use_gpu: expected true or false, found the string "yes"|1|none|-
workdir = /data\n|-|job.toml:1: workdir: Invalid token|1|none|   text values need quotes (workdir = "/data"); numbers are whole numbers that fit in 64 bits
verbose = 99999999999\n|-|job.toml:1: verbose: expected a whole number|1|none|*
a = 1\na = 2\n|-|job.toml:2: a: Multiple same key: a|1|none|-
create_args = "-e "X=a b""\n|-|job.toml:1: create_args: expected the end of the line after the value|1|none|*
mount = "/data:/data"\n|-|job.toml:1: mount: expected an array of strings|1|none|*
mount = ["refdata:/ref:ro"]\n|-|the source "refdata" is not a path|1|none|*
workdir = "app"\n|-|job.toml:1: workdir: "app": not an absolute path; the container's directories are named from /, as "/app"|1|none|-
mount = ["./ref:ref"]\n|-|job.toml:1: mount: "./ref:ref": the target "ref" is not an absolute path in the container|1|none|-
mount = ["./absent:/data"]\n|-|/absent does not exist; a source beginning with . is read from the job's directory|1|none|*
mount = ["/quayside-absent-dir:/data"]\n|-|job.toml:1: mount: "/quayside-absent-dir:/data": the source /quayside-absent-dir does not exist on this machine|1|none|-
image_name = "localhost/absent:1.2"\n|-|image localhost/absent:1.2 is not on this machine and the job has no Dockerfile to build it; images are never pulled|1|query|-
|absent.toml|--config absent.toml: no such file|1|none|-
mount = ["./ref:/refused"]\n|-|the job ends with status 1: creating the container failed: Error: statfs|1|nothing-made|*
create_args = "--label x=/nostart"\nmount = ["./ref:/nostart"]\n|-|the job ends with status 1: starting the container failed: Error: OCI runtime error: error setting rlimit type 7|1|-|-
build_args = "--build-arg BROKEN=1"\n|-|the job ends with status 1: building the image from Dockerfile failed: Error: building at STEP BROKEN=1: exit status 1 (job.toml: build_args "BROKEN=1")|1|nothing-made|-
CASES

# The create row's whole last line: the phase, the engine's reason and the
# key it names.
printf 'mount = ["./ref:/refused"]\n' > "$JOB_DIR/job.toml"
rm -f "$FAKE_ENGINE_STATE/made"
: > "$FAKE_ENGINE_LOG"
run_quayside
expect_eq "last line of a refused create" \
  "the job ends with status 1: creating the container failed: Error: statfs $(cd "$JOB_DIR" && pwd -P)/ref: refused for this test (job.toml: mount \"./ref:/refused\")" \
  "$(grep -v 'called corvo_finish' "$WORK/log" | tail -n 1)"
# A ./ source reaches the engine as the slot's absolute path.
grep -qF "create|--name|corvo|-v|$(cd "$JOB_DIR" && pwd -P)/:/app|-v|$(cd "$JOB_DIR" && pwd -P)/ref:/refused|" "$FAKE_ENGINE_LOG" ||
  fail "the ./ mount did not reach the engine as an absolute path: $(grep '^create' "$FAKE_ENGINE_LOG")"

# A missing --config file is named once.
run_quayside --config absent.toml
expect_eq "times a missing --config file is named" 1 "$(grep -c 'absent.toml' "$WORK/log")"

# A standalone run uses the image job.toml names (and keeps it); the
# container keeps the directory's name. "--" ends quayside's options and
# is not the job's; an unknown option before the job's arguments is said
# and still reaches the job.
install_fake_engine podman '
S=$FAKE_ENGINE_STATE
case "$1" in
  ps) name=${4#name=^}; name=${name%\$}; [ -e "$S/made" ] && echo "$name|Exited (0) now" ;;
  images) echo "REPOSITORY TAG IMAGE"; echo "localhost/sci-app 1.2 0123abcd" ;;
  create) touch "$S/made" ;;
esac
exit 0'
printf 'image_name = "localhost/sci-app:1.2"\n' > "$JOB_DIR/job.toml"
rm -f "$JOB_DIR/Dockerfile" "$FAKE_ENGINE_STATE/made"
: > "$FAKE_ENGINE_LOG"
run_quayside --verbos -- 1 --config x --
expect_eq "exit status with a named image" 0 "$status"
expect_eq "create with a named image" "create|--name|corvo|-v|$(cd "$JOB_DIR" && pwd -P)/:/app|-e|ARGS= --verbos 1 --config x --|--log-driver=k8s-file|localhost/sci-app:1.2|" \
  "$(grep '^create' "$FAKE_ENGINE_LOG")"
grep -qE '^(build|image\|rm)' "$FAKE_ENGINE_LOG" && fail "the named image was built or removed: $(cat "$FAKE_ENGINE_LOG")"
expect_log_has "--verbos is not an option of quayside; it is handed to the job in ARGS"

finish_test
