/*
 * Sorts the result of running an engine command into an outcome and, when the outcome is not ok, a
 * one-line reason. judged_reply first asks judge_reply, which checks the transport result, then
 * the exit status, then the dialect's reading of the lines. It then takes the reason from the
 * output, falling back to the result code or the exit status.
 */
#include "engine/engine_reply.h"

#include <cstdio>
#include <utility>

#include "lib/result_codes.h"

namespace {

// The line of an engine's output that says why it refused: its last line
// naming an error, else its last line with text; one line, bounded, with
// control bytes shown as \xHH. Empty when no line has text.
std::string one_line_reason(const std::vector<std::string>& lines) {
  const std::string* chosen = nullptr;
  for (const auto& line : lines) {
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    bool error = line.find("rror") != std::string::npos || line.find("ERROR") != std::string::npos;
    // A line naming an error always replaces the choice, while a plain line replaces it only if
    // the current choice names none. For example, "Error: x" followed by "done" keeps "Error: x".
    if (error || chosen == nullptr || chosen->find("rror") == std::string::npos) chosen = &line;
  }
  if (chosen == nullptr) return {};
  constexpr std::size_t kLimit = 300;
  std::string text;
  for (char c : *chosen) {
    // The check runs before each byte, so a \xHH escape can carry the text up to 303 bytes before
    // "..." is added.
    if (text.size() >= kLimit) {
      text += "...";
      break;
    }
    auto byte = static_cast<unsigned char>(c);
    if (byte == '\n' || byte == '\r') continue;
    if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  std::size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start);
}

EngineReply::Outcome judge_reply(const EngineDialect& dialect, int result, int exit_status,
                                 const std::vector<std::string>& lines, bool error_line_refuses) {
  using Outcome = EngineReply::Outcome;
  if (result == RC_RESULT_ABORTED_BY_USER) return Outcome::given_up;
  if (channel_lost(result)) return Outcome::unreachable;
  if (result != 0) return Outcome::failed;  // nothing ran: the program not found, or not started
  // Unreachable is checked before refused, and only on a nonzero exit, so such a reply is not
  // counted as a refusal.
  if (exit_status != 0 && dialect.says_unreachable(lines)) return Outcome::unreachable;
  // On a zero exit, the lines are read for a refusal only when every_line judging was asked for.
  if (exit_status != 0 || (error_line_refuses && dialect.says_refused(lines))) return Outcome::refused;
  return Outcome::ok;
}

}  // namespace

bool channel_lost(int result) {
  return result == RC_CONNECT_FAILED || result == RC_TIMED_OUT || result == RC_READ_FAILED;
}

std::string reply_reason(const EngineReply& reply) {
  std::string reason = one_line_reason(reply.lines);
  if (!reason.empty()) return reason;
  return reply.result != 0 ? std::string("the engine command failed: ") + result_text(reply.result)
                           : "the engine exited with status " + std::to_string(reply.exit_status);
}

EngineReply judged_reply(const EngineDialect& dialect, int result, int exit_status, std::vector<std::string> lines,
                         ReplyJudging judging) {
  EngineReply reply;
  reply.outcome = judge_reply(dialect, result, exit_status, lines, judging == ReplyJudging::every_line);
  reply.result = result;
  reply.exit_status = exit_status;
  reply.lines = std::move(lines);
  if (!reply.ok()) reply.reason = reply_reason(reply);
  return reply;
}
