#include "driver/build_leftovers.h"

#include <algorithm>
#include <set>

namespace {

constexpr const char* kSuffix = "working-container";

std::string without_line_end(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

bool hexadecimal(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The builder's name for a container from image: the reference's last path
// piece without its tag or digest, then "-"; nothing for scratch.
std::string base_prefix(std::string image) {
  if (image == "scratch") return "";
  std::size_t at = image.find('@');
  if (at != std::string::npos) image.resize(at);
  std::size_t slash = image.rfind('/');
  if (slash != std::string::npos) image = image.substr(slash + 1);
  std::size_t colon = image.find(':');
  if (colon != std::string::npos) image.resize(colon);
  return image.empty() ? "" : image + "-";
}

// What stands before "working-container" in a name, without the "-N" the
// builder adds to a name already taken. False for any other name.
bool name_prefix(const std::string& name, std::string& prefix) {
  std::string text = name;
  std::size_t dash = text.rfind('-');
  if (dash != std::string::npos && dash + 1 < text.size() &&
      text.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
    text.resize(dash);
  }
  std::string suffix = kSuffix;
  if (text.size() < suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  prefix = text.substr(0, text.size() - suffix.size());
  return true;
}

}  // namespace

std::vector<std::string> own_build_containers(const std::vector<BuildContainer>& before,
                                              const std::vector<BuildContainer>& now,
                                              const std::vector<std::string>& build_output) {
  std::set<std::string> bases;
  std::vector<std::string> steps;
  for (const auto& raw : build_output) {
    std::string line = without_line_end(raw);
    // "STEP 1/4: FROM IMAGE [AS NAME]", options such as --platform before it.
    std::size_t from = line.find(": FROM ");
    if (line.rfind("STEP ", 0) == 0 && from != std::string::npos) {
      std::size_t start = from + 7;
      for (;;) {
        std::size_t end = line.find(' ', start);
        std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (word.rfind("--", 0) == 0 && end != std::string::npos) {
          start = end + 1;
          continue;
        }
        bases.insert(base_prefix(word));
        break;
      }
    }
    // "--> ID" of a step's image; a short one could match anything.
    if (line.rfind("--> ", 0) == 0) {
      std::string id = line.substr(4);
      if (id.size() >= 10 && hexadecimal(id)) steps.push_back(id);
    }
  }
  std::vector<std::string> own;
  for (const auto& container : now) {
    bool old = std::any_of(before.begin(), before.end(), [&](const BuildContainer& b) { return b.id == container.id; });
    std::string prefix;
    if (old || !name_prefix(container.name, prefix)) continue;
    bool ours = bases.count(prefix) != 0;
    if (!ours && prefix.size() > 1 && prefix.back() == '-') {
      std::string id = prefix.substr(0, prefix.size() - 1);
      ours = std::any_of(steps.begin(), steps.end(), [&](const std::string& step) { return id.rfind(step, 0) == 0; });
    }
    if (ours) own.push_back(container.id);
  }
  return own;
}
