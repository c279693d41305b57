#include "driver/mount_source.h"

#include <algorithm>
#include <cctype>

#include "platform/program_run.h"

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A drive letter begins a path only where the engine reads Windows paths;
// an engine on Linux reads "c:/etc:ro" as the volume "c" mounted at /etc.
bool has_drive_letter(const std::string& text) {
  return !platform::engine_is_local() && text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) &&
         text[1] == ':';
}

bool is_path(const std::string& source) {
  if (!source.empty() && (source[0] == '/' || source[0] == '.' || source[0] == '\\')) return true;
  return has_drive_letter(source);
}

// The fields of one CSV record as Go's encoding/csv reads it (the engines'
// reader): a field that begins with '"' runs to the next lone '"', and ""
// inside it is one quote; a quote anywhere else, or anything but a comma
// after a closing quote, is an error.
bool csv_fields(const std::string& text, std::vector<std::string>& fields, std::string& problem) {
  fields.clear();
  std::size_t i = 0;
  while (true) {
    std::string field;
    if (i < text.size() && text[i] == '"') {
      for (++i;; ++i) {
        if (i == text.size()) {
          problem = "a quote is not closed";
          return false;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        field += text[i];
      }
      if (i < text.size() && text[i] != ',') {
        problem = "text follows a closing quote";
        return false;
      }
    } else {
      std::size_t end = text.find(',', i);
      if (end == std::string::npos) end = text.size();
      field = text.substr(i, end - i);
      if (field.find('"') != std::string::npos) {
        problem = "a quote stands inside a field";
        return false;
      }
      i = end;
    }
    fields.push_back(field);
    if (i >= text.size()) return true;
    ++i;  // the comma
  }
}

// The keys a bind or tmpfs mount may have; any other is refused, since its
// meaning is not known here.
bool known_key(MountRequest::Kind kind, const std::string& key) {
  static const char* const kCommon[] = {"type", "target", "dst", "destination", "readonly", "ro", "rw", "u", "chown"};
  static const char* const kBind[] = {"source", "src", "bind-propagation", "bind-nonrecursive", "relabel", "consistency",
                                      "z"};
  static const char* const kTmpfs[] = {"tmpfs-size", "tmpfs-mode", "size", "mode", "tmpcopyup", "notmpcopyup",
                                       "noexec", "exec", "nosuid", "suid", "nodev", "dev"};
  for (const char* k : kCommon) if (key == k) return true;
  if (kind == MountRequest::Kind::bind) {
    for (const char* k : kBind) if (key == k) return true;
  }
  if (kind == MountRequest::Kind::tmpfs) {
    for (const char* k : kTmpfs) if (key == k) return true;
  }
  return false;
}

// The options after a volume's target that change only how the mount is
// made. Podman's overlay options upperdir= and workdir= name directories
// of the machine, idmap= maps ids: anything with a value is refused.
bool known_volume_option(const std::string& option) {
  static const char* const kOptions[] = {
      "rw",     "ro",       "z",      "Z",       "U",     "O",      "copy",    "nocopy",  "exec",
      "noexec", "dev",      "nodev",  "suid",    "nosuid", "bind",  "rbind",   "shared",  "rshared",
      "slave",  "rslave",   "private", "rprivate", "unbindable", "runbindable", "consistent", "cached",
      "delegated"};
  for (const char* o : kOptions) {
    if (option == o) return true;
  }
  return false;
}

}  // namespace

std::string mount_volume_source(const std::string& value) {
  std::size_t from = value.size() > 2 && has_drive_letter(value) ? 2 : 0;
  std::size_t colon = value.find(':', from);
  return value.substr(0, colon);
}

MountRequest read_volume_value(const std::string& value) {
  MountRequest mount;
  std::string source = mount_volume_source(value);
  if (source.size() == value.size()) {
    // A container path alone: the engine makes an anonymous volume there.
    mount.kind = MountRequest::Kind::anonymous;
    return mount;
  }
  mount.sources.push_back(source);
  mount.kind = is_path(source) ? MountRequest::Kind::bind : MountRequest::Kind::volume;
  std::string rest = value.substr(source.size() + 1);
  std::size_t colon = rest.find(':');
  if (colon == std::string::npos) return mount;
  std::string options = rest.substr(colon + 1);
  std::size_t start = 0;
  while (start <= options.size()) {
    std::size_t end = options.find(',', start);
    if (end == std::string::npos) end = options.size();
    std::string option = options.substr(start, end - start);
    if (!known_volume_option(option)) {
      mount.problem = "the option \"" + option + "\" is not one quayside knows for a mount";
      return mount;
    }
    start = end + 1;
  }
  return mount;
}

MountRequest read_mount_value(const std::string& value) {
  MountRequest mount;
  std::vector<std::string> fields;
  if (!csv_fields(value, fields, mount.problem)) return mount;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& field : fields) {
    std::size_t equals = field.find('=');
    std::string key = lower(field.substr(0, equals));
    std::string v = equals == std::string::npos ? "" : field.substr(equals + 1);
    // Engines differ on a type given twice; only one meaning is accepted.
    if (key == "type") {
      if (!mount.type.empty() && lower(v) != mount.type) {
        mount.problem = "type is given twice with different values";
        return mount;
      }
      mount.type = lower(v);
    }
    if (key == "source" || key == "src") mount.sources.push_back(v);
    pairs.emplace_back(key, v);
  }
  // Without a type the engine makes a volume.
  if (mount.type.empty() || mount.type == "volume") {
    mount.kind = mount.sources.empty() ? MountRequest::Kind::anonymous : MountRequest::Kind::volume;
    return mount;
  }
  if (mount.type == "bind") {
    mount.kind = MountRequest::Kind::bind;
    if (mount.sources.empty()) mount.problem = "a bind mount has no source";
  } else if (mount.type == "tmpfs") {
    mount.kind = MountRequest::Kind::tmpfs;
  } else {
    mount.kind = MountRequest::Kind::other;
    return mount;
  }
  for (const auto& [key, v] : pairs) {
    if (!known_key(mount.kind, key)) {
      mount.problem = "the key \"" + key + "\" is not one quayside knows for a " + mount.type + " mount";
      return mount;
    }
  }
  return mount;
}
