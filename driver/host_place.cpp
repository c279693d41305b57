#include "driver/host_place.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/utf8_path.h"

namespace fs = std::filesystem;

namespace {

// Without a trailing separator, so that "/a/" and "/a" compare alike.
std::string plain(const fs::path& path) {
  std::string text = utf8_text(path);
  while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) {
    if (text.size() == 3 && text[1] == ':') break;  // "C:\"
    text.pop_back();
  }
  return text;
}

// Follows path part by part as the kernel does: a link is read and its
// target followed in its place (also one that leads nowhere: a mount of it
// would reach where it points), ".." taken from where the walk stands. The
// part past the last that exists is taken by name.
bool resolve(const fs::path& path, fs::path& out, std::string& problem) {
  std::vector<fs::path> parts(path.begin(), path.end());
  fs::path at = path.root_path();
  std::size_t next = 0;
  // Past the root name and directory.
  while (next < parts.size() && (parts[next] == path.root_name() || parts[next] == path.root_directory())) ++next;
  int links = 0;
  bool missing = false;
  while (next < parts.size()) {
    fs::path part = parts[next++];
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Back above a part that didn't exist (an engine may make it), the
      // parts that follow may be links again.
      at = at.parent_path();
      std::error_code error;
      missing = missing && !fs::exists(fs::symlink_status(at, error));
      continue;
    }
    fs::path candidate = at / part;
    if (missing) {
      at = candidate;
      continue;
    }
    std::error_code error;
    fs::file_status status = fs::symlink_status(candidate, error);
    if (error && status.type() != fs::file_type::not_found) {
      problem = "it can't be followed to where it lies (" + error.message() + ")";
      return false;
    }
    if (status.type() == fs::file_type::not_found) {
      missing = true;
      at = candidate;
      continue;
    }
    if (status.type() != fs::file_type::symlink) {
      at = candidate;
      continue;
    }
    // The links of /proc (self, cwd, root, fd/N) lead where the program
    // that reads them stands: the engine would reach another place than
    // quayside sees.
    if (lies_within(plain(candidate), "/proc")) {
      problem = "it passes through " + plain(candidate) + ", a link of /proc that leads elsewhere for every program";
      return false;
    }
    if (++links > 40) {
      problem = "it can't be followed to where it lies (too many links)";
      return false;
    }
    fs::path target = fs::read_symlink(candidate, error);
    if (error) {
      problem = "it can't be followed to where it lies (" + error.message() + ")";
      return false;
    }
    std::vector<fs::path> rest(target.begin(), target.end());
    if (target.is_absolute()) {
      at = target.root_path();
      rest.erase(std::remove_if(rest.begin(), rest.end(),
                                [&](const fs::path& p) { return p == target.root_name() || p == target.root_directory(); }),
                 rest.end());
    }
    rest.insert(rest.end(), parts.begin() + static_cast<std::ptrdiff_t>(next), parts.end());
    parts = std::move(rest);
    next = 0;
  }
  out = at;
  return true;
}

}  // namespace

bool resolved_places(const std::string& path, const std::string& base, std::vector<std::string>& places,
                     std::string& problem) {
  places.clear();
  fs::path written = utf8_path(path);
  if (!written.is_absolute()) written = utf8_path(base) / written;
  for (const fs::path& form : {written, written.lexically_normal()}) {
    fs::path resolved;
    if (!resolve(form, resolved, problem)) {
      places.clear();
      return false;
    }
    places.push_back(plain(resolved));
  }
  return true;
}

std::string resolved_place(const std::string& path) {
  fs::path resolved;
  std::string problem;
  if (!resolve(utf8_path(path), resolved, problem)) return plain(utf8_path(path).lexically_normal());
  return plain(resolved);
}

bool lies_within(const std::string& place, const std::string& base) {
  if (base.empty()) return false;
  if (base == "/") return !place.empty() && place[0] == '/';
  if (place == base) return true;
  if (place.size() <= base.size() || place.compare(0, base.size(), base) != 0) return false;
  char next = place[base.size()];
  return next == '/' || next == '\\' || base.back() == '/' || base.back() == '\\';
}
