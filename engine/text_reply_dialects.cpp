// Docker and Podman: their command-line clients print text in a format
// asked for, or the default table.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/dialects.h"
#include "engine/engine_json.h"
#include "lib/text_util.h"
#include "platform/terminal_text.h"

namespace {

// Docker and Podman: text replies in a given format or the default table.
class TextReplyDialect : public EngineDialect {
 public:
  EngineCommand state_query(const std::string& container) const override {
    EngineCommand command{"ps", "--all", "--filter"};
    return command.add_quoted("name=^" + container + "$").add("--format").add_quoted("{{.Names}}|{{.Status}}");
  }

  // The name and the status alone: the default table's COMMAND column is
  // the image's, and may say anything ("Exited (0)" too).
  EngineCommand poll_query(const std::string& container) const override {
    EngineCommand command{"ps", "--all", "-f"};
    return command.add_quoted("name=^" + container + "$").add("--format").add_quoted("{{.Names}}|{{.Status}}");
  }

  EngineCommand stats_query(const std::string& container) const override {
    EngineCommand command{"stats", "--no-stream", "--format"};
    return command.add_quoted(cumulative_cpu() ? "{{.CPUPerc}} {{.MemUsage}} {{.CPUNano}}" : "{{.CPUPerc}} {{.MemUsage}}")
        .add(container);
  }

  int read_state(const std::vector<std::string>& lines, const std::string& container,
                 CONTAINER_STATE& state) const override {
    state = CONTAINER_ABSENT;
    for (const auto& full_line : lines) {
      std::string line = full_line.substr(0, 1023);
      std::string state_text;
      if (!own_status(line, container, state_text)) continue;
      std::fprintf(stderr, "container state: %s\n", platform::escaped(state_text).c_str());
      int exit_code = 0;
      POLL_OUTCOME outcome = read_ps_status(state_text, exit_code);
      // An exit status that can't be read still tells an exited container.
      state = outcome == POLL_FAILED ? CONTAINER_EXITED : state_of_outcome(outcome);
      return 0;
    }
    return 0;
  }

  POLL_OUTCOME read_poll(const std::vector<std::string>& lines, const std::string& container,
                         int& exit_code) const override {
    for (const auto& line : lines) {
      // Only our own container's line counts, not one whose name extends ours.
      std::string status;
      if (!own_status(line, container, status)) continue;
      POLL_OUTCOME outcome = read_ps_status(status, exit_code);
      if (outcome == POLL_FAILED) std::fprintf(stderr, "can't read exit code in: %s", platform::escaped(line).c_str());
      return outcome;
    }
    std::fputs("the container is not in the engine's list of containers\n", stderr);
    return POLL_ABSENT;
  }

  StatsReading read_stats(const std::vector<std::string>& lines, double& percent, double& bytes,
                          double& cpu_seconds) const override {
    if (lines.empty()) return StatsReading::nothing;
    for (const auto& line : lines) {
      int used = 0;
      double amount = 0;
      std::string unit;
      if (std::sscanf(line.c_str(), "%lf%% %n", &percent, &used) < 1 || used == 0) continue;
      if (!read_amount(line.c_str() + used, amount, unit)) continue;
      if (!memory_bytes(amount, unit, bytes)) return StatsReading::no_unit;
      // The CPU nanoseconds so far close the line when asked for.
      std::size_t end = line.find_last_not_of(" \r\n");
      std::size_t start = line.find_last_of(' ', end);
      std::string last = line.substr(start + 1, end - start);
      if (cumulative_cpu() && !last.empty() && last.find_first_not_of("0123456789") == std::string::npos) {
        cpu_seconds = std::strtod(last.c_str(), nullptr) / 1e9;
      }
      return StatsReading::ok;
    }
    return StatsReading::unreadable;
  }

 protected:
  // Whether "stats" can tell the container's CPU time so far.
  virtual bool cumulative_cpu() const { return false; }

 private:
  // A "NAME|STATUS" line of exactly our container: its status, with the
  // line end as it came.
  static bool own_status(const std::string& line, const std::string& container, std::string& status) {
    if (line.size() <= container.size() || line.compare(0, container.size(), container) != 0 ||
        line[container.size()] != '|')
      return false;
    status = line.substr(container.size() + 1);
    return true;
  }
};

class DockerDialect final : public TextReplyDialect {
 public:
  ENGINE_TYPE type() const override { return ENGINE_DOCKER; }
  bool host_cpus_query(EngineCommand& command) const override {
    command = EngineCommand{"info", "--format"}.add_quoted("{{.NCPU}}");
    return true;
  }

 protected:
  std::vector<const char*> unreachable_texts() const override {
    return {"Cannot connect to the Docker daemon", "error during connect", "Is the docker daemon running"};
  }
};

class PodmanDialect final : public TextReplyDialect {
 public:
  ENGINE_TYPE type() const override { return ENGINE_PODMAN; }
  bool host_cpus_query(EngineCommand& command) const override {
    command = EngineCommand{"info", "--format"}.add_quoted("{{.Host.CPUs}}");
    return true;
  }

 protected:
  std::vector<const char*> unreachable_texts() const override {
    return {"Cannot connect to Podman", "unable to connect to Podman"};
  }
  // Podman's CPU percentage of a single "stats" is the average since the
  // container started; its CPU nanoseconds tell what ran since the last look.
  bool cumulative_cpu() const override { return true; }
  // A failed pull is not tried again behind the job's back.
  std::vector<std::string> build_options() const override { return {"--retry", "0"}; }
  // Logs kept in a file that "logs" can read after the container exited.
  std::vector<std::string> create_options() const override { return {"--log-driver=k8s-file"}; }
  // Without waiting for the container to end on SIGTERM first.
  EngineCommand orphan_rm(const std::string& id) const override {
    return {"container", "rm", "--force", "--time", "0", id};
  }
  // Podman has no --gpus: NVIDIA's GPUs come as the CDI device.
  std::vector<std::string> gpu_options() const override { return {"--device", "nvidia.com/gpu=all"}; }

 public:
  bool build_containers_query(EngineCommand& command) const override {
    command = EngineCommand{"ps", "--all", "--external", "--format"}.add_quoted("{{.ID}}|{{.Names}}|{{.Status}}");
    return true;
  }
  // Podman's events would wait for more at the end without --stream=false.
  bool events_query(const std::string& container, double since, double until,
                    EngineCommand& command) const override {
    if (!EngineDialect::events_query(container, since, until, command)) return false;
    command.add("--stream=false");
    return true;
  }
  bool events_record_stops() const override { return false; }
};

}  // namespace

const EngineDialect& docker_dialect() {
  static const DockerDialect dialect;
  return dialect;
}

const EngineDialect& podman_dialect() {
  static const PodmanDialect dialect;
  return dialect;
}
