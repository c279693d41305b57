#!/bin/bash
# The pages under docs/ against the program: the options and commands they
# quote, and the messages of the troubleshooting table, which the program
# must be able to say (the engine's own words apart).
. "$(dirname "$0")/lib.sh"
: "${QUAYSIDE_INSPECT:?}"
DOCS=$E2E_DIR/../../docs
SOURCES=$E2E_DIR/../..

# Every option of the command-line page is in --help, and the other way.
help=$("$QUAYSIDE" --help)
documented=$(grep -oE '^\| `--?[a-z-]*' "$DOCS/command-line.md" | sed 's/^| `//' | sort -u)
helped=$(grep -oE '^  --?[a-z-]*' <<< "$help" | sed 's/^  //' | sort -u)
expect_eq "options of docs/command-line.md and --help" "$helped" "$documented"

# The page's example: "--" is not the job's, and an unknown option is said.
install_fake_engine podman '
case "$1" in
  ps) name=${4#name=^}; name=${name%\$}; [ -e "$FAKE_ENGINE_STATE/made" ] && echo "$name|Exited (0) now" ;;
  create) touch "$FAKE_ENGINE_STATE/made" ;;
esac
exit 0'
run_quayside -- 1 2
grep -qF 'ARGS= 1 2|' "$FAKE_ENGINE_LOG" || fail "quayside -- 1 2 did not give ARGS=\" 1 2\": $(grep '^create' "$FAKE_ENGINE_LOG")"
rm -f "$FAKE_ENGINE_STATE/made"
run_quayside --verbos
said=$(sed -n 's/^    \(--verbos is not an option.*\)$/\1/p' "$DOCS/command-line.md")
[ -n "$said" ] || fail "docs/command-line.md quotes no unknown-option line"
expect_log_has "$said"

# The troubleshooting table: each message's fixed parts (between "…" and
# quotes) are said by the program, unless the cause is the engine's words.
# What the program says to the mistakes and failures the table lists: a
# corpus of logs, from an engine that refuses what it is given for
# /refused, /nostart or BROKEN=1.
install_fake_engine podman '
S=$FAKE_ENGINE_STATE
case "$1" in
  ps) name=${4#name=^}; name=${name%\$}; [ -e "$S/made" ] && echo "$name|Exited (0) now" ;;
  images) echo "REPOSITORY TAG" ;;
  build) case "$*" in *BROKEN=1*) echo "Error: building at STEP: exit status 1"; exit 1 ;; esac ;;
  create)
    case "$*" in *:/refused*) echo "Error: refused"; exit 125 ;; esac
    touch "$S/made"; case "$*" in *:/nostart*) touch "$S/nostart" ;; esac ;;
  start) [ -e "$S/nostart" ] && { echo "Error: OCI runtime error"; exit 126; } ;;
esac
exit 0'
mkdir -p "$JOB_DIR/ref"
ln -s /etc "$JOB_DIR/ref/sys"
: > "$WORK/corpus"
while IFS= read -r toml; do
  printf "$toml" > "$JOB_DIR/job.toml"
  case $toml in
    image_name*) rm -f "$JOB_DIR/Dockerfile" ;;
    NODOCKERFILE) rm -f "$JOB_DIR/Dockerfile" "$JOB_DIR/job.toml" ;;
    *) echo 'FROM scratch' > "$JOB_DIR/Dockerfile" ;;
  esac
  rm -f "$FAKE_ENGINE_STATE/made" "$FAKE_ENGINE_STATE/nostart"
  run_quayside
  cat "$WORK/log" >> "$WORK/corpus"
done <<'RUNS'
use_gpu = "yes"\n
create_args = "-e "X=a b""\n
workdir = /data\n
workdir = "app"\n
mount = ["./ref:ref"]\n
mount = ["./absent:/a"]\n
mount = ["/quayside-absent:/a"]\n
mount = ["./ref/sys:/a"]\n
mount = ["refdata:/a"]\n
image_name = "localhost/absent:1"\n
NODOCKERFILE
create_args = "--cap-add SYS_PTRACE"\n
build_args = "--build-arg BROKEN=1"\n
mount = ["./ref:/refused"]\n
mount = ["./ref:/nostart"]\n
RUNS
rm -f "$JOB_DIR/job.toml"
echo 'FROM scratch' > "$JOB_DIR/Dockerfile"
run_quayside --config absent.toml
cat "$WORK/log" >> "$WORK/corpus"
run_quayside --verbos
cat "$WORK/log" >> "$WORK/corpus"

# The program's texts with string literals that run on over lines joined.
find "$SOURCES"/driver "$SOURCES"/engine "$SOURCES"/runtime "$SOURCES"/lib "$SOURCES"/tools -name '*.cpp' \
  ! -name '*_test.cpp' -exec cat {} + | perl -0pe 's/"\s*\n\s*"//g; s/\\"/"/g' > "$WORK/texts"
cat "$WORK/corpus" >> "$WORK/texts"
while IFS= read -r row; do
  message=$(sed -E 's/^\| `([^`]*)`.*/\1/' <<< "$row")
  case $row in *"| The engine's reason"*) continue ;; esac
  while IFS= read -r part; do
    [ ${#part} -lt 8 ] && continue
    grep -qF -- "$part" "$WORK/texts" || fail "docs/troubleshooting.md: the program never says: $part"
  done < <(sed 's/…/\n/g; s/"/\n/g' <<< "$message")
done < <(grep -E '^\| `' "$DOCS/troubleshooting.md")

# The exit codes live in their own page, which the README links.
grep -qF '](docs/exit-codes.md)' "$SOURCES/README.md" || fail "the README does not link docs/exit-codes.md"
grep -qF '| Exit code |' "$SOURCES/README.md" && fail "the README still holds the table of exit codes"
grep -qF '| Exit code | Finish file' "$DOCS/exit-codes.md" || fail "docs/exit-codes.md lacks its table"

# The validator's command of writing-a-job.md accepts the worked example.
grep -qF 'build/quayside-inspect job examples/sum' "$DOCS/writing-a-job.md" || fail "writing-a-job.md lacks the check"
cp -r "$SOURCES/examples/sum" "$WORK/sum"
cp /bin/busybox "$WORK/sum/" 2> /dev/null || : > "$WORK/sum/busybox"
"$QUAYSIDE_INSPECT" job "$WORK/sum" > "$WORK/out"
expect_eq "quayside-inspect job on the worked example: $(cat "$WORK/out")" 0 $?

# The engine settings writing-a-job.md points to are the demo's own.
grep -qF 'CONTAINERS_CONF=$PWD/tests/podman/containers.conf' "$DOCS/writing-a-job.md" || fail "writing-a-job.md lacks CONTAINERS_CONF"
grep -qF 'CONTAINERS_CONF' "$SOURCES/examples/run-example.sh" "$SOURCES/Makefile" || fail "the demo no longer uses CONTAINERS_CONF"
grep -qxF 'default_ulimits = []' "$SOURCES/tests/podman/containers.conf" || fail "containers.conf lacks default_ulimits = []"

finish_test
