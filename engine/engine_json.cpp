/*
 * Turns one line of engine output into a JSON document and reads string members from it. A bad
 * line is reported on standard error and gives false, so the parser's exception never leaves
 * parse_json_line.
 */
#include "engine/engine_json.h"

#include <cstdio>

#include "platform/terminal_text.h"

bool parse_json_line(const std::string& line, const char* failure_format, nlohmann::json& document) {
  try {
    // The document is assigned only when parsing succeeds; after a throw it keeps whatever it held
    // before.
    document = nlohmann::json::parse(line);
    return true;
  } catch (const nlohmann::json::exception& error) {
    // Both quote the engine's bytes, which may hold anything.
    std::fprintf(stderr, failure_format, platform::escaped(line).c_str(), platform::escaped(error.what()).c_str());
    return false;
  }
}

bool string_member(const nlohmann::json& document, const char* key, std::string& value) {
  if (!document.is_object()) return false;
  auto found = document.find(key);
  if (found == document.end() || !found->is_string()) return false;
  value = found->get<std::string>();
  return true;
}
