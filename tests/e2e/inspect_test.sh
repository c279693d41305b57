#!/bin/bash
# quayside-inspect on the XML inputs: the parsed init data, the reader's
# items, and its failures.
. "$(dirname "$0")/lib.sh"
: "${QUAYSIDE_INSPECT:?}" "${FIXTURES:?}"

out=$("$QUAYSIDE_INSPECT" init-data "$FIXTURES/init_data/full.xml" 2> "$WORK/err")
expect_eq "init-data exit" 0 $?
for field in '"wu_name": "Tide_WU_17"' '"user_name": "Ann & Bob"' '"distro_name": "corvo-tavi-runner"' \
             '"project_preferences": "<project_preferences>\n\n<color>red</color>' '"fraction_done_end": 0.75' \
             '"type": "NVIDIA"' '"http_server_port": 8080'; do
  grep -qF -- "$field" <<< "$out" || fail "init-data output lacks $field"
done
expect_eq "init-data stderr" "" "$(cat "$WORK/err")"

printf '<app_init_data><slot>3</slot>' > "$WORK/cut.xml"
"$QUAYSIDE_INSPECT" init-data "$WORK/cut.xml" > "$WORK/out" 2> "$WORK/err"
expect_eq "exit of a failed parse" 1 $?
expect_eq "failed parse message" "parse failed: -112 (unexpected XML tag or syntax)" "$(tail -n 1 "$WORK/err")"
grep -q ': parse_init_data_file: no end tag$' "$WORK/err" || fail "parse messages missing"
expect_eq "no output for a failed parse" "" "$(cat "$WORK/out")"

"$QUAYSIDE_INSPECT" init-data "$WORK/absent.xml" 2> "$WORK/err"
expect_eq "exit for a missing file" 2 $?
grep -q "can't open" "$WORK/err" || fail "missing-file message"

printf '<?xml version="1.0"?>\n<!-- c -->\n<a x="1"> t &amp; <![CDATA[ c ]]><b/></a>' > "$WORK/items.xml"
expect_eq "xml items" 'tag "?xml" "version=\"1.0\"?"
tag "a" "x=\"1\""
text "t &amp;"
cdata "c"
tag "b/"
tag "/a"
end' "$("$QUAYSIDE_INSPECT" xml "$WORK/items.xml")"

"$QUAYSIDE_INSPECT" --help | grep -q "init-data FILE" || fail "help text"
"$QUAYSIDE_INSPECT" bogus x 2> /dev/null
expect_eq "exit for an unknown command" 2 $?

printf 'a = 1\n[t]\nwhen = 1979-05-27T07:32:00Z\n' > "$WORK/doc.toml"
expect_eq "toml tree" '{
  "a": 1,
  "t": {
    "when": {
      "ticks": 2966383200000000,
      "utc": "1979-05-27T07:32:00.0000000Z"
    }
  }
}' "$("$QUAYSIDE_INSPECT" toml "$WORK/doc.toml")"
printf 'a = 1\na = 2\n' > "$WORK/bad.toml"
"$QUAYSIDE_INSPECT" toml "$WORK/bad.toml" > "$WORK/out" 2> "$WORK/err"
expect_eq "exit for a bad toml" 1 $?
expect_eq "toml error text" "Error: line 2: Multiple same key: a" "$(cat "$WORK/err")"

printf 'workdir = "/w"\nmount = ["%s:/b"]\n' "$WORK" > "$WORK/job.toml"
"$QUAYSIDE_INSPECT" job-config "$WORK/job.toml" --verbose > "$WORK/out" 2> "$WORK/err"
expect_eq "job-config exit" 0 $?
expect_eq "job-config lines" "quayside config:
   workdir: /w
   use GPU: no
   mount: $WORK:/b
   verbose: 2" "$(cat "$WORK/err")"
grep -qF '"image_name": ""' "$WORK/out" || fail "job-config JSON lacks image_name"
grep -qF '"verbose": 2' "$WORK/out" || fail "job-config JSON lacks the verbosity"
printf 'use_gpu = "yes"\n' > "$WORK/typed.toml"
"$QUAYSIDE_INSPECT" job-config "$WORK/typed.toml" > "$WORK/out" 2> "$WORK/err"
expect_eq "job-config exit on a type error" 1 $?
expect_eq "job-config type error" "$WORK/typed.toml:1: use_gpu: expected true or false, found the string \"yes\"" \
  "$(cat "$WORK/err")"
"$QUAYSIDE_INSPECT" job-config "$WORK/absent.toml" > "$WORK/out" 2> "$WORK/err"
expect_eq "job-config exit for a file it can't open" 2 $?

# quayside-inspect job: each row is a job.toml (\n for a line end), an
# option, and the finding that must be printed; every such job exits 1.
job=$WORK/inspected
reset_job() {
  rm -rf "$job"
  mkdir -p "$job/data"
  printf 'FROM scratch\nCOPY run.sh /run.sh\n' > "$job/Dockerfile"
  : > "$job/run.sh"
}
while IFS='|' read -r toml option finding; do
  reset_job
  printf "$toml" > "$job/job.toml"
  out=$("$QUAYSIDE_INSPECT" job "$job" $option 2>&1)
  expect_eq "exit of inspect job for: $toml $option" 1 $?
  grep -qF -- "$finding" <<< "$out" || fail "inspect job for: $toml $option lacks: $finding
$out"
done <<'CASES'
create_args = "--cap-add SYS_PTRACE"\n||job.toml:1: create_args: --cap-add SYS_PTRACE is refused
\nmount = ["/etc:/etc"]\n||job.toml:2: mount: "/etc:/etc" is refused
[job]\nworkdir = "/data"\n|--strict|job.toml:1: unknown table [job] is ignored
workdir = "app"\n||job.toml:1: workdir: "app": not an absolute path
mount = ["./data:data"]\n||job.toml:1: mount: "./data:data": the target "data" is not an absolute path
mount = ["./absent:/a"]\n||/absent does not exist
use_gpu = "yes"\n||job.toml:1: use_gpu: expected true or false
CASES

# The recipe: missing, a link, a FIFO; COPY sources absent or outside.
reset_job
rm "$job/Dockerfile"
out=$("$QUAYSIDE_INSPECT" job "$job")
expect_eq "exit without a recipe or image" 1 $?
grep -qF "image_name: no Dockerfile in the job's directory and no image_name" <<< "$out" || fail "no recipe: $out"
ln -s /etc/passwd "$job/Dockerfile"
out=$("$QUAYSIDE_INSPECT" job "$job")
grep -qF "$job/Dockerfile:0: Dockerfile: not a regular file" <<< "$out" || fail "recipe link: $out"
rm "$job/Dockerfile" && mkfifo "$job/Dockerfile"
out=$(timeout 10 "$QUAYSIDE_INSPECT" job "$job")
grep -qF "$job/Dockerfile:0: Dockerfile: not a regular file" <<< "$out" || fail "recipe FIFO: $out"
reset_job
printf 'FROM scratch\nCOPY absent.sh /a\nADD ../../etc/passwd /p\nCOPY --from=build /x /x\n' > "$job/Dockerfile"
out=$("$QUAYSIDE_INSPECT" job "$job")
grep -qF "$job/Dockerfile:2: COPY: \"absent.sh\": not in the job's directory" <<< "$out" || fail "COPY absent: $out"
grep -qF "$job/Dockerfile:3: ADD: \"../../etc/passwd\": outside the job's directory" <<< "$out" || fail "ADD ..: $out"
grep -qF -- "--from" <<< "$out" && fail "a COPY --from was judged: $out"
# job.toml as a link, and a mount source that is a link out of the job.
reset_job
ln -s /etc/hostname "$job/job.toml"
out=$("$QUAYSIDE_INSPECT" job "$job")
grep -qF "$job/job.toml:0: job.toml: not a regular file" <<< "$out" || fail "job.toml link: $out"
reset_job
ln -s /etc "$job/data/sys"
printf 'mount = ["./data/sys:/sys-copy"]\n' > "$job/job.toml"
out=$("$QUAYSIDE_INSPECT" job "$job")
grep -qF "data/sys, a link; the engine would follow it wherever it leads" <<< "$out" || fail "mount link: $out"

# A job a default volunteer runs, and one a volunteer's settings allow.
reset_job
printf 'workdir = "/app"\nmount = ["./data:/data:ro"]\nwrokdir = "/x"\n' > "$job/job.toml"
out=$("$QUAYSIDE_INSPECT" job "$job")
expect_eq "exit of a sound job" 0 $?
grep -qF 'job.toml:3: unknown key "wrokdir" is ignored' <<< "$out" || fail "sound job lacks the unknown key: $out"
"$QUAYSIDE_INSPECT" job "$job" --strict > /dev/null
expect_eq "exit of an unknown key with --strict" 1 $?
printf 'create_args = "--cap-add SYS_PTRACE"\n' > "$job/job.toml"
printf 'allow_privileged = true\n' > "$WORK/volunteer.toml"
"$QUAYSIDE_INSPECT" job "$job" --settings "$WORK/volunteer.toml" > "$WORK/out"
expect_eq "exit of a job the volunteer allows" 0 $?
for example in hello sum exit-code; do
  rm -rf "$job" && cp -r "$E2E_DIR/../../examples/$example" "$job" && cp /bin/busybox "$job/busybox" 2> /dev/null
  [ -e "$job/busybox" ] || : > "$job/busybox"
  out=$("$QUAYSIDE_INSPECT" job "$job")
  expect_eq "exit of the example $example: $out" 0 $?
done

# quayside-inspect settings: quayside's own reading of a volunteer's file.
printf 'allow_devices = true\nallow_privilege = true\n' > "$WORK/quayside.toml"
out=$("$QUAYSIDE_INSPECT" settings "$WORK/quayside.toml")
expect_eq "exit of settings with a typo" 1 $?
grep -qF "$WORK/quayside.toml:2: allow_privilege: unknown key" <<< "$out" || fail "settings typo: $out"
# A file with a mistake allows nothing beyond the defaults, as quayside reads it.
grep -qF "allow_privileged = false, allow_devices = false" <<< "$out" || fail "settings summary: $out"
printf 'allow_devices = true\nallow_mounts = ["/data"]\n[projects.proj]\nallow_options = ["--device"]\n' > "$WORK/quayside.toml"
out=$("$QUAYSIDE_INSPECT" settings "$WORK/quayside.toml")
expect_eq "exit of sound settings: $out" 0 $?
grep -qF "allow_privileged = false, allow_devices = true" <<< "$out" || fail "settings summary: $out"
grep -qF 'allow_mounts = [/data]' <<< "$out" || fail "settings summary of mounts: $out"
grep -qF '[projects.proj] allow_privileged = false' <<< "$out" || fail "settings summary of a project: $out"
printf 'allow_devices = "yes"\n' > "$WORK/quayside.toml"
out=$("$QUAYSIDE_INSPECT" settings "$WORK/quayside.toml")
expect_eq "exit of settings quayside can't use" 1 $?
grep -qF "$WORK/quayside.toml" <<< "$out" || fail "settings error: $out"
"$QUAYSIDE_INSPECT" settings "$WORK/absent.toml" 2> /dev/null
expect_eq "exit of settings for no file" 2 $?

finish_test
