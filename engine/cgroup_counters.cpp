/*
 * Finds a container's Linux control group from the /proc/PID/cgroup lines of its main process,
 * then turns the group's counter files into a CgroupReading. find_cgroup picks cgroup v1 when both
 * the cpuacct and memory hierarchies appear, and otherwise the unified v2 line. It accepts the
 * choice only if every chosen directory is a plain absolute path and the group path holds the
 * container id. counter_files lists four files per version in a fixed order, and read_counters
 * expects their contents in that same order.
 */
#include "engine/cgroup_counters.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace {

const std::string kCgroupRoot = "/sys/fs/cgroup";

// A group's path as the kernel writes it: absolute, without "." or ".."
// parts and without control characters, so that the files named from it
// are the group's own.
bool plain_path(const std::string& path) {
  // The path must be absolute. Any control byte, including NUL, or a "." or ".." component is
  // refused, so "/docker/ID/../../etc" fails.
  if (path.empty() || path[0] != '/') return false;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  std::istringstream parts(path);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part == "." || part == "..") return false;
  }
  return true;
}

bool holds_controller(const std::string& list, const char* controller) {
  std::istringstream names(list);
  std::string name;
  while (std::getline(names, name, ',')) {
    if (name == controller) return true;
  }
  return false;
}

// The number that is a file's whole first line.
bool first_number(const FileLines& file, double& value) {
  if (!file.found || file.lines.empty()) return false;
  const std::string& line = file.lines[0];
  char* end = nullptr;
  value = std::strtod(line.c_str(), &end);
  // The number must begin the line and be followed by the line's end or a space: "10485760"
  // passes, while "abc" or "5x" fail.
  return end != line.c_str() && (*end == '\0' || *end == ' ');
}

// The number after "key " on a line of a file of keyed lines.
bool keyed_number(const FileLines& file, const std::string& key, double& value) {
  if (!file.found) return false;
  for (const auto& line : file.lines) {
    // A line matches only as the key followed by a space, so the key "usage_usec" never matches
    // the line "usage 3". The first matching line decides the result.
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != ' ') continue;
    char* end = nullptr;
    value = std::strtod(line.c_str() + key.size() + 1, &end);
    return end != line.c_str() + key.size() + 1;
  }
  return false;
}

}  // namespace

bool find_cgroup(const std::vector<std::string>& proc_cgroup, const std::string& container_id, CgroupPlace& place,
                 std::string& why) {
  // Reset first, so that every false return leaves version 0.
  place = CgroupPlace{};
  // Each group found: its directory, and its path as the kernel wrote it.
  struct Group {
    std::string dir, path;
  };
  Group unified, cpu, memory;
  for (std::string line : proc_cgroup) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // HIERARCHY:CONTROLLERS:PATH; the path may hold ':'.
    std::size_t first = line.find(':');
    // Splits at the first two colons only, so a path holding ':' stays whole.
    std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    // The v2 line is hierarchy "0" with an empty controller list; its directory is the root
    // followed by the path.
    if (line.compare(0, first, "0") == 0 && controllers.empty()) unified = {kCgroupRoot + path, path};
    // Controller lists containing '/' or starting with '.' are skipped, so the controller part of
    // a v1 directory cannot add components of its own.
    if (controllers.empty() || controllers.find('/') != std::string::npos || controllers[0] == '.') continue;
    Group group{kCgroupRoot + "/" + controllers + path, path};
    // A joined list such as "cpu,cpuacct" supplies the cpu group. A later line naming the same
    // controller replaces an earlier one.
    if (holds_controller(controllers, "cpuacct")) cpu = group;
    if (holds_controller(controllers, "memory")) memory = group;
  }
  std::vector<Group> groups;
  // v1 is used only when both v1 groups are found, even if a "0::" line is also present.
  if (!cpu.dir.empty() && !memory.dir.empty()) {
    place.version = 1;
    place.cpu_dir = cpu.dir;
    place.memory_dir = memory.dir;
    groups = {cpu, memory};
  } else if (!unified.dir.empty()) {
    place.version = 2;
    place.cpu_dir = unified.dir;
    groups = {unified};
  } else {
    why = "no cgroup with CPU and memory counters";
    return false;
  }
  // The first group that fails a check sets why, resets place and returns false.
  for (const auto& group : groups) {
    // The whole directory: a controller's name is part of it on v1.
    if (!plain_path(group.dir)) {
      why = "the cgroup path " + group.dir + " is not a plain path";
    } else if (container_id.empty() || group.path.find(container_id) == std::string::npos) {
      why = "the cgroup " + group.path + " is not the container's own";
    } else {
      continue;
    }
    place = CgroupPlace{};
    return false;
  }
  return true;
}

std::vector<std::string> counter_files(const CgroupPlace& place) {
  if (place.version == 2) {
    const std::string& d = place.cpu_dir;
    return {d + "/cpu.stat", d + "/memory.current", d + "/memory.stat", d + "/cgroup.events"};
  }
  // v1 reads cgroup.procs in place of cgroup.events: a non-empty process list counts as populated.
  return {place.cpu_dir + "/cpuacct.usage", place.memory_dir + "/memory.usage_in_bytes", place.memory_dir + "/memory.stat",
          place.cpu_dir + "/cgroup.procs"};
}

bool read_counters(const CgroupPlace& place, const std::vector<FileLines>& files, CgroupReading& reading) {
  // The file count must match exactly, so a missing or extra file fails before anything is parsed.
  if (place.version == 0 || files.size() != counter_files(place).size()) return false;
  double cpu = 0, usage = 0, inactive = 0;
  if (place.version == 2) {
    double populated = 0;
    if (!keyed_number(files[0], "usage_usec", cpu) || !first_number(files[1], usage) ||
        !keyed_number(files[2], "inactive_file", inactive) || !keyed_number(files[3], "populated", populated)) {
      return false;
    }
    // usage_usec is in microseconds, so 2500000 gives 2.5 s.
    reading.cpu_seconds = cpu / 1e6;
    reading.populated = populated != 0;
  } else {
    if (!first_number(files[0], cpu) || !first_number(files[1], usage) || !files[3].found) return false;
    // The group's own count, with its children's, where the kernel gives it.
    if (!keyed_number(files[2], "total_inactive_file", inactive) && !keyed_number(files[2], "inactive_file", inactive)) {
      return false;
    }
    // cpuacct.usage is in nanoseconds, so 3000000000 gives 3 s.
    reading.cpu_seconds = cpu / 1e9;
    reading.populated = !files[3].lines.empty();
  }
  // Usage less inactive cache, floored at zero: 10485760 - 4194304 = 6291456, while 5 - 9 gives 0.
  reading.working_set = std::max(0.0, usage - inactive);
  return true;
}
