#include <cstdio>
#include <cstdlib>

#include "engine/dialects.h"
#include "engine/engine_json.h"
#include "lib/text_util.h"
#include "platform/terminal_text.h"

namespace {

// The WSL containers tool: run directly, JSON replies.
class WslcDialect final : public EngineDialect {
 public:
  ENGINE_TYPE type() const override { return ENGINE_WSLC; }
  bool host_cpus_query(EngineCommand&) const override { return false; }
  bool dangling_images_query(EngineCommand&) const override { return false; }
  bool out_of_memory_query(const std::string&, EngineCommand&) const override { return false; }
  bool end_record_query(const std::string&, EngineCommand&) const override { return false; }
  bool events_query(const std::string&, double, double, EngineCommand&) const override { return false; }
  bool process_query(const std::string&, EngineCommand&) const override { return false; }
  bool exit_code_query(const std::string&, EngineCommand&) const override { return false; }
  bool named_containers_query(EngineCommand&) const override { return false; }

  EngineCommand state_query(const std::string& container) const override {
    return EngineCommand{"ps", "--all", "--filter"}.add_quoted("name=" + container).add("--format").add("json");
  }
  EngineCommand poll_query(const std::string& container) const override { return state_query(container); }
  EngineCommand stats_query(const std::string& container) const override {
    return {"stats", "--format", "json", container};
  }

  // The tool's name filter matches any name that holds ours: every
  // document is read, and only the one of exactly our name counts.
  int read_state(const std::vector<std::string>& lines, const std::string& container,
                 CONTAINER_STATE& state) const override {
    state = CONTAINER_ABSENT;
    const std::string* line = nullptr;
    nlohmann::json document;
    if (!own_document(lines, container, "failed to parse ps output %s: %s\n", line, document)) return -1;
    if (line == nullptr) return 0;
    std::string state_text;
    if (!required_member(document, "State", *line, state_text)) return -1;
    // The tool's state is one word ("running", "exited", "dead"...), read
    // as a status is.
    int exit_code = 0;
    POLL_OUTCOME outcome = find_nocase(state_text.c_str(), "running") == state_text.c_str()
                               ? POLL_RUNNING
                               : read_ps_status(state_text, exit_code);
    state = outcome == POLL_FAILED ? CONTAINER_EXITED : state_of_outcome(outcome);
    return 0;
  }

  POLL_OUTCOME read_poll(const std::vector<std::string>& lines, const std::string& container,
                         int& exit_code) const override {
    const std::string* line = nullptr;
    nlohmann::json document;
    if (!own_document(lines, container, "poll: failed to parse ps output %s: %s\n", line, document)) return POLL_FAILED;
    if (line == nullptr) return POLL_ABSENT;
    std::string status;
    if (!required_member(document, "Status", *line, status)) return POLL_FAILED;
    POLL_OUTCOME outcome = read_ps_status(status, exit_code);
    if (outcome == POLL_FAILED) std::fprintf(stderr, "can't read exit code in: %s", platform::escaped(*line).c_str());
    // An ended container's status where the tool gives it apart.
    auto code = document.find("ExitCode");
    if (outcome == POLL_ENDED && code != document.end() && code->is_number_integer()) {
      exit_code = code->get<int>();
      return POLL_EXITED;
    }
    return outcome;
  }

  StatsReading read_stats(const std::vector<std::string>& lines, double& percent, double& bytes,
                          double&) const override {
    if (lines.empty()) return StatsReading::nothing;
    nlohmann::json document;
    if (!parse_json_line(lines[0], "stats: failed to parse %s: %s\n", document)) return StatsReading::bad_document;
    std::string text;
    if (!string_member(document, "CPUPerc", text)) {
      std::fprintf(stderr, "status: missing CPU in %s\n", platform::escaped(lines[0]).c_str());
    } else {
      std::sscanf(text.c_str(), "%lf", &percent);
    }
    if (!string_member(document, "MemUsage", text)) {
      std::fprintf(stderr, "status: missing mem in %s\n", platform::escaped(lines[0]).c_str());
      return StatsReading::no_unit;
    }
    double amount = 0;
    std::string unit;
    if (!read_amount(text.c_str(), amount, unit) || !memory_bytes(amount, unit, bytes)) return StatsReading::no_unit;
    return StatsReading::ok;
  }

 protected:
  std::vector<const char*> unreachable_texts() const override { return {"Cannot connect", "service is not running"}; }

 private:
  // The string member key of a "ps" line's document; without it, says so
  // ("No State in LINE") and gives false.
  static bool required_member(const nlohmann::json& document, const char* key, const std::string& line,
                              std::string& value) {
    if (string_member(document, key, value)) return true;
    std::fprintf(stderr, "No %s in %s\n", key, platform::escaped(line).c_str());
    return false;
  }

  // Whether the document names exactly container: "Names" (or "Name") as
  // one name, names joined by commas, or a list of names.
  static bool names(const nlohmann::json& document, const std::string& container) {
    if (!document.is_object()) return false;
    for (const char* key : {"Names", "Name"}) {
      auto found = document.find(key);
      if (found == document.end()) continue;
      if (found->is_array()) {
        for (const auto& name : *found) {
          if (name.is_string() && name.get<std::string>() == container) return true;
        }
      } else if (found->is_string()) {
        for (const auto& name : split_lines(found->get<std::string>(), ',', false)) {
          if (name == container) return true;
        }
      }
    }
    return false;
  }

  // Finds the document of exactly container among the lines, one document
  // each (blank lines skipped). False, after failure_format, when a line is
  // no document; true with line null when none is ours.
  static bool own_document(const std::vector<std::string>& lines, const std::string& container,
                           const char* failure_format, const std::string*& line, nlohmann::json& document) {
    line = nullptr;
    for (const auto& candidate : lines) {
      if (candidate.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      nlohmann::json parsed;
      if (!parse_json_line(candidate, failure_format, parsed)) return false;
      if (!names(parsed, container)) continue;
      line = &candidate;
      document = std::move(parsed);
      return true;
    }
    return true;
  }
};

}  // namespace

const EngineDialect& wslc_dialect() {
  static const WslcDialect dialect;
  return dialect;
}
