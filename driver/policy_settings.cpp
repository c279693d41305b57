/*
 * Reads the client directory's policy file, a TOML file of at most 64 KiB, into ENGINE_POLICY:
 * allowances at the top, and per-project allowances under [projects.NAME]. read_engine_policy
 * fills a copy and keeps it only when every table reads without a mistake; any mistake leaves the
 * defaults and prints the file, line and key. allowances_for then merges one project's allowances
 * into the top ones. standalone_settings_dir picks a settings directory from the environment, and
 * settings_dir_in_jobs_reach tells whether that directory lies inside the slot or the project
 * directory.
 */
#include "driver/policy_settings.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "driver/host_place.h"
#include "driver/option_tables.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "toml/reader.h"

namespace {

// Matches the "64 KiB" that the read error message names.
constexpr std::size_t kSettingsLimit = 64 * 1024;

std::string trimmed(const std::string& text) {
  // Only spaces, tabs and carriage returns are cut; a line of blanks gives "".
  std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// The text without blanks and quotes, for comparing table headers.
std::string bare(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '"' && c != '\'') out += c;
  }
  return out;
}

// The line of key inside the table named table ("" for the top), found in
// the text for messages; 0 when it can't be told.
int line_of(const std::string& text, const std::string& table, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  std::string current;
  int number = 0;
  // The line of the first header naming the table, or a table below it, is returned when the key's
  // own line isn't found.
  int header = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::string t = trimmed(line);
    if (!t.empty() && t[0] == '[') {
      std::size_t close = t.find(']');
      // An unclosed "[" takes the rest of the line; e.g. "[projects.\"p\"]" becomes projects.p.
      current = bare(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // A table below it (a project's name with dots, unquoted) names it too.
      if (header == 0 && (current == table || current.rfind(table + ".", 0) == 0)) header = number;
      continue;
    }
    // Only lines inside the wanted table are compared; a line counts only when it holds '=' and
    // its bare key equals key.
    if (current != table) continue;
    std::string k = bare(t.substr(0, t.find('=')));
    if (t.find('=') != std::string::npos && k == key) return number;
  }
  return header;
}

// An absolute path: /..., C:\... or \\server\...
bool absolute(const std::string& path) {
  // A UNC path needs both leading backslashes; "C:" alone or "C:x" is refused, since a separator
  // must follow the colon.
  if (!path.empty() && path[0] == '\\' && path.size() > 1 && path[1] == '\\') return true;
  if (!path.empty() && path[0] == '/') return true;
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

// Reads the settings of one table; the first mistake goes into error as
// "KEY: what is wrong".
class TableReader {
 public:
  TableReader(const ValueTable& table, POLICY_ALLOWANCES& into, bool top) : table_(table), into_(into), top_(top) {}

  // The key of the first mistake, and what is wrong, or false.
  bool read(std::string& key, std::string& error) {
    // Stops at the first mistake with key naming it; fields set before it stay in into_, but the
    // caller drops that copy.
    for (const auto& [name, value] : table_) {
      key = name;
      // "projects" is accepted only at the top, and its tables are read by the caller; inside a
      // project table it is an unknown key.
      if (top_ && name == "projects") {
        if (value.kind() != V_TABLE) return fail(error, "expected tables [projects.NAME]");
        continue;
      }
      bool* flag = name == "allow_privileged"        ? &into_.allow_privileged
                   : name == "allow_devices"         ? &into_.allow_devices
                   : name == "allow_host_namespaces" ? &into_.allow_host_namespaces
                   : name == "allow_system_mounts"   ? &into_.allow_system_mounts
                                                     : nullptr;
      if (flag != nullptr) {
        if (value.kind() != V_BOOL) return fail(error, "expected true or false");
        *flag = value.get_bool();
      } else if (name == "allow_options") {
        // Appends to what the list already holds, so duplicates are kept.
        if (!strings(value, into_.allow_options)) return fail(error, "expected an array of option names, like [\"--device\"]");
        for (const auto& option : into_.allow_options) {
          // "-d" or a "--" word that no engine table knows is refused, so only options the tables
          // can read are allowed.
          if (option.rfind("--", 0) != 0 || !option_known(option))
            return fail(error, "\"" + option + "\" is no long option name of Podman, Docker or the WSL containers tool that quayside knows");
        }
      } else if (name == "allow_mounts") {
        if (!strings(value, into_.allow_mounts)) return fail(error, "expected an array of directories, like [\"/data\"]");
        for (const auto& dir : into_.allow_mounts) {
          if (!absolute(dir)) return fail(error, "\"" + dir + "\" is not an absolute path");
        }
      } else {
        return fail(error, "unknown key");
      }
    }
    return true;
  }

 private:
  static bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
  }

  static bool strings(const Value& value, std::vector<std::string>& into) {
    if (value.kind() != V_ARRAY) return false;
    for (const Value& element : value.get_array()) {
      // An empty string or one holding a NUL refuses the whole array; elements pushed before it
      // are dropped with the copy.
      if (element.kind() != V_STRING || element.get_string().empty() ||
          element.get_string().find('\0') != std::string::npos)
        return false;
      into.push_back(element.get_string());
    }
    return true;
  }


  const ValueTable& table_;
  POLICY_ALLOWANCES& into_;
  bool top_;
};

}  // namespace

void read_engine_policy(const std::string& client_dir, ENGINE_POLICY& policy) {
  // Reset first, so each early return leaves the defaults.
  policy = ENGINE_POLICY();
  if (client_dir.empty()) return;
  policy.settings_file = client_dir + "/" + kPolicyFileName;
  const std::string& file = policy.settings_file;
  std::string text;
  platform::SlotRead read = platform::read_slot_file(file, kSettingsLimit, text);
  // A missing file is silent: the defaults are the intended state.
  if (read == platform::SlotRead::missing) return;
  if (read != platform::SlotRead::ok) {
    std::fprintf(stderr, "%s can't be read (it must be a plain file of at most 64 KiB); nothing beyond the defaults is allowed\n",
                 file.c_str());
    return;
  }
  std::istringstream stream(text);
  ParseOutcome outcome = parse_toml(stream);
  if (!outcome.valid()) {
    std::string key = outcome.error_key.empty() ? "" : outcome.error_key + ": ";
    std::fprintf(stderr, "%s:%d: %s%s; nothing beyond the defaults is allowed\n", file.c_str(), outcome.error_line,
                 key.c_str(), outcome.error_reason.c_str());
    return;
  }
  // Read into a copy so that a mistake halfway leaves policy at the defaults.
  ENGINE_POLICY read_policy = policy;
  auto refuse = [&](const std::string& table, const std::string& key, const std::string& error) {
    std::string name = table.empty() ? key : "[" + table + "] " + key;
    auto top = outcome.top_lines.find(key);
    // Top-level keys take the parser's recorded line; keys in project tables are looked up in the
    // text, with 0 when not found.
    int line = table.empty() && top != outcome.top_lines.end() ? top->second : line_of(text, table, key);
    std::fprintf(stderr, "%s:%d: %s: %s; nothing beyond the defaults is allowed\n", file.c_str(), line,
                 name.c_str(), error.c_str());
  };
  std::string key;
  std::string error;
  if (!TableReader(outcome.root.get_table(), read_policy, true).read(key, error)) return refuse("", key, error);
  if (const Value* projects = outcome.root.lookup("projects")) {
    for (const auto& [name, table] : projects->get_table()) {
      std::string header = "projects." + name;
      if (table.kind() != V_TABLE) return refuse("", "projects", "expected a table [" + header + "] for " + name);
      // The index creates the project's entry, which is read on top of empty allowances.
      if (!TableReader(table.get_table(), read_policy.projects[name], false).read(key, error))
        return refuse(header, key, error);
    }
  }
  // The only place the read settings take effect.
  policy = read_policy;
}

std::string standalone_settings_dir() {
  // Tried in this order; a value that isn't absolute is skipped, e.g. HOME=/home/u gives
  // /home/u/.config/quayside. None set gives "".
  const std::pair<const char*, const char*> places[] = {
      {"XDG_CONFIG_HOME", "/quayside"}, {"APPDATA", "/quayside"}, {"HOME", "/.config/quayside"}};
  for (const auto& [name, below] : places) {
    std::string value;
    if (platform::environment_value(name, value) && absolute(value)) return value + below;
  }
  return {};
}

POLICY_ALLOWANCES allowances_for(const ENGINE_POLICY& policy, const std::string& project) {
  // The top-level allowances are the base for every project.
  POLICY_ALLOWANCES allowed = policy;
  auto found = policy.projects.find(project);
  // An empty project name or one without a table gets the top allowances alone.
  if (project.empty() || found == policy.projects.end()) return allowed;
  const POLICY_ALLOWANCES& own = found->second;
  // A project can only add to the top allowances: flags are or'ed and lists appended.
  allowed.allow_privileged = allowed.allow_privileged || own.allow_privileged;
  allowed.allow_devices = allowed.allow_devices || own.allow_devices;
  allowed.allow_host_namespaces = allowed.allow_host_namespaces || own.allow_host_namespaces;
  allowed.allow_system_mounts = allowed.allow_system_mounts || own.allow_system_mounts;
  allowed.allow_options.insert(allowed.allow_options.end(), own.allow_options.begin(), own.allow_options.end());
  allowed.allow_mounts.insert(allowed.allow_mounts.end(), own.allow_mounts.begin(), own.allow_mounts.end());
  return allowed;
}

bool settings_dir_in_jobs_reach(const std::string& settings_dir, const std::string& slot_dir,
                                const std::string& project_dir) {
  // Both sides are resolved before comparing; an empty directory is skipped.
  std::string place = resolved_place(settings_dir);
  for (const std::string& reach : {slot_dir, project_dir}) {
    if (!reach.empty() && lies_within(place, resolved_place(reach))) return true;
  }
  return false;
}
