#include "engine/container_status.h"

#include <cctype>
#include <cstdlib>

#include "lib/text_util.h"

namespace {

// Whether text begins with word (ignoring case), followed by its end, a
// blank or '('.
bool begins_with_word(const std::string& text, const char* word) {
  std::size_t i = 0;
  for (; word[i] != '\0'; ++i) {
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return i == text.size() || text[i] == ' ' || text[i] == '(';
}

// The number between the first '(' and the next ')' after the status word:
// false when there is none, or no number before the ')'.
bool code_in_parentheses(const std::string& text, int& code) {
  std::size_t open = text.find('(');
  if (open == std::string::npos) return false;
  std::size_t close = text.find(')', open);
  if (close == std::string::npos) return false;
  std::string inside = text.substr(open + 1, close - open - 1);
  char* end = nullptr;
  long value = std::strtol(inside.c_str(), &end, 10);
  if (end == inside.c_str() || value < -1000000 || value > 1000000) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  code = static_cast<int>(value);
  return true;
}

}  // namespace

POLL_OUTCOME read_ps_status(const std::string& full_status, int& exit_code) {
  std::size_t first = full_status.find_first_not_of(" \t");
  std::size_t last = full_status.find_last_not_of(" \t\r\n");
  if (first == std::string::npos || last == std::string::npos || last < first) return POLL_SETTLING;
  std::string status = full_status.substr(first, last - first + 1);
  // "Up 3 minutes", "Up 3 minutes (healthy)"; Docker shows a paused one as
  // "Up 3 minutes (Paused)".
  if (begins_with_word(status, "up")) {
    return find_nocase(status.c_str(), "(paused)") != nullptr ? POLL_PAUSED : POLL_RUNNING;
  }
  if (begins_with_word(status, "exited")) return code_in_parentheses(status, exit_code) ? POLL_EXITED : POLL_FAILED;
  // Ended without the usual words: the status is in the reply, or only the
  // engine keeps it.
  if (begins_with_word(status, "dead") || begins_with_word(status, "stopped")) {
    return code_in_parentheses(status, exit_code) ? POLL_EXITED : POLL_ENDED;
  }
  if (begins_with_word(status, "created") || begins_with_word(status, "initialized") ||
      begins_with_word(status, "configured")) {
    return POLL_CREATED;
  }
  if (begins_with_word(status, "paused")) return POLL_PAUSED;
  if (begins_with_word(status, "removing") || begins_with_word(status, "removal")) return POLL_ABSENT;
  // "Restarting (1) 5 seconds ago", "Stopping", "Unknown", and whatever
  // else: not running, and asked again.
  return POLL_SETTLING;
}

CONTAINER_STATE state_of_outcome(POLL_OUTCOME outcome) {
  switch (outcome) {
    case POLL_RUNNING: return CONTAINER_RUNNING;
    case POLL_CREATED: return CONTAINER_CREATED;
    case POLL_PAUSED: return CONTAINER_PAUSED;
    case POLL_EXITED:
    case POLL_ENDED: return CONTAINER_EXITED;
    case POLL_ABSENT:
    case POLL_SETTLING:
    case POLL_FAILED: return CONTAINER_OTHER;
  }
  return CONTAINER_OTHER;
}
