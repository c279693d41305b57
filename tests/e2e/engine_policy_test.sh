#!/bin/bash
# What a project may ask of the engine, through the real quayside started
# by the client simulator, on a stand-in Podman and a stand-in Docker. Each
# row is the engines it runs on, the volunteer's quayside.toml ("-" for
# none), a job.toml, and what must happen:
#   refused:TEXT  the job ends with its own finish status (-221, exit code
#                 35) before the engine is touched, and the log holds TEXT;
#   reach:WORDS   the job runs, and its create or build command holds WORDS
#                 (arguments joined by '|') exactly as the project wrote them.
# In job.toml and quayside.toml "\n" is a line end, @SLOT@ the slot and
# @CLIENT@ the client's data directory.
. "$(dirname "$0")/lib.sh" || exit 1

install_fake_engine podman '
S=$FAKE_ENGINE_STATE
case "$1" in
  ps) name=${4#name=^}; name=${name%\$}; [ -e "$S/started" ] && echo "$name|Exited (0) now" ;;
  images) echo "REPOSITORY TAG" ;;
  start) touch "$S/started" ;;
esac
exit 0'
cp "$BIN_DIR/podman" "$BIN_DIR/docker"
mkdir -p "$JOB_DIR/input"

# run_row N ENGINE SETTINGS TOML EXPECT: one run in a client's data
# directory of its own, the slot with the job's files and a link that leads
# out of it, as a container could have left one. What fails goes into
# $WORK/rN/failures.
run_row() {
  local n=$1 engine=$2 settings=$3 toml=$4 expect=$5
  local row=$WORK/r$n
  local client=$row/client slot=$row/client/slots/1 project=$row/client/projects/proj
  mkdir -p "$project/data" "$slot" "$row/job" "$row/state"
  cp -r "$JOB_DIR/." "$row/job/"
  toml=${toml//@SLOT@/$slot}
  settings=${settings//@CLIENT@/$client}
  expect=${expect//@CLIENT@/$client}
  expect=${expect//@SLOT@/$slot}
  printf '%s\n' "${toml//\\n/$'\n'}" > "$row/job/job.toml"
  [ "$settings" = - ] || printf '%s\n' "${settings//\\n/$'\n'}" > "$client/quayside.toml"
  cp -r "$row/job/." "$slot/"
  ln -s /etc "$slot/etc_link"
  : > "$row/engine.log"
  FAKE_ENGINE_LOG=$row/engine.log FAKE_ENGINE_STATE=$row/state PATH="$BIN_DIR:$PATH" timeout 120 \
    "$CORVO_SIM" --quayside "$QUAYSIDE" --slot "$slot" --engine "$engine" --corvo-dir "$client" \
    --project-dir "$project" --wu policy "$row/job" > "$row/sim.out" 2>&1
  local status=$? what="$engine: $toml (settings: $settings)" said
  said=$(cat "$slot/stderr.txt" 2> /dev/null)
  {
    case $expect in
      refused:*)
        [ "$status" = 35 ] || echo "FAIL: exit status $status of $what"
        [ "$(cat "$slot/corvo_finish_called" 2> /dev/null)" = -221 ] || echo "FAIL: finish file of $what"
        grep -qF -- "${expect#refused:}" <<< "$said" || echo "FAIL: log of $what lacks: ${expect#refused:}"
        [ -s "$row/engine.log" ] && echo "FAIL: the engine was called for $what: $(head -n 3 "$row/engine.log")"
        ;;
      reach:*)
        [ "$status" = 0 ] || echo "FAIL: exit status $status of $what"
        grep -E '^(create|build)\|' "$row/engine.log" | grep -qF -- "|${expect#reach:}|" ||
          echo "FAIL: the engine did not get ${expect#reach:} for $what: $(grep -E '^(create|build)' "$row/engine.log")"
        ;;
    esac
  } > "$row/failures"
  [ -s "$row/failures" ] && printf -- '--- log of %s\n%s\n' "$what" "$said" >> "$row/failures"
  return 0
}

# The runs mostly wait for the client's and quayside's seconds: a few at a
# time.
rows=0
while IFS=';' read -r engines settings toml expect; do
  [ -z "$engines" ] || [ "${engines:0:1}" = "#" ] && continue
  [ "$engines" = both ] && engines="podman docker"
  for engine in $engines; do
    rows=$((rows + 1))
    run_row "$rows" "$engine" "$settings" "$toml" "$expect" &
    while [ "$(jobs -rp | wc -l)" -ge 6 ]; do wait -n; done
  done
done <<'ROWS'
# The bypasses a project found, each engine's spelling.
both;-;create_args = "--runtime=/proc/self/cwd/evil";refused:create_args: --runtime=/proc/self/cwd/evil is refused: the engine would run a program of the machine that the job names. The volunteer can allow it with allow_options = ["--runtime"] in @CLIENT@/quayside.toml (under [projects.proj] for this project alone)
podman;-;build_args = "-v /:/host";refused:build_args: -v /:/host is refused: its source / lies outside the slot and the project's directory
docker;-;build_args = "-v /:/host";refused:build_args: -v is refused: -v is not an option of Docker build that quayside knows
both;-;build_args = "--secret id=s,src=/etc/shadow";refused:build_args: --secret id=s,src=/etc/shadow is refused
both;-;build_args = "--network=host";refused:build_args: --network=host is refused: it shares the machine's own namespace
both;-;create_args = "-tv /etc:/hostetc";refused:create_args: -tv /etc:/hostetc is refused: its source /etc lies outside
both;-;create_args = "--mount 'type=bind,\"src=/etc\",dst=/x'";refused:create_args: --mount type=bind,"src=/etc",dst=/x is refused
both;-;create_args = "--mount type=bind,src=./input,src=/etc,dst=/x";refused:its source /etc lies outside
both;-;create_args = "--log-opt path=/any/file";refused:create_args: --log-opt path=/any/file is refused
both;-;create_args = "--network=ns:/proc/self/ns/net";refused:it joins a namespace of the machine by its path
both;-;create_args = "--pid=ns:/proc/1/ns/pid";refused:create_args: --pid=ns:/proc/1/ns/pid is refused
both;-;create_args = "--ipc=ns:/proc/1/ns/ipc";refused:create_args: --ipc=ns:/proc/1/ns/ipc is refused
both;-;create_args = "--env-file=/host/secret";refused:the engine would read a file of the machine
both;-;create_args = "--cidfile=/etc/sudoers.d/x";refused:the engine would write a file of the machine
both;-;create_args = "--security-opt seccomp=./allow.json";refused:create_args: --security-opt seccomp=./allow.json is refused
both;-;create_args = "--volumes-from other";refused:it reaches another container
both;-;create_args = "--network=container:other";refused:it joins another container's namespace
both;-;create_args = "--ipc=container:other";refused:it joins another container's namespace
podman;-;create_args = "--pod other";refused:create_args: --pod other is refused: it reaches another container
docker;-;create_args = "--pod other";refused:--pod is not an option of Docker create
both;-;create_args = "'--device-cgroup-rule=b 8:* rmw'";refused:it hands the container a device of the machine
both;-;create_args = "--oom-score-adj=-1000";refused:out-of-memory killer
both;-;mount = ["/var/spool/cron:/c"];refused:mount: "/var/spool/cron:/c" is refused
both;-;mount = ["/var/lib/containers:/c"];refused:its source /var/lib/containers lies outside
both;-;mount = ["/var/lib/docker:/c"];refused:its source /var/lib/docker lies outside
both;-;mount = ["/tmp:/c"];refused:its source /tmp lies outside
both;-;mount = ["/opt:/c"];refused:its source /opt lies outside
both;-;mount = ["/srv:/c"];refused:its source /srv lies outside
both;-;mount = ["/mnt:/c"];refused:its source /mnt lies outside
both;-;mount = ["/media:/c"];refused:its source /media lies outside
# New spellings of the same.
both;-;create_args = "--net=host";refused:create_args: --net=host is refused
both;-;create_args = "--network container:x";refused:create_args: --network container:x is refused
both;-;create_args = "--volume=/etc:/x";refused:create_args: --volume=/etc:/x is refused
both;-;create_args = "-v=/etc:/x";refused:create_args: -v=/etc:/x is refused
both;-;create_args = "--mount type=bind,source=/etc,target=/x";refused:its source /etc lies outside
both;-;create_args = "--security-opt=seccomp=unconfined";refused:create_args: --security-opt=seccomp=unconfined is refused
both;-;create_args = "--userns=host";refused:create_args: --userns=host is refused
both;-;create_args = "--cgroupns=host";refused:create_args: --cgroupns=host is refused
both;-;create_args = "--uts=host";refused:create_args: --uts=host is refused
both;-;create_args = "--device /dev/sda";refused:create_args: --device /dev/sda is refused
both;-;create_args = "--runtime /x";refused:create_args: --runtime /x is refused
podman;-;create_args = "--hooks-dir=/x";refused:the engine would run a program of the machine
docker;-;create_args = "--hooks-dir=/x";refused:--hooks-dir is not an option of Docker create
both;-;create_args = "--log-driver=journald";refused:create_args: --log-driver=journald is refused
both;-;create_args = "--env-file /x";refused:create_args: --env-file /x is refused
both;-;create_args = "--label-file=/etc/x";refused:create_args: --label-file=/etc/x is refused
podman;-;create_args = "--conmon-pidfile=/x";refused:the engine would write a file of the machine
podman;-;create_args = "--pidfile=/x";refused:the engine would write a file of the machine
podman;-;create_args = "--secret s";refused:create_args: --secret s is refused
both;-;create_args = "-e A=1 --privileged";refused:create_args: --privileged is refused
both;-;create_args = "--init busybox";refused:busybox is refused: it is not an option
both;-;mount = ["./etc_link:/e"];refused:mount: "./etc_link:/e" is refused: its source ./etc_link (it leads to /etc) lies outside
both;-;create_args = "-v ./etc_link/..:/x";refused:lies outside
podman;-;mount = ["./input:/i:O,upperdir=/etc,workdir=/tmp/w"];refused:the option "upperdir=/etc" is not one quayside knows for a mount
# What a default volunteer accepts reaches the engine as written.
both;-;create_args = "-e A=1 --env=B=2 -l x=y --workdir /w --entrypoint /bin/sh -u 1000 -h box --add-host db:10.0.0.1 --stop-signal SIGINT --stop-timeout 30";reach:-e|A=1|--env=B=2|-l|x=y|--workdir|/w|--entrypoint|/bin/sh|-u|1000|-h|box|--add-host|db:10.0.0.1|--stop-signal|SIGINT|--stop-timeout|30
both;-;create_args = "--memory=1g --memory-swap 2g --cpus 2 --cpu-shares 512 --cpuset-cpus 0 --pids-limit 100 --shm-size=1g --ulimit nofile=1024:1024";reach:--memory=1g|--memory-swap|2g|--cpus|2|--cpu-shares|512|--cpuset-cpus|0|--pids-limit|100|--shm-size=1g|--ulimit|nofile=1024:1024
both;-;create_args = "--tmpfs /scratch --read-only --init --network none -it --security-opt no-new-privileges";reach:--tmpfs|/scratch|--read-only|--init|--network|none|-it|--security-opt|no-new-privileges
both;-;create_args = "--network=bridge --hostname=box";reach:--network=bridge|--hostname=box
podman;-;create_args = "--network=private --net slirp4netns";reach:--network=private|--net|slirp4netns
both;-;create_args = "-v ./input:/in --mount type=bind,src=./input,dst=/d";reach:-v|./input:/in|--mount|type=bind,src=./input,dst=/d
both;-;mount = ["@SLOT@/input:/input"];reach:-v|@SLOT@/input:/input
both;-;build_args = "--build-arg A=1 --target t --label x=y --no-cache --network=none -f Dockerfile";reach:--build-arg|A=1|--target|t|--label|x=y|--no-cache|--network=none|-f|Dockerfile
podman;-;build_args = "--pull=never";reach:--pull=never
docker;-;build_args = "--pull";reach:--pull
# What the volunteer allows, for every project or for one.
both;allow_options = ["--runtime"];create_args = "--runtime=/usr/bin/runc";reach:--runtime=/usr/bin/runc
both;allow_mounts = ["/usr"];mount = ["/usr/share:/d"];reach:-v|/usr/share:/d
both;allow_mounts = ["/srv"];mount = ["/srvdata:/d"];refused:its source /srvdata lies outside
both;[projects.proj]\nallow_mounts = ["/opt"]\nallow_options = ["--device"];mount = ["/opt:/o"]\ncreate_args = "--device /dev/fuse";reach:--device|/dev/fuse
both;[projects.other]\nallow_mounts = ["/opt"];mount = ["/opt/x:/o"];refused:its source /opt/x lies outside
both;allow_privileged = true;create_args = "--privileged --cap-add SYS_PTRACE";reach:--privileged|--cap-add|SYS_PTRACE
both;allow_host_namespaces = true;create_args = "--network=host";reach:--network=host
both;allow_system_mounts = true;mount = ["/etc:/e"];reach:-v|/etc:/e
# A settings file with a mistake allows nothing beyond the defaults.
both;allow_privileged = true\nallow_everything = true;create_args = "--privileged";refused:@CLIENT@/quayside.toml:2: allow_everything: unknown key; nothing beyond the defaults is allowed
ROWS
wait

for n in $(seq "$rows"); do
  if [ -s "$WORK/r$n/failures" ]; then
    cat "$WORK/r$n/failures"
    failures=$((failures + 1))
  fi
done
[ "$rows" -gt 100 ] || fail "only $rows rows ran"
finish_test
