#include "driver/engine_call.h"

#include <cstdio>
#include <utility>

#include "lib/result_codes.h"
#include "platform/terminal_text.h"

namespace {

// The line of an engine's output that says why it refused: its last line
// naming an error, else its last line with text; one line, bounded, with
// control bytes shown as \xHH.
std::string one_line_reason(const std::vector<std::string>& lines) {
  const std::string* chosen = nullptr;
  for (const auto& line : lines) {
    if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
    bool error = line.find("rror") != std::string::npos || line.find("ERROR") != std::string::npos;
    if (error || chosen == nullptr || chosen->find("rror") == std::string::npos) chosen = &line;
  }
  if (chosen == nullptr) return {};
  constexpr std::size_t kLimit = 300;
  std::string text;
  for (char c : *chosen) {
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

}  // namespace

EngineReply call_engine(JOB& job, const EngineCommand& command, bool show) {
  std::vector<std::string> lines;
  int exit_status = 0;
  int result = job.engine->run_engine_command(command, lines, show, exit_status);
  return judged_reply(job, result, exit_status, std::move(lines));
}

EngineReply judged_reply(JOB& job, int result, int exit_status, std::vector<std::string> lines,
                         bool error_line_refuses) {
  EngineReply reply;
  reply.outcome = judge_reply(job.engine->dialect(), result, exit_status, lines, error_line_refuses);
  reply.result = result;
  reply.exit_status = exit_status;
  reply.lines = std::move(lines);
  if (!reply.ok()) {
    job.engine_reason = one_line_reason(reply.lines);
    if (job.engine_reason.empty()) {
      job.engine_reason = result != 0 ? std::string("the engine command failed: ") + result_text(result)
                                      : "the engine exited with status " + std::to_string(exit_status);
    }
  }
  return reply;
}

EngineStep failed_step(const EngineReply& reply) {
  return {reply.result != 0 ? reply.result : -1, reply.outcome == EngineReply::Outcome::unreachable};
}

void print_command_output(const char* name, const std::vector<std::string>& lines) {
  std::fprintf(stderr, "Output from '%s' command:\n", name);
  // The engine's words, escaped: they may hold anything the build's steps
  // or the container printed.
  for (const auto& line : lines) std::fprintf(stderr, "   %s", platform::escaped(line).c_str());
}

EngineStep container_op(JOB& job, const char* op) {
  EngineReply reply = call_engine(job, job.engine->dialect().container_op(op, job.job_container), job.verbose() >= 1);
  if (reply.ok()) return {};
  if (reply.outcome == EngineReply::Outcome::given_up) {
    std::fprintf(stderr, "%s command given up for the client's request\n", op);
  } else if (reply.result != 0) {
    std::fprintf(stderr, "%s command failed: %d\n", op, reply.result);
  } else {
    // The program ran and refused, or said that the engine can't be reached.
    print_command_output(op, reply.lines);
  }
  return failed_step(reply);
}
