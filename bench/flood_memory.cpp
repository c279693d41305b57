// An engine tool that floods: quayside's peak resident memory while the
// direct path runs a query whose tool prints without end, against one whose
// tool prints a line. A child process runs the queries through the engine
// connection with a fake "wslc.exe" first on PATH; its peak is read when it
// ends. The query is given up at the reply limit, so the two peaks differ
// by about that limit, however long the tool would go on.
//
// usage: flood_memory [FLOODS]   (default 5 queries in a row)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/docker_conn.h"
#include "lib/result_codes.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  bool ok = false;
  long peak_kib = 0;
  double seconds = 0;
};

// Runs count "ps" queries through the direct path in a child, with body as
// the fake tool's script; each must come back as expected.
Run run_queries(const fs::path& bin, const std::string& body, int count, int expected) {
  {
    std::ofstream tool(bin / "wslc.exe");
    tool << "#!/bin/sh\n" << body;
  }
  fs::permissions(bin / "wslc.exe", fs::perms::owner_all);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string path = bin.string() + ":" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    std::freopen("/dev/null", "w", stderr);
    DOCKER_CONN connection;
    connection.init_wslc();
    for (int i = 0; i < count; ++i) {
      std::vector<std::string> lines;
      int status = 0;
      if (connection.run_engine_command(EngineCommand{"ps"}, lines, false, status) != expected) ::_exit(1);
    }
    ::_exit(0);
  }
  Run run;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.peak_kib = usage.ru_maxrss;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int floods = argc > 1 ? std::atoi(argv[1]) : 5;
  fs::path bin = fs::temp_directory_path() / ("flood_memory." + std::to_string(::getpid()));
  fs::create_directories(bin);
  Run quiet = run_queries(bin, "echo '{\"Names\":\"c\",\"State\":\"running\"}'\n", floods, 0);
  Run flood = run_queries(bin, "exec yes '{\"Names\":\"c\",\"State\":\"running\"}'\n", floods, RC_READ_FAILED);
  fs::remove_all(bin);
  if (!quiet.ok || !flood.ok) {
    std::fprintf(stderr, "a query did not come back as expected\n");
    return 1;
  }
  std::printf("peak memory: %ld KiB with a quiet tool, %ld KiB with a flooding one (%d queries, %.1f s; "
              "reply limit %zu KiB)\n",
              quiet.peak_kib, flood.peak_kib, floods, flood.seconds, DOCKER_CONN::kReplyByteLimit / 1024);
  return 0;
}
