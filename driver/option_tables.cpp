/*
 * Holds, as constant data, the option tables of each engine's create and build commands. Each row
 * gives an option's long and short name, whether it takes a value, which ValueRule the policy
 * applies to that value, which volunteer switch lifts a refusal, and why the option is refused.
 * Three small constructors (ok, checked, no) fill the rows so that each states only what differs.
 * option_table picks one of six tables by engine type and command kind, the WSL pair sharing
 * Docker's arrays, and option_known asks whether any table knows a long name. find_option scans a
 * table in order and returns the first matching row, so a name must appear only once per table for
 * its row to be found.
 */
#include "driver/option_tables.h"

#include <iterator>

#include "engine/engine_type.h"

namespace {

// One-letter names of the arities keep each row on one line: V takes a value (after '=', attached
// to a short option, or the next word), N is a switch, and O takes a value only after '='. The
// arity decides what the reader takes as the value, so a wrong one shifts the whole reading: with
// N, "--read-only true" leaves true as a positional word that ends the options.
constexpr OptionArity V = OptionArity::required;
constexpr OptionArity N = OptionArity::none;
constexpr OptionArity O = OptionArity::attached;

// Allowed: the rule alone decides.
constexpr OptionSpec ok(const char* name, char short_name, OptionArity arity, ValueRule rule = ValueRule::any) {
  // No group and no reason, so the rule alone decides. With the default rule any, every value
  // passes. A row given environment, label, tmpfs, pull or slot_file has its value checked by the
  // policy, but no switch can lift a refusal.
  return {name, short_name, arity, rule, OptionGroup::none, nullptr};
}
// Allowed for some values; the others only by the group's switch.
constexpr OptionSpec checked(const char* name, char short_name, OptionArity arity, ValueRule rule, OptionGroup group) {
  // Unlike ok, the caller names the group, whose switch allows every value the rule would refuse,
  // such as kHostNamespaces for --network host. Passing kNone, as --oom-score-adj does, leaves no
  // switch, so only allowing the option by name lifts a refusal.
  return {name, short_name, arity, rule, group, nullptr};
}
// Refused whatever the value, unless the volunteer allows it.
constexpr OptionSpec no(const char* name, char short_name, OptionArity arity, OptionGroup group = OptionGroup::none,
                        const char* why = nullptr) {
  // The rule here is always refused; only the group and the reason vary. With both defaults, as in
  // the lists of options a job doesn't need, the row has no switch and a null reason. The common
  // reason is then given, and only allowing the option by name lets it pass.
  return {name, short_name, arity, ValueRule::refused, group, why};
}

// Short aliases of the groups, again to keep each row short.
constexpr OptionGroup kPrivileged = OptionGroup::privileged;
constexpr OptionGroup kDevices = OptionGroup::devices;
constexpr OptionGroup kHostNamespaces = OptionGroup::host_namespaces;
constexpr OptionGroup kSystemMounts = OptionGroup::system_mounts;
constexpr OptionGroup kNone = OptionGroup::none;

// The reasons that messages give for a refused option. Rows of one kind share one array, so
// changing a reason here changes the message of every option that points at it, in every table.
// Their static storage keeps the pointers held in the rows valid for the whole run.
const char kWhole[] = "it gives the container the whole machine";
const char kPowers[] = "it gives the container powers over the machine";
const char kDevice[] = "it hands the container a device of the machine";
const char kOther[] = "it reaches another container, pod or image";
const char kReads[] = "the engine would read a file of the machine that the job names";
const char kWrites[] = "the engine would write a file of the machine where the job says";
const char kLog[] = "the engine would write the container's output where the job says";
const char kProgram[] = "the engine would run a program of the machine that the job names";
const char kEngine[] = "it changes the engine's own settings on the machine";
const char kImage[] = "it names or replaces an image other than the job's own";
const char kHostEnv[] = "it copies the machine's own environment into the container";
const char kRealtime[] = "realtime scheduling lets the container starve the machine";
const char kOom[] = "the machine's out-of-memory killer would spare the container and take other programs";

// ---------------------------------------------------------------- Podman
const OptionSpec kPodmanCreate[] = {
    // The container's own environment, labels, names and start-up: what the
    // container sees of itself, nothing of the machine. A bare NAME in -e
    // would copy the machine's variable and is refused by the rule.
    ok("--env", 'e', V, ValueRule::environment),
    ok("--label", 'l', V, ValueRule::label),
    ok("--annotation", 0, V, ValueRule::label),
    ok("--workdir", 'w', V),
    ok("--entrypoint", 0, V),
    ok("--user", 'u', V),
    ok("--hostname", 'h', V),
    ok("--add-host", 0, V),
    ok("--stop-signal", 0, V),
    ok("--stop-timeout", 0, V),
    ok("--tty", 't', N),
    ok("--interactive", 'i', N),
    ok("--init", 0, N),
    ok("--read-only", 0, N),
    ok("--read-only-tmpfs", 0, N),
    ok("--tmpfs", 0, V, ValueRule::tmpfs),
    ok("--pull", 0, V, ValueRule::pull),
    // Limits on what the container may use: they only take from it.
    ok("--memory", 'm', V),
    ok("--memory-reservation", 0, V),
    ok("--memory-swap", 0, V),
    ok("--memory-swappiness", 0, V),
    ok("--cpus", 0, V),
    ok("--cpu-shares", 'c', V),
    ok("--cpu-period", 0, V),
    ok("--cpu-quota", 0, V),
    ok("--cpuset-cpus", 0, V),
    ok("--cpuset-mems", 0, V),
    ok("--pids-limit", 0, V),
    ok("--shm-size", 0, V),
    ok("--ulimit", 0, V),
    ok("--blkio-weight", 0, V),
    ok("--cap-drop", 0, V),
    checked("--oom-score-adj", 0, V, ValueRule::oom_score, kNone),
    // The container's own network and namespaces; host, ns:PATH and
    // container:NAME are refused by the rule.
    checked("--network", 0, V, ValueRule::network, kHostNamespaces),
    checked("--net", 0, V, ValueRule::network, kHostNamespaces),
    checked("--pid", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--ipc", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--uts", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--userns", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--cgroupns", 0, V, ValueRule::name_space, kHostNamespaces),
    // Mounts: allowed when the source lies in the slot or the project's
    // directory, links resolved.
    checked("--volume", 'v', V, ValueRule::volume, kSystemMounts),
    checked("--mount", 0, V, ValueRule::mount, kSystemMounts),
    // Confinement lifted.
    no("--privileged", 0, N, kPrivileged, kWhole),
    no("--cap-add", 0, V, kPrivileged, kPowers),
    checked("--security-opt", 0, V, ValueRule::security, kPrivileged),
    // Devices of the machine.
    no("--device", 0, V, kDevices, kDevice),
    no("--device-cgroup-rule", 0, V, kDevices, kDevice),
    no("--device-read-bps", 0, V, kDevices, kDevice),
    no("--device-read-iops", 0, V, kDevices, kDevice),
    no("--device-write-bps", 0, V, kDevices, kDevice),
    no("--device-write-iops", 0, V, kDevices, kDevice),
    no("--blkio-weight-device", 0, V, kDevices, kDevice),
    // Other containers and pods.
    no("--volumes-from", 0, V, kNone, kOther),
    no("--pod", 0, V, kNone, kOther),
    no("--requires", 0, V, kNone, kOther),
    no("--secret", 0, V, kNone, kOther),
    no("--name", 0, V, kNone, kOther),
    no("--replace", 0, N, kNone, kOther),
    // Files of the machine, read or written by the engine (as root for a
    // rootful engine).
    no("--env-file", 0, V, kNone, kReads),
    no("--label-file", 0, V, kNone, kReads),
    no("--authfile", 0, V, kNone, kReads),
    no("--pod-id-file", 0, V, kNone, kReads),
    no("--hostuser", 0, V, kNone, kReads),
    no("--cidfile", 0, V, kNone, kWrites),
    no("--conmon-pidfile", 0, V, kNone, kWrites),
    no("--pidfile", 0, V, kNone, kWrites),
    no("--log-opt", 0, V, kNone, kLog),
    no("--log-driver", 0, V, kNone, kLog),
    no("--env-host", 0, N, kNone, kHostEnv),
    no("--http-proxy", 0, N, kNone, kHostEnv),
    no("--rootfs", 0, N, kNone, kReads),
    // Programs of the machine the engine would run.
    no("--runtime", 0, V, kNone, kProgram),
    no("--runtime-flag", 0, V, kNone, kProgram),
    no("--conmon", 0, V, kNone, kProgram),
    no("--init-path", 0, V, kNone, kProgram),
    no("--hooks-dir", 0, V, kNone, kProgram),
    no("--network-cmd-path", 0, V, kNone, kProgram),
    // The engine's own settings (Podman's global options, also read after
    // the command's name).
    no("--root", 0, V, kNone, kEngine),
    no("--runroot", 0, V, kNone, kEngine),
    no("--storage-driver", 0, V, kNone, kEngine),
    no("--storage-opt", 0, V, kNone, kEngine),
    no("--tmpdir", 0, V, kNone, kEngine),
    no("--volumepath", 0, V, kNone, kEngine),
    no("--cgroup-manager", 0, V, kNone, kEngine),
    no("--events-backend", 0, V, kNone, kEngine),
    no("--network-config-dir", 0, V, kNone, kEngine),
    no("--namespace", 0, V, kNone, kEngine),
    no("--log-level", 0, V, kNone, kEngine),
    no("--connection", 0, V, kNone, kEngine),
    no("--url", 0, V, kNone, kEngine),
    no("--identity", 0, V, kNone, kEngine),
    no("--ssh", 0, V, kNone, kEngine),
    no("--remote", 0, N, kNone, kEngine),
    no("--syslog", 0, N, kNone, kEngine),
    no("--noout", 0, N, kNone, kEngine),
    no("--cgroup-parent", 0, V, kNone, kEngine),
    no("--cgroup-conf", 0, V, kNone, kEngine),
    no("--cgroups", 0, V, kNone, kEngine),
    no("--oom-kill-disable", 0, N, kNone, kOom),
    no("--cpu-rt-period", 0, V, kNone, kRealtime),
    no("--cpu-rt-runtime", 0, V, kNone, kRealtime),
    // Known, harmless or not, but not needed by a job: refused by default
    // so that the list stays short; a volunteer may allow each by name.
    no("--arch", 0, V),
    no("--attach", 'a', V),
    no("--chrootdirs", 0, V),
    no("--disable-content-trust", 0, N),
    no("--dns", 0, V),
    no("--dns-option", 0, V),
    no("--dns-search", 0, V),
    no("--env-merge", 0, V),
    no("--expose", 0, V),
    no("--gidmap", 0, V),
    no("--group-add", 0, V),
    no("--health-cmd", 0, V),
    no("--health-interval", 0, V),
    no("--health-on-failure", 0, V),
    no("--health-retries", 0, V),
    no("--health-start-period", 0, V),
    no("--health-timeout", 0, V),
    no("--help", 0, N),
    no("--image-volume", 0, V),
    no("--init-ctr", 0, V),
    no("--ip", 0, V),
    no("--ip6", 0, V),
    no("--mac-address", 0, V),
    no("--network-alias", 0, V),
    no("--no-healthcheck", 0, N),
    no("--no-hosts", 0, N),
    no("--os", 0, V),
    no("--passwd-entry", 0, V),
    no("--personality", 0, V),
    no("--platform", 0, V),
    no("--publish", 'p', V),
    no("--publish-all", 'P', N),
    no("--quiet", 'q', N),
    no("--restart", 0, V),
    no("--rm", 0, N),
    no("--sdnotify", 0, V),
    no("--seccomp-policy", 0, V),
    no("--subgidname", 0, V),
    no("--subuidname", 0, V),
    no("--sysctl", 0, V),
    no("--systemd", 0, V),
    no("--timeout", 0, V),
    no("--tls-verify", 0, N),
    no("--tz", 0, V),
    no("--uidmap", 0, V),
    no("--umask", 0, V),
    no("--unsetenv", 0, V),
    no("--unsetenv-all", 0, N),
    no("--variant", 0, V),
};

// Podman's build reads some names differently from its create. Here -t is --tag, refused because
// it names an image, not --tty; -f is the recipe file, checked by the slot_file rule; -c and -m
// are known but refused; and --label has no short name. Its --pull takes a value only after '=',
// so "--pull never" reads never as a positional word that ends the reading, while "--pull=never"
// passes. --env and --unsetenv are refused with the common reason, though --env is allowed for
// create.
const OptionSpec kPodmanBuild[] = {
    // What the recipe sees of its build: arguments, labels, the stage, the
    // cache; the recipe file only from the slot.
    ok("--build-arg", 0, V, ValueRule::environment),
    ok("--target", 0, V),
    ok("--label", 0, V, ValueRule::label),
    ok("--no-cache", 0, N),
    ok("--layers", 0, N),
    ok("--rm", 0, N),
    ok("--force-rm", 0, N),
    ok("--pull", 0, O, ValueRule::pull),
    ok("--file", 'f', V, ValueRule::slot_file),
    // The RUN steps' own network (none, or the engine's private one).
    checked("--network", 0, V, ValueRule::build_network, kHostNamespaces),
    checked("--pid", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--ipc", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--uts", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--userns", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--cgroupns", 0, V, ValueRule::name_space, kHostNamespaces),
    // Mounts into the RUN steps, judged as the container's are.
    checked("--volume", 'v', V, ValueRule::volume, kSystemMounts),
    no("--cap-add", 0, V, kPrivileged, kPowers),
    checked("--security-opt", 0, V, ValueRule::security, kPrivileged),
    no("--device", 0, V, kDevices, kDevice),
    // Files and programs of the machine, other images.
    no("--secret", 0, V, kNone, kReads),
    no("--ssh", 0, V, kNone, kReads),
    no("--authfile", 0, V, kNone, kReads),
    no("--cert-dir", 0, V, kNone, kReads),
    no("--decryption-key", 0, V, kNone, kReads),
    no("--ignorefile", 0, V, kNone, kReads),
    no("--build-context", 0, V, kNone, kReads),
    no("--creds", 0, V, kNone, kReads),
    no("--iidfile", 0, V, kNone, kWrites),
    no("--logfile", 0, V, kNone, kWrites),
    no("--output", 'o', V, kNone, kWrites),
    no("--hooks-dir", 0, V, kNone, kProgram),
    no("--runtime", 0, V, kNone, kProgram),
    no("--runtime-flag", 0, V, kNone, kProgram),
    no("--cpp-flag", 0, V, kNone, kProgram),
    no("--tag", 't', V, kNone, kImage),
    no("--manifest", 0, V, kNone, kImage),
    no("--cache-from", 0, V, kNone, kImage),
    no("--cache-to", 0, V, kNone, kImage),
    no("--from", 0, V, kNone, kImage),
    no("--http-proxy", 0, N, kNone, kHostEnv),
    no("--env", 0, V),
    no("--unsetenv", 0, V),
    // The engine's own settings.
    no("--root", 0, V, kNone, kEngine),
    no("--runroot", 0, V, kNone, kEngine),
    no("--storage-driver", 0, V, kNone, kEngine),
    no("--storage-opt", 0, V, kNone, kEngine),
    no("--tmpdir", 0, V, kNone, kEngine),
    no("--conmon", 0, V, kNone, kProgram),
    no("--cgroup-manager", 0, V, kNone, kEngine),
    no("--cgroup-parent", 0, V, kNone, kEngine),
    no("--connection", 0, V, kNone, kEngine),
    no("--url", 0, V, kNone, kEngine),
    no("--log-level", 0, V, kNone, kEngine),
    no("--remote", 0, N, kNone, kEngine),
    no("--isolation", 0, V, kNone, kEngine),
    no("--userns-uid-map", 0, V),
    no("--userns-gid-map", 0, V),
    no("--userns-uid-map-user", 0, V),
    no("--userns-gid-map-group", 0, V),
    // Known, not needed by a job.
    no("--add-host", 0, V),
    no("--all-platforms", 0, N),
    no("--annotation", 0, V),
    no("--arch", 0, V),
    no("--cache-ttl", 0, V),
    no("--cap-drop", 0, V),
    no("--compress", 0, N),
    no("--cpu-period", 0, V),
    no("--cpu-quota", 0, V),
    no("--cpu-shares", 'c', V),
    no("--cpuset-cpus", 0, V),
    no("--cpuset-mems", 0, V),
    no("--disable-compression", 'D', N),
    no("--disable-content-trust", 0, N),
    no("--dns", 0, V),
    no("--dns-option", 0, V),
    no("--dns-search", 0, V),
    no("--format", 0, V),
    no("--help", 0, N),
    no("--identity-label", 0, N),
    no("--jobs", 0, V),
    no("--logsplit", 0, N),
    no("--memory", 'm', V),
    no("--memory-swap", 0, V),
    no("--no-hosts", 0, N),
    no("--omit-history", 0, N),
    no("--os", 0, V),
    no("--os-feature", 0, V),
    no("--os-version", 0, V),
    no("--platform", 0, V),
    no("--quiet", 'q', N),
    no("--retry", 0, V),
    no("--retry-delay", 0, V),
    no("--shm-size", 0, V),
    no("--sign-by", 0, V),
    no("--skip-unused-stages", 0, N),
    no("--squash", 0, N),
    no("--squash-all", 0, N),
    no("--stdin", 0, N),
    no("--timestamp", 0, V),
    no("--tls-verify", 0, N),
    no("--ulimit", 0, V),
    no("--variant", 0, V),
};

// ---------------------------------------------------------------- Docker
// Docker's client reads its global options only before the command's
// name; after it only the command's own.
const OptionSpec kDockerCreate[] = {
    // The container's own environment, labels, names and start-up.
    ok("--env", 'e', V, ValueRule::environment),
    ok("--label", 'l', V, ValueRule::label),
    ok("--annotation", 0, V, ValueRule::label),
    ok("--workdir", 'w', V),
    ok("--entrypoint", 0, V),
    ok("--user", 'u', V),
    ok("--hostname", 'h', V),
    ok("--add-host", 0, V),
    ok("--stop-signal", 0, V),
    ok("--stop-timeout", 0, V),
    ok("--tty", 't', N),
    ok("--interactive", 'i', N),
    ok("--init", 0, N),
    ok("--read-only", 0, N),
    ok("--tmpfs", 0, V, ValueRule::tmpfs),
    ok("--pull", 0, V, ValueRule::pull),
    // Limits on what the container may use.
    ok("--memory", 'm', V),
    ok("--memory-reservation", 0, V),
    ok("--memory-swap", 0, V),
    ok("--memory-swappiness", 0, V),
    ok("--cpus", 0, V),
    ok("--cpu-shares", 'c', V),
    ok("--cpu-period", 0, V),
    ok("--cpu-quota", 0, V),
    ok("--cpuset-cpus", 0, V),
    ok("--cpuset-mems", 0, V),
    ok("--pids-limit", 0, V),
    ok("--shm-size", 0, V),
    ok("--ulimit", 0, V),
    ok("--blkio-weight", 0, V),
    ok("--cap-drop", 0, V),
    checked("--oom-score-adj", 0, V, ValueRule::oom_score, kNone),
    // The container's own network and namespaces.
    checked("--network", 0, V, ValueRule::network, kHostNamespaces),
    checked("--net", 0, V, ValueRule::network, kHostNamespaces),
    checked("--pid", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--ipc", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--uts", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--userns", 0, V, ValueRule::name_space, kHostNamespaces),
    checked("--cgroupns", 0, V, ValueRule::name_space, kHostNamespaces),
    // Mounts, by where their source lies.
    checked("--volume", 'v', V, ValueRule::volume, kSystemMounts),
    checked("--mount", 0, V, ValueRule::mount, kSystemMounts),
    // Confinement lifted; the engine's own socket.
    no("--privileged", 0, N, kPrivileged, kWhole),
    no("--cap-add", 0, V, kPrivileged, kPowers),
    checked("--security-opt", 0, V, ValueRule::security, kPrivileged),
    no("--use-api-socket", 0, N, kPrivileged, kWhole),
    // Devices of the machine.
    no("--device", 0, V, kDevices, kDevice),
    no("--device-cgroup-rule", 0, V, kDevices, kDevice),
    no("--device-read-bps", 0, V, kDevices, kDevice),
    no("--device-read-iops", 0, V, kDevices, kDevice),
    no("--device-write-bps", 0, V, kDevices, kDevice),
    no("--device-write-iops", 0, V, kDevices, kDevice),
    no("--blkio-weight-device", 0, V, kDevices, kDevice),
    no("--gpus", 0, V, kDevices, kDevice),
    // Other containers.
    no("--volumes-from", 0, V, kNone, kOther),
    no("--link", 0, V, kNone, kOther),
    no("--name", 0, V, kNone, kOther),
    // Files and programs of the machine.
    no("--env-file", 0, V, kNone, kReads),
    no("--label-file", 0, V, kNone, kReads),
    no("--cidfile", 0, V, kNone, kWrites),
    no("--log-opt", 0, V, kNone, kLog),
    no("--log-driver", 0, V, kNone, kLog),
    no("--runtime", 0, V, kNone, kProgram),
    no("--volume-driver", 0, V, kNone, kProgram),
    no("--cgroup-parent", 0, V, kNone, kEngine),
    no("--storage-opt", 0, V, kNone, kEngine),
    no("--isolation", 0, V, kNone, kEngine),
    no("--oom-kill-disable", 0, N, kNone, kOom),
    no("--cpu-rt-period", 0, V, kNone, kRealtime),
    no("--cpu-rt-runtime", 0, V, kNone, kRealtime),
    // Known, not needed by a job.
    no("--attach", 'a', V),
    no("--cpu-count", 0, V),
    no("--cpu-percent", 0, V),
    no("--disable-content-trust", 0, N),
    no("--dns", 0, V),
    no("--dns-opt", 0, V),
    no("--dns-option", 0, V),
    no("--dns-search", 0, V),
    no("--domainname", 0, V),
    no("--expose", 0, V),
    no("--group-add", 0, V),
    no("--health-cmd", 0, V),
    no("--health-interval", 0, V),
    no("--health-retries", 0, V),
    no("--health-start-interval", 0, V),
    no("--health-start-period", 0, V),
    no("--health-timeout", 0, V),
    no("--help", 0, N),
    no("--io-maxbandwidth", 0, V),
    no("--io-maxiops", 0, V),
    no("--ip", 0, V),
    no("--ip6", 0, V),
    no("--kernel-memory", 0, V),
    no("--link-local-ip", 0, V),
    no("--mac-address", 0, V),
    no("--net-alias", 0, V),
    no("--network-alias", 0, V),
    no("--no-healthcheck", 0, N),
    no("--platform", 0, V),
    no("--publish", 'p', V),
    no("--publish-all", 'P', N),
    no("--quiet", 'q', N),
    no("--restart", 0, V),
    no("--rm", 0, N),
    no("--sysctl", 0, V),
};

// Docker's build knows far fewer options than Podman's: it has no --volume, and of the namespaces
// only --network. So -v or --pid is unknown here and ends the reading at that word. Its --pull is
// a switch, so "--pull --build-arg A=1" reads as two options, and a plain word after --pull would
// be positional. -t is again the refused --tag, and -q and -f cluster as in "-qf x".
const OptionSpec kDockerBuild[] = {
    // What the recipe sees of its build; the recipe file only from the slot.
    ok("--build-arg", 0, V, ValueRule::environment),
    ok("--target", 0, V),
    ok("--label", 0, V, ValueRule::label),
    ok("--no-cache", 0, N),
    ok("--rm", 0, N),
    ok("--force-rm", 0, N),
    ok("--pull", 0, N),
    ok("--file", 'f', V, ValueRule::slot_file),
    checked("--network", 0, V, ValueRule::build_network, kHostNamespaces),
    checked("--security-opt", 0, V, ValueRule::security, kPrivileged),
    // Files of the machine, other images.
    no("--iidfile", 0, V, kNone, kWrites),
    no("--output", 'o', V, kNone, kWrites),
    no("--secret", 0, V, kNone, kReads),
    no("--ssh", 0, V, kNone, kReads),
    no("--tag", 't', V, kNone, kImage),
    no("--cache-from", 0, V, kNone, kImage),
    no("--cgroup-parent", 0, V, kNone, kEngine),
    no("--isolation", 0, V, kNone, kEngine),
    // Known, not needed by a job.
    no("--add-host", 0, V),
    no("--compress", 0, N),
    no("--cpu-period", 0, V),
    no("--cpu-quota", 0, V),
    no("--cpu-shares", 'c', V),
    no("--cpuset-cpus", 0, V),
    no("--cpuset-mems", 0, V),
    no("--disable-content-trust", 0, N),
    no("--help", 0, N),
    no("--memory", 'm', V),
    no("--memory-swap", 0, V),
    no("--platform", 0, V),
    no("--progress", 0, V),
    no("--quiet", 'q', N),
    no("--shm-size", 0, V),
    no("--squash", 0, N),
    no("--stream", 0, N),
    no("--ulimit", 0, V),
};

// The array's length is deduced from its type, so each table's size always equals its number of
// rows. Adding or removing a row needs no count kept in step. Only a real array binds to this
// parameter, not a pointer.
template <std::size_t n>
constexpr OptionTable table(const char* command, const OptionSpec (&specs)[n]) {
  // The command string only names the table in messages; lookups use specs and size alone.
  return {command, specs, n};
}

// The order is part of option_table's contract. It indexes this array as 0, 2 or 4 for the engine,
// plus 1 for a build, so each engine's create table must come right before its build table, in the
// order Podman, Docker, WSL. The WSL rows point at Docker's arrays, so find_option returns the
// very same row for both engines, and any change to Docker's tables changes the WSL tool's too;
// only the command name in messages differs.
const OptionTable kTables[] = {
    table("Podman create", kPodmanCreate),
    table("Podman build", kPodmanBuild),
    table("Docker create", kDockerCreate),
    table("Docker build", kDockerBuild),
    // The WSL containers tool reads options as Docker's client does and
    // knows no more of them.
    table("WSL containers create", kDockerCreate),
    table("WSL containers build", kDockerBuild),
};

}  // namespace

const OptionTable* option_table(int engine_type, EngineCommandKind command) {
  // Any command kind other than build selects the create table. For example, ENGINE_DOCKER with
  // EngineCommandKind::build gives 2 + 1, kTables[3], the "Docker build" table; ENGINE_WSLC with
  // create gives kTables[4].
  int build = command == EngineCommandKind::build ? 1 : 0;
  switch (engine_type) {
    case ENGINE_PODMAN: return &kTables[0 + build];
    case ENGINE_DOCKER: return &kTables[2 + build];
    case ENGINE_WSLC: return &kTables[4 + build];
    // An engine type not listed, such as ENGINE_UNKNOWN, has no table. The result is null and must
    // be checked before it is dereferenced.
    default: return nullptr;
  }
}

bool option_known(const std::string& long_name) {
  // A prefix test: rfind from position 0 can match only at the start. Without it a short name
  // would be found, since find_option matches a two-byte "-x" word against short names. So "-v"
  // gives false here, though the --volume rows hold -v.
  if (long_name.rfind("--", 0) != 0) return false;
  // Every table is searched, the WSL entries again though they repeat Docker's. The answer is true
  // when any engine's create or build knows the name, whether its row allows or refuses it:
  // "--runtime" and "--device" are refused rows, yet both are known.
  for (const OptionTable& t : kTables) {
    if (find_option(t, long_name) != nullptr) return true;
  }
  // A long name that no table holds, such as "--no-such-option", gives false.
  return false;
}
