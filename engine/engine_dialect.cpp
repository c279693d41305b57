/*
 * Builds the argument lists of engine commands and reads the engines' text replies, as the
 * behaviour shared by every engine dialect. Builders such as build, create and events_query
 * assemble an EngineCommand word by word. Where engines differ, they call the dialect's virtual
 * hooks: build_options, gpu_options, create_options and mount_source. Readers take a reply as a
 * vector of lines and keep only what matches a strict form; otherwise they fall back to false,
 * empty, 0, -1 or unknown. Free helpers parse engine time stamps into seconds since 1970 UTC and
 * scale memory amounts to bytes, and engine_dialect returns the dialect for an engine type.
 */
#include "engine/engine_dialect.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/dialects.h"
#include "engine/engine_json.h"
#include "lib/text_util.h"

// Substring tests through find_nocase, tried in this order, so the first word found decides: a
// text holding both "created" and "exited" reads as CONTAINER_CREATED. A text holding none of the
// four words gives CONTAINER_OTHER.
CONTAINER_STATE state_from_text(const char* text) {
  if (find_nocase(text, "created") != nullptr) return CONTAINER_CREATED;
  if (find_nocase(text, "running") != nullptr) return CONTAINER_RUNNING;
  if (find_nocase(text, "paused") != nullptr) return CONTAINER_PAUSED;
  if (find_nocase(text, "exited") != nullptr) return CONTAINER_EXITED;
  return CONTAINER_OTHER;
}

// Words in order: build, the context ".", the dialect's build_options, then -t image and -f recipe
// file, one --label per label, and last the job's extra_args. With image "img", recipe "F" and one
// label "a=1", the fixed part reads build . -t img -f F --label a=1.
EngineCommand EngineDialect::build(const BuildRequest& wanted) const {
  EngineCommand command{"build"};
  command.add_quoted(".").add_all(build_options());
  command.add("-t").add(wanted.image).add("-f").add(wanted.recipe_file);
  for (const auto& label : wanted.labels) command.add("--label").add(label);
  command.add_all(wanted.extra_args);
  return command.set_deadline(0);
}

// The source is two parts: the slot directory word, then a quoted rest that begins and ends with
// '/'. An empty below_slot gives "/", and "proj" gives "/proj/".
CommandWord EngineDialect::mount_source(const std::string& below_slot) const {
  // The engine shell expands the slot directory, so the engine sees an
  // absolute source: older clients refuse a relative one.
  std::string rest = below_slot.empty() ? "/" : "/" + below_slot + "/";
  return CommandWord{{{WordPart::slot_dir, ""}, {WordPart::quoted, rest}}};
}

namespace {

// "SOURCE:TARGET" with the target shown in double quotes.
CommandWord bind_mount(CommandWord source, const std::string& target) {
  source.parts.push_back({WordPart::plain, ":"});
  source.parts.push_back({WordPart::quoted, target});
  return source;
}

// A bind mount from job.toml. A source beginning with '.' lies in the job's
// directory: it becomes the slot's absolute path, as the job directory's
// own mount does (older clients take a relative source for a volume name).
CommandWord job_mount(const std::string& mount) {
  // A mount that does not begin with '.', or that has no colon, passes through as one plain part,
  // untouched. For instance, "cache:/c" or "/data:/d" is left as written.
  std::size_t colon = mount.find(':');
  if (mount.empty() || mount[0] != '.' || colon == std::string::npos) {
    return CommandWord{{{WordPart::plain, mount}}};
  }
  std::string source = mount.substr(0, colon);
  // Strips a leading "./": "./data" gives "data", while "." and "./" give "" (the slot directory
  // itself). Any other '.' source, such as "..", stays as written. The loop below then drops
  // trailing slashes, so "./data/" also gives "data".
  std::string below = source == "." || source == "./" ? "" : source.rfind("./", 0) == 0 ? source.substr(2) : source;
  while (!below.empty() && below.back() == '/') below.pop_back();
  // No '/' is added at the end: the source may be a file.
  CommandWord word{{{WordPart::slot_dir, ""}, {WordPart::quoted, "/" + below}}};
  // The source ends at the first colon, and everything after it becomes the quoted target. So
  // "./data/:/mnt" yields slot_dir, "/data", ":", "/mnt".
  word.parts.push_back({WordPart::plain, ":"});
  word.parts.push_back({WordPart::quoted, mount.substr(colon + 1)});
  return word;
}

}  // namespace

// Every option precedes wanted.image, which is added last because the engine takes the first
// non-option word as the image. The slot directory is always mounted at workdir; the project
// directory is mounted only when project_target is set.
EngineCommand EngineDialect::create(const CreateRequest& wanted) const {
  EngineCommand command{"create", "--name", wanted.container, "-v"};
  command.add_word(bind_mount(mount_source(""), wanted.workdir));
  if (!wanted.project_target.empty()) {
    command.add("-v").add_word(bind_mount(mount_source(wanted.project_source), wanted.project_target));
  }
  if (!wanted.job_args.empty()) {
    // One environment variable: every argument after one blank.
    std::string value;
    // Each argument gets a blank before it, so {"a", "b c"} gives " a b c": the value starts with
    // a blank, and the boundaries between arguments are not kept.
    for (const auto& argument : wanted.job_args) value += " " + argument;
    command.add("-e").add_word(CommandWord{{{WordPart::plain, "ARGS="}, {WordPart::quoted, value}}});
  }
  for (const auto& m : wanted.mounts) command.add("-v").add_word(job_mount(m));
  for (const auto& p : wanted.portmaps) command.add("-p").add(p);
  // Only a limit above one CPU is passed; 1.0 or less, including the default 0, adds no --cpus. %f
  // prints six decimals, so 2.5 becomes "2.500000".
  if (wanted.cpus > 1.0) {
    char cpus[64];
    std::snprintf(cpus, sizeof cpus, "%f", wanted.cpus);
    command.add("--cpus").add(cpus);
  }
  if (wanted.gpus) command.add_all(gpu_options());
  if (wanted.host_port != 0 && wanted.guest_port != 0) {
    command.add("-p").add(std::to_string(wanted.host_port) + ":" + std::to_string(wanted.guest_port));
  }
  command.add_all(wanted.extra_args).add_all(create_options());
  return command.add(wanted.image);
}

namespace {

// The repository and the tag of an image name ("latest" when it has none).
void split_image_name(const std::string& image, std::string& repository, std::string& tag) {
  // The tag is what follows the last colon only when that colon comes after the last '/'.
  // "app:1.2" gives app and 1.2, but in "host:5000/app" the colon lies before the slash, so the
  // whole name is the repository and the tag is "latest".
  std::size_t colon = image.rfind(':');
  std::size_t slash = image.rfind('/');
  if (colon != std::string::npos && (slash == std::string::npos || colon > slash)) {
    repository = image.substr(0, colon);
    tag = image.substr(colon + 1);
  } else {
    repository = image;
    tag = "latest";
  }
}

// Whether a listed repository is the one asked for: the engine may show a
// short name with the registry it stands for.
bool same_repository(const std::string& listed, const std::string& wanted) {
  // An exact match first, then the wanted name behind one of three registry prefixes. Wanted
  // "ubuntu" matches a listed "docker.io/library/ubuntu" or "localhost/ubuntu".
  if (listed == wanted) return true;
  for (const char* registry : {"localhost/", "docker.io/library/", "docker.io/"}) {
    if (listed == registry + wanted) return true;
  }
  return false;
}

}  // namespace

bool EngineDialect::image_listed(const std::vector<std::string>& lines, const std::string& image) const {
  // A name by digest is not listed by it; it is looked for as it stands.
  if (image.find('@') != std::string::npos) {
    for (const auto& line : lines) {
      if (line.find(image + " ") != std::string::npos) return true;
    }
    return false;
  }
  std::string repository;
  std::string tag;
  split_image_name(image, repository, tag);
  // The first two columns of each line: repository and tag, exactly.
  for (const auto& line : lines) {
    std::istringstream columns(line);
    std::string listed_repository;
    std::string listed_tag;
    if (!(columns >> listed_repository >> listed_tag)) continue;
    // Both columns must match. An image named without a tag looks for "latest", so a listed "app
    // 1.2" does not count for "app". Lines with fewer than two words are skipped above.
    if (listed_tag == tag && same_repository(listed_repository, repository)) return true;
  }
  return false;
}

bool EngineDialect::dangling_images_query(EngineCommand& command) const {
  command = EngineCommand{"images", "--all", "--quiet", "--filter", "dangling=true"};
  return true;
}

namespace {

// An engine's ID: hexadecimal digits, nothing else.
bool engine_id(const std::string& text) {
  return !text.empty() && text.size() <= 128 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string without_line_end(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

// A line counts only if, once its CR/LF is stripped, it is 1 to 128 lower-case hex characters.
// Anything else, blank lines included, is dropped silently, so an empty result can mean no IDs or
// an unreadable reply.
std::vector<std::string> EngineDialect::read_ids(const std::vector<std::string>& lines) const {
  std::vector<std::string> ids;
  for (const auto& line : lines) {
    std::string id = without_line_end(line);
    if (engine_id(id)) ids.push_back(id);
  }
  return ids;
}

std::vector<BuildContainer> EngineDialect::read_build_containers(const std::vector<std::string>& lines) const {
  // "ID|NAME|STATUS": a builder's working container is in "Storage", named
  // "...working-container" or "...working-container-N".
  static const std::string kSuffix = "working-container";
  std::vector<BuildContainer> ids;
  for (const auto& full_line : lines) {
    std::string line = without_line_end(full_line);
    // The ID runs to the first '|', the status from the last one, and the name is everything
    // between. A line with fewer than two bars is skipped.
    std::size_t first = line.find('|');
    std::size_t last = line.rfind('|');
    if (first == std::string::npos || last == first) continue;
    std::string id = line.substr(0, first);
    std::string name = line.substr(first + 1, last - first - 1);
    // A name already taken gets "-N" after it.
    std::string base = name;
    // A trailing "-N" made only of digits is cut before the suffix test, so
    // "x-working-container-2" is tested as "x-working-container". A bare trailing '-', or "-2a",
    // is left alone.
    std::size_t dash = base.rfind('-');
    if (dash != std::string::npos && dash + 1 < base.size() &&
        base.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
      base.resize(dash);
    }
    bool builder = base.size() >= kSuffix.size() && base.compare(base.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
    if (engine_id(id) && builder && line.substr(last + 1) == "Storage") ids.push_back({id, name});
  }
  return ids;
}

std::vector<BuildContainer> EngineDialect::read_named_containers(const std::vector<std::string>& lines) const {
  std::vector<BuildContainer> found;
  for (const auto& full_line : lines) {
    std::string line = without_line_end(full_line);
    std::size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    std::string id = line.substr(0, bar);
    if (engine_id(id)) found.push_back({id, line.substr(bar + 1)});
  }
  return found;
}

// Units are compared exactly and case-sensitively: "kB" and "KB" scale by 1000, while a lone "k"
// or "K" scales by 1024, as do lower-case "m" and "g". For example, 1.5 "MiB" gives 1572864 bytes
// and 2 "GB" gives 2e9. An unknown or empty unit returns false and leaves bytes unchanged.
bool memory_bytes(double amount, const std::string& unit, double& bytes) {
  static const struct {
    const char* unit;
    double scale;
  } units[] = {{"B", 1},          {"kB", 1e3},          {"KB", 1e3},          {"MB", 1e6},
               {"GB", 1e9},       {"TB", 1e12},         {"KiB", 1024.0},      {"MiB", 1048576.0},
               {"GiB", 1073741824.0}, {"TiB", 1099511627776.0}, {"K", 1024.0}, {"M", 1048576.0},
               {"G", 1073741824.0}, {"T", 1099511627776.0}, {"b", 1},        {"k", 1024.0},
               {"m", 1048576.0},  {"g", 1073741824.0}};
  for (const auto& u : units) {
    if (unit == u.unit) {
      bytes = amount * u.scale;
      return true;
    }
  }
  return false;
}

bool read_amount(const char* text, double& amount, std::string& unit) {
  char letters[16] = "";
  // Reads a number, then at most 15 letters directly after it. "1.5MiB" gives 1.5 and "MiB"; "12
  // MB" gives 12 and an empty unit, since the blank stops the letter scan. The result is true once
  // the number is read, even with no unit.
  int read = std::sscanf(text, "%lf%15[A-Za-z]", &amount, letters);
  unit = letters;
  return read >= 1;
}

EngineDialect::Answer EngineDialect::read_out_of_memory(const std::vector<std::string>& lines) const {
  if (lines.size() != 1) return Answer::unknown;
  std::string text = lines[0];
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text == "true") return Answer::yes;
  if (text == "false") return Answer::no;
  return Answer::unknown;
}

int EngineDialect::read_host_cpus(const std::vector<std::string>& lines) const {
  for (const auto& line : lines) {
    char* end = nullptr;
    // strtol skips leading blanks and reads the digits after them. The first line whose number
    // lies in 1 to 99999 wins, so "8" or "8 cpus" gives 8. "0", a blank line or plain text is
    // passed over, and 0 is returned when no line qualifies.
    long cpus = std::strtol(line.c_str(), &end, 10);
    if (end != line.c_str() && cpus > 0 && cpus < 100000) return static_cast<int>(cpus);
  }
  return 0;
}

bool EngineDialect::read_process(const std::vector<std::string>& lines, long& pid, std::string& id) {
  for (const auto& line : lines) {
    std::istringstream words(line);
    long number = 0;
    std::string word;
    if (!(words >> number >> word) || number <= 0) continue;
    if (word.size() < 12 || word.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    pid = number;
    id = word;
    return true;
  }
  return false;
}

bool EngineDialect::read_exit_code(const std::vector<std::string>& lines, int& code) {
  for (const auto& line : lines) {
    // Blank lines are skipped, but the first line with text decides: it must be one optional '-'
    // and 1 to 7 digits, or false is returned without looking further. "  0 \r\n" gives 0, and "12
    // 13" fails on its inner blank. The 7-digit cap keeps atoi within int range.
    std::size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    std::size_t last = line.find_last_not_of(" \t\r\n");
    std::string word = line.substr(first, last - first + 1);
    std::size_t digits = word[0] == '-' ? 1 : 0;
    if (word.size() == digits || word.size() > digits + 7 ||
        word.find_first_not_of("0123456789", digits) != std::string::npos)
      return false;
    code = std::atoi(word.c_str());
    return true;
  }
  return false;
}

namespace {

bool any_line_holds(const std::vector<std::string>& lines, const std::vector<const char*>& texts) {
  for (const auto& line : lines) {
    for (const char* text : texts) {
      if (line.find(text) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

bool EngineDialect::says_unreachable(const std::vector<std::string>& lines) const {
  return any_line_holds(lines, unreachable_texts());
}

bool EngineDialect::says_refused(const std::vector<std::string>& lines) const {
  return any_line_holds(lines, {"Error"});
}

bool EngineDialect::says_network_lost(const std::vector<std::string>& lines) const {
  return any_line_holds(lines, {"unable to copy", "unreachable", "misbehaving"});
}

const EngineDialect& engine_dialect(int type) {
  switch (type) {
    case ENGINE_PODMAN: return podman_dialect();
    case ENGINE_WSLC: return wslc_dialect();
    default: return docker_dialect();
  }
}

namespace {

// Days from 1970-01-01 to the civil date, in the proleptic Gregorian calendar.
long days_from_civil(long year, long month, long day) {
  // Years start in March: January and February count as months 13 and 14 of the year before, so
  // the leap day falls last. Worked: 1970-01-01 gives year 1969, era 4, year_of_era 369,
  // day_of_year 306 and day_of_era 135080; then 4*146097 + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  long era = (year >= 0 ? year : year - 399) / 400;
  long year_of_era = year - era * 400;
  long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// Reads exactly count digits at text[at], moving at past them.
bool read_digits(const std::string& text, std::size_t& at, int count, long& value) {
  value = 0;
  for (int i = 0; i < count; ++i, ++at) {
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
    value = value * 10 + (text[at] - '0');
  }
  return true;
}

bool expect_char(const std::string& text, std::size_t& at, char wanted) {
  if (at >= text.size() || text[at] != wanted) return false;
  ++at;
  return true;
}

std::string trimmed_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

}  // namespace

// Parses strictly left to right with one cursor: date, 'T' or blank, time, optional fraction,
// optional blank, then 'Z' or a signed offset with an optional zone name, and nothing after.
// Worked: "2026-12-13 06:39:40.5 +0100 CET" has offset +3600, so it gives the same seconds as
// "2026-12-13T05:39:40.5Z".
bool read_engine_time(const std::string& text, double& seconds) {
  std::size_t at = 0;
  long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!read_digits(text, at, 4, year) || !expect_char(text, at, '-') || !read_digits(text, at, 2, month) ||
      !expect_char(text, at, '-') || !read_digits(text, at, 2, day)) {
    return false;
  }
  if (at >= text.size() || (text[at] != 'T' && text[at] != ' ')) return false;
  ++at;
  if (!read_digits(text, at, 2, hour) || !expect_char(text, at, ':') || !read_digits(text, at, 2, minute) ||
      !expect_char(text, at, ':') || !read_digits(text, at, 2, second)) {
    return false;
  }
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return false;
  }
  // Fraction digits are summed as tenths, hundredths and so on, so ".412" gives 0.4+0.01+0.002. A
  // '.' with no digit after it fails.
  double fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    double scale = 0.1;
    std::size_t digits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
      fraction += (text[at] - '0') * scale;
      scale /= 10;
    }
    if (digits == 0) return false;
  }
  long offset = 0;  // seconds east of UTC
  if (at < text.size() && text[at] == ' ') ++at;
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int sign = text[at] == '-' ? -1 : 1;
    ++at;
    long offset_hours = 0, offset_minutes = 0;
    if (!read_digits(text, at, 2, offset_hours)) return false;
    // The colon inside the offset is optional, so "+05:00" and "+0500" read alike. East is
    // positive: "-05:00" gives -18000, and subtracting that below adds five hours.
    if (at < text.size() && text[at] == ':') ++at;
    if (!read_digits(text, at, 2, offset_minutes) || offset_hours > 14 || offset_minutes > 59) return false;
    offset = sign * (offset_hours * 3600 + offset_minutes * 60);
    // Podman adds the zone's name ("UTC", "CET"), which the offset already tells.
    if (at < text.size() && text[at] == ' ') {
      ++at;
      std::size_t name_start = at;
      while (at < text.size() && ((text[at] >= 'A' && text[at] <= 'Z') || (text[at] >= 'a' && text[at] <= 'z') ||
                                  (text[at] >= '0' && text[at] <= '9') || text[at] == '+' || text[at] == '-')) {
        ++at;
      }
      if (at == name_start) return false;
    }
  } else {
    return false;
  }
  if (at != text.size()) return false;
  seconds = static_cast<double>(days_from_civil(year, month, day)) * 86400 + hour * 3600 + minute * 60 + second -
            offset + fraction;
  return true;
}

EngineDialect::EndRecord EngineDialect::read_end_record(const std::vector<std::string>& lines) const {
  EndRecord record;
  if (lines.size() != 1) return record;
  std::string line = trimmed_line(lines[0]);
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    std::size_t bar = line.find('|', from);
    fields.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  if (fields.size() != 1 && fields.size() != 3) return record;
  record.out_of_memory = read_out_of_memory({fields[0]});
  if (fields.size() == 3) {
    double started = 0, finished = 0;
    // Each time is set only when it parses. The zero time an engine prints for a container that
    // never finished fails the year check and leaves -1.
    if (read_engine_time(fields[1], started)) record.started_at = started;
    if (read_engine_time(fields[2], finished)) record.finished_at = finished;
  }
  return record;
}

bool EngineDialect::events_query(const std::string& container, double since, double until,
                                 EngineCommand& command) const {
  // A negative start, or an end before the start, is refused. Both bounds are cut to whole seconds
  // and the end is raised by one, so 100.7 to 200.2 asks for --since 100 --until 201 and the last
  // partial second is kept.
  if (since < 0 || until < since) return false;
  command = EngineCommand{"events", "--since", std::to_string(static_cast<long long>(since)), "--until",
                          std::to_string(static_cast<long long>(until) + 1), "--filter"}
                .add("container=" + container)
                .add("--format")
                .add_quoted("{{.Status}}");
  return true;
}

EngineDialect::Answer EngineDialect::read_stop_events(const std::vector<std::string>& lines) const {
  bool start_seen = false;
  for (const auto& line : lines) {
    std::string action = trimmed_line(line);
    if (action == "kill" || action == "stop") return Answer::yes;
    if (action == "start" || action == "restart") start_seen = true;
  }
  // A start or restart without any stop or kill means no, but only when the dialect records stops;
  // otherwise, or with neither event seen, the answer is unknown. An empty reply gives unknown.
  return start_seen && events_record_stops() ? Answer::no : Answer::unknown;
}
