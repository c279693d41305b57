#include "driver/job_config.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "driver/mount_source.h"
#include "driver/shell_words.h"
#include "lib/file_util.h"
#include "platform/files.h"
#include "platform/program_run.h"
#include "toml/reader.h"

namespace {

// The keys of job.toml. A key not among them is named, with the ones it may
// have meant, and passed over: a newer job.toml still runs here.
const char* const kKnownKeys[] = {"workdir",     "project_dir_mount", "image_name", "use_gpu",
                                  "web_graphics_guest_port", "mount", "portmap",    "build_args",
                                  "create_args", "verbose",           "log_max_bytes"};

// "FILE:LINE: " for a key of the document, for messages.
std::string place(const std::string& file, const ParseOutcome& document, const std::string& key) {
  auto line = document.top_lines.find(key);
  return file + ":" + (line == document.top_lines.end() ? std::string("?") : std::to_string(line->second)) + ": ";
}

// A value as a message shows it: NUL and other control bytes as \0 or \xHH,
// at most its first 200 bytes (a value may be as long as the file).
std::string visible(const std::string& text) {
  constexpr std::size_t kShown = 200;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) {
      out += "\\0";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kShown) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// The edit distance of a and b, transpositions counting as one edit.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The known keys closest to key, as "a" or "a" or "b"; empty when none is
// close. Case and '-' for '_' don't count.
std::string suggestions(const std::string& key) {
  std::string plain;
  for (char c : key) plain += c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t best = 3;
  std::vector<std::string> found;
  for (const char* known : kKnownKeys) {
    // Lengths further apart than the distance allowed need no table (a key
    // may be as long as the file).
    std::size_t length = std::strlen(known);
    if (plain.size() > length + best || length > plain.size() + best) continue;
    std::size_t distance = edit_distance(plain, known);
    if (distance > best) continue;
    if (distance < best) found.clear();
    best = distance;
    found.emplace_back(known);
  }
  std::string text;
  for (std::size_t i = 0; i < found.size(); ++i) text += (i == 0 ? "\"" : " or \"") + found[i] + "\"";
  return text;
}

// How a value reads in a message: the string "yes", the integer 3, true.
std::string described(const Value& value) {
  switch (value.kind()) {
    case V_BOOL: return value.get_bool() ? "true" : "false";
    case V_INT: return "the integer " + std::to_string(value.get_int64());
    case V_DOUBLE: {
      char text[64];
      std::snprintf(text, sizeof text, "%g", value.get_double());
      return std::string("the number ") + text;
    }
    case V_STRING: return "the string \"" + visible(value.get_string()) + "\"";
    case V_TIME: return "a date";
    case V_ARRAY: return "an array";
    case V_TABLE: return "a table";
    default: return "nothing";
  }
}

// Reads the keys of the document into config; the first value of the wrong
// type or out of range is named in error, with the file, the line and the
// key, and what was expected.
class KeyReader {
 public:
  KeyReader(const std::string& file, const ParseOutcome& document, JOB_CONFIG& config,
            std::vector<CONFIG_FINDING>& findings)
      : file_(file), document_(document), config_(config), findings_(findings) {}

  void read() {
    const Value& root = document_.root;
    text("workdir", config_.workdir);
    text("project_dir_mount", config_.project_dir_mount);
    text("image_name", config_.image_name);
    if (const Value* v = found("use_gpu", V_BOOL, "true or false")) config_.use_gpu = v->get_bool();
    number("web_graphics_guest_port", 0, 65535, "a port number from 1 to 65535 (0: none)",
           config_.web_graphics_guest_port);
    list("mount", config_.mount, "[\"/host/dir:/dir\"]");
    list("portmap", config_.portmap, "[\"8080:80\"]");
    text("build_args", config_.build_args);
    text("create_args", config_.create_args);
    number("verbose", 0, 2147483647, "a whole number: 0 quiet, 1 normal, 2 detailed", config_.verbose);
    std::int64_t cap = config_.log_max_bytes;
    if (const Value* v = found("log_max_bytes", V_INT, "a number of bytes (0: no limit)")) {
      if (v->get_int64() < 0) {
        wrong("log_max_bytes", "a number of bytes (0: no limit)", *v);
      } else {
        cap = v->get_int64();
      }
    }
    config_.log_max_bytes = cap;
    // In the file's order.
    std::vector<std::pair<int, std::string>> unknown;
    for (const auto& [key, value] : root.get_table()) {
      bool known = false;
      for (const char* k : kKnownKeys) known = known || key == k;
      auto line = document_.top_lines.find(key);
      if (!known) unknown.emplace_back(line == document_.top_lines.end() ? 0 : line->second, key);
    }
    std::sort(unknown.begin(), unknown.end());
    for (const auto& [line, key] : unknown) {
      const Value& value = *root.lookup("\"" + key + "\"");
      std::string near = suggestions(key);
      std::string what = value.kind() == V_TABLE ? "unknown table [" + key + "]" : "unknown key \"" + key + "\"";
      std::string text = place(file_, document_, key) + what + " is ignored" +
                         (near.empty() ? "" : "; did you mean " + near + "?");
      if (value.kind() == V_TABLE) text += "\n   job.toml has no tables: its keys stand at the top of the file";
      findings_.push_back({false, text});
    }
  }

 private:
  // One finding for each key: the first wrong element of an array.
  void wrong(const char* key, const std::string& expected, const Value& value) {
    findings_.push_back({true, place(file_, document_, key) + key + ": expected " + expected + ", found " +
                                   described(value)});
  }

  // The value of key when it has the kind; null when absent or (after the
  // error) of another kind.
  const Value* found(const char* key, ValueKind kind, const std::string& expected) {
    const Value* v = document_.root.lookup(key);
    if (v == nullptr) return nullptr;
    if (v->kind() != kind) {
      wrong(key, expected, *v);
      return nullptr;
    }
    return v;
  }

  void text(const char* key, std::string& field) {
    if (const Value* v = found(key, V_STRING, "a string in quotes")) field = v->get_string();
  }

  void number(const char* key, std::int64_t low, std::int64_t high, const std::string& expected, int& field) {
    const Value* v = found(key, V_INT, expected);
    if (v == nullptr) return;
    if (v->get_int64() < low || v->get_int64() > high) {
      wrong(key, expected, *v);
      return;
    }
    field = static_cast<int>(v->get_int64());
  }

  void list(const char* key, std::vector<std::string>& field, const char* example) {
    const std::string expected = std::string("an array of strings, like ") + example;
    const Value* v = found(key, V_ARRAY, expected);
    if (v == nullptr) return;
    for (const Value& element : v->get_array()) {
      if (element.kind() != V_STRING) {
        wrong(key, expected, element);
        return;
      }
      field.push_back(element.get_string());
    }
  }

  const std::string& file_;
  const ParseOutcome& document_;
  JOB_CONFIG& config_;
  std::vector<CONFIG_FINDING>& findings_;
};

// Whether a mount's source is a path the engine binds: absolute (also with
// a Windows drive letter), or relative (beginning with '.' or holding a
// '/') for one in the job's directory. A bare word names a volume the engine
// would make empty.
bool source_is_path(const std::string& source) {
  if (!source.empty() && (source[0] == '/' || source[0] == '.' || source[0] == '\\')) return true;
  if (source.find('/') != std::string::npos) return true;
  return source.size() >= 3 && std::isalpha(static_cast<unsigned char>(source[0])) && source[1] == ':' &&
         (source[2] == '\\' || source[2] == '/');
}

// Checks the values that reach the engine, adding a finding for each one it
// can't take: NUL bytes, paths in the container that are not absolute, mount
// sources that are not there (or are links in the job's directory, which the
// engine would follow wherever they lead), free-form options that don't
// split into plain words, and lengths no engine takes.
class ValueChecker {
 public:
  ValueChecker(const std::string& file, const ParseOutcome& document, const std::string& base_dir,
               std::vector<CONFIG_FINDING>& findings)
      : file_(file), document_(document), base_dir_(base_dir), findings_(findings) {}

  void check(JOB_CONFIG& config) {
    container_path("workdir", config.workdir, false);
    container_path("project_dir_mount", config.project_dir_mount, true);
    if (has_nul(config.image_name)) {
      refuse("image_name", config.image_name, "NUL byte");
    } else if (config.image_name.size() > kImageNameLimit) {
      refuse("image_name", config.image_name,
             "longer than the " + std::to_string(kImageNameLimit) + " characters an engine takes for an image name");
    } else if (has_shell_characters(config.image_name)) {
      // It goes onto the engine's command line as it stands.
      refuse("image_name", config.image_name, "not an image name: blanks, quotes and shell characters are refused");
    }
    for (auto& m : config.mount) mount(m);
    for (const auto& p : config.portmap) {
      if (has_nul(p)) refuse("portmap", p, "NUL byte");
    }
    std::string problem;
    if (!split_option_words(config.build_args, config.build_arg_words, problem)) {
      refuse("build_args", config.build_args, problem);
    }
    if (!split_option_words(config.create_args, config.create_arg_words, problem)) {
      refuse("create_args", config.create_args, problem);
    }
  }

 private:
  static constexpr std::size_t kImageNameLimit = 255;

  static bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

  void refuse(const char* key, const std::string& text, const std::string& problem, bool about_machine = false) {
    findings_.push_back(
        {true, place(file_, document_, key) + key + ": \"" + visible(text) + "\": " + problem, about_machine});
  }

  // A directory in the container: absolute, and without the ':' that ends
  // a path in the engine's -v option.
  void container_path(const char* key, const std::string& path, bool may_be_empty) {
    if (path.empty() && may_be_empty) return;
    if (has_nul(path)) {
      refuse(key, path, "NUL byte");
    } else if (path.empty() || path[0] != '/') {
      refuse(key, path, "not an absolute path; the container's directories are named from /, as \"/app\"");
    } else if (path.find(':') != std::string::npos) {
      refuse(key, path, "a ':' would end the path where the engine reads it");
    }
  }

  void mount(std::string& m) {
    if (has_nul(m)) return refuse("mount", m, "NUL byte");
    std::string source = mount_volume_source(m);
    if (source.size() == m.size()) {
      return refuse("mount", m, "expected SOURCE:TARGET or SOURCE:TARGET:OPTIONS, as \"/data:/data:ro\"");
    }
    if (!source_is_path(source)) {
      return refuse("mount", m,
                    "the source \"" + visible(source) + "\" is not a path: the engine would make an empty volume of "
                    "that name. Give an absolute path, or one beginning with ./ for a directory in the job's directory");
    }
    std::string rest = m.substr(source.size() + 1);
    std::string target = rest.substr(0, rest.find(':'));
    if (target.empty() || target[0] != '/') {
      return refuse("mount", m, "the target \"" + visible(target) + "\" is not an absolute path in the container");
    }
    bool absolute = source[0] == '/' || source[0] == '\\' || source[1] == ':';
    if (!absolute) {
      // A relative source lies in the job's directory: written with "./",
      // as the engine is given it and the volunteer's policy reads it.
      if (source[0] != '.') {
        m = "./" + m;
        source = "./" + source;
      }
      return in_job_directory("mount", m, source);
    }
    // A POSIX path names the engine's machine: on Windows that is the
    // engine's Linux, which only the engine sees.
    if (source[0] == '/' && !platform::engine_is_local()) return;
    if (source[0] != '\\' && !platform::path_exists(source)) {
      refuse("mount", m, "the source " + visible(source) + " does not exist on this machine", true);
    }
  }

  // A source read from the job's directory: every part of the way is looked
  // at, never followed; a link there may lead anywhere, and the container
  // may have planted it.
  void in_job_directory(const char* key, const std::string& m, const std::string& source) {
    std::string path = base_dir_;
    std::size_t start = 0;
    while (start <= source.size()) {
      std::size_t end = source.find_first_of("/\\", start);
      if (end == std::string::npos) end = source.size();
      std::string part = source.substr(start, end - start);
      start = end + 1;
      if (part.empty() || part == ".") continue;
      path += "/" + part;
      if (part == "..") continue;
      switch (platform::path_kind(path)) {
        case platform::PathKind::link:
          return refuse(key, m,
                        "the source leads through " + visible(path) +
                            ", a link; the engine would follow it wherever it leads",
                        true);
        case platform::PathKind::missing:
          return refuse(key, m,
                        "the source " + visible(path) + " does not exist; a source beginning with . is "
                            "read from the job's directory (" + visible(base_dir_) + ")",
                        true);
        default: break;
      }
    }
  }

  const std::string& file_;
  const ParseOutcome& document_;
  const std::string& base_dir_;
  std::vector<CONFIG_FINDING>& findings_;
};

// What the reader's own words for a syntax error mean where job.toml has it.
std::string syntax_reason(const std::string& reason) {
  if (reason == "error when parsing key Value") {
    return "expected the end of the line after the value (a text holding double quotes goes in single quotes: "
           "create_args = '-e \"X=a b\"')";
  }
  if (reason == "error when parsing group key") return "expected a table header as [name] on a line of its own";
  if (reason == "parse key failed") return "expected a key, as workdir = \"/app\"";
  if (reason == "no equal?") return "expected = after the key";
  return reason;
}

// The reader's syntax error as "FILE:LINE: KEY: reason", with a hint where
// the reason is a bare word (text without quotes, or a number too large).
std::string syntax_error(const std::string& file, const ParseOutcome& outcome) {
  std::string key = outcome.error_key.empty() ? "" : visible(outcome.error_key) + ": ";
  std::string text = file + ":" + std::to_string(outcome.error_line) + ": " + key + syntax_reason(outcome.error_reason);
  const std::string& reason = outcome.error_reason;
  if (reason == "Invalid token" || reason.rfind("Unknown ident", 0) == 0) {
    text += "\n   text values need quotes (workdir = \"/data\"); numbers are whole numbers that fit in 64 bits";
  }
  return text;
}

}  // namespace

void check_config_text(const std::string& file_name, const std::string& text, const std::string& base_dir,
                       JOB_CONFIG& config, std::vector<CONFIG_FINDING>& findings) {
  std::istringstream file(text);
  ParseOutcome outcome = parse_toml(file);
  if (!outcome.valid()) {
    findings.push_back({true, syntax_error(file_name, outcome)});
    return;
  }
  std::size_t before = findings.size();
  KeyReader(file_name, outcome, config, findings).read();
  // Values of the wrong type leave nothing sound to check further.
  for (std::size_t i = before; i < findings.size(); ++i) {
    if (findings[i].error) return;
  }
  ValueChecker(file_name, outcome, base_dir, findings).check(config);
}

namespace {

// The job's configuration is read whole; a real one is a few hundred bytes.
constexpr std::size_t kConfigLimit = 1 << 20;

}  // namespace

int read_config_file(const std::string& file_name, std::string& text) {
  switch (platform::read_slot_file(file_name, kConfigLimit, text)) {
    case platform::SlotRead::ok: return 0;
    case platform::SlotRead::missing: return 1;
    case platform::SlotRead::not_regular:
      std::fprintf(stderr, "%s is not a regular file (a link, a FIFO or a device); it is not read\n",
                   file_name.c_str());
      return 2;
    case platform::SlotRead::too_large:
      std::fprintf(stderr, "%s is larger than 1 MiB, far above any job's configuration; it is not read\n",
                   file_name.c_str());
      return 2;
    case platform::SlotRead::failed:
      std::fprintf(stderr, "%s can't be read\n", file_name.c_str());
      return 2;
  }
  return 2;
}

int parse_config(const std::string& file_name, JOB_CONFIG& config, bool named) {
  config.workdir = "/app";
  config.use_gpu = false;
  std::string text;
  switch (read_config_file(file_name, text)) {
    case 0: break;
    case 1:
      // Only the default file may be absent: one named on the command line
      // is what the job wants.
      if (named) {
        std::fprintf(stderr, "--config %s: no such file\n", file_name.c_str());
        return 1;
      }
      std::fputs("no job.toml config file\n", stderr);
      return 0;
    default: return 1;
  }
  std::vector<CONFIG_FINDING> findings;
  check_config_text(file_name, text, platform::current_directory(), config, findings);
  int result = 0;
  config.machine_findings.clear();
  for (const auto& finding : findings) {
    if (finding.about_machine) {
      config.machine_findings.push_back(finding.text);
      continue;
    }
    std::fprintf(stderr, "%s\n", finding.text.c_str());
    if (finding.error) result = 1;
  }
  return result;
}

void print_config(const JOB_CONFIG& config) {
  std::fputs("quayside config:\n", stderr);
  if (!config.workdir.empty()) std::fprintf(stderr, "   workdir: %s\n", config.workdir.c_str());
  if (!config.project_dir_mount.empty()) {
    std::fprintf(stderr, "   project dir mounted at: %s\n", config.project_dir_mount.c_str());
  }
  std::fprintf(stderr, "   use GPU: %s\n", config.use_gpu ? "yes" : "no");
  if (config.web_graphics_guest_port != 0) {
    std::fprintf(stderr, "   Web graphics guest port: %d\n", config.web_graphics_guest_port);
  }
  for (const auto& m : config.mount) std::fprintf(stderr, "   mount: %s\n", m.c_str());
  for (const auto& p : config.portmap) std::fprintf(stderr, "   portmap: %s\n", p.c_str());
  if (!config.build_args.empty()) std::fprintf(stderr, "   build args: %s\n", config.build_args.c_str());
  if (!config.create_args.empty()) std::fprintf(stderr, "   create args: %s\n", config.create_args.c_str());
  std::fprintf(stderr, "   verbose: %d\n", config.verbose);
}
