/*
 * Turns runs of engine commands into judged replies. call keeps every output line and judges it as
 * the caller asks. call_streaming passes each piece of output to the sink while keeping only a
 * bounded tail. It then splits that tail into lines and judges it by exit status alone.
 */
#include "engine/engine_runner.h"

#include <utility>

namespace {

// What of a streamed output is kept for judging its reply: its last lines,
// where an engine says why it failed.
constexpr std::size_t kJudgedTail = 64 * 1024;

}  // namespace

EngineReply EngineRunner::call(const EngineCommand& command, bool show, ReplyJudging judging) {
  std::vector<std::string> lines;
  int exit_status = -1;
  int result = run_engine_command(command, lines, show, exit_status);
  return judged_reply(dialect(), result, exit_status, std::move(lines), judging);
}

EngineReply EngineRunner::call_streaming(const EngineCommand& command, const OutputSink& sink, bool show) {
  std::string tail;
  auto keep = [&](std::string_view bytes) {
    sink(bytes);
    tail.append(bytes);
    // Trimming waits until the tail passes twice the limit, so the erase is not paid on each
    // piece: at 128 KiB plus one byte the tail drops back to its last 64 KiB.
    if (tail.size() > 2 * kJudgedTail) tail.erase(0, tail.size() - kJudgedTail);
  };
  int exit_status = -1;
  int result = stream_engine_command(command, keep, show, exit_status);
  // The final cut leaves exactly kJudgedTail bytes, so the first kept line may start mid-line.
  if (tail.size() > kJudgedTail) tail.erase(0, tail.size() - kJudgedTail);
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < tail.size()) {
    std::size_t end = tail.find('\n', begin);
    // A last piece without a newline still becomes its own line.
    end = end == std::string::npos ? tail.size() : end + 1;
    lines.push_back(tail.substr(begin, end - begin));
    begin = end;
  }
  return judged_reply(dialect(), result, exit_status, std::move(lines), ReplyJudging::exit_status);
}
