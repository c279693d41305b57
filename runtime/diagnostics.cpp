/*
 * Sets up the process's diagnostics and keeps its state in one DIAGNOSTICS instance, which
 * diagnostics() hands to both free functions. Setup works out the .txt and .old names of the
 * output and error logs, in the working directory or under APPDATA/CORVO. It copies earlier logs
 * aside, then redirects the standard streams through platform::redirect_stream and installs crash
 * handlers. For client jobs it also reads the directory, symbol store and proxy settings from the
 * slot's init_data.xml. finish clears set_up so that setup may run again.
 */
#include "runtime/diagnostics.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/file_util.h"
#include "lib/init_data.h"
#include "lib/result_codes.h"
#include "lib/text_source.h"
#include "lib/xml_scan.h"
#include "platform/client_install.h"
#include "platform/crash_report.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace {

// Keeps at most count bytes; a shorter text comes back whole, so limited("abc", 256) gives "abc".
std::string limited(const std::string& text, std::size_t count) { return text.substr(0, count); }

}  // namespace

int DIAGNOSTICS::setup(int flags_word, const char* out_base, const char* err_base) {
  // set_up is raised before the flag checks, so a setup refused for conflicting flags still blocks
  // a second call until finish.
  if (set_up) return RC_INVALID_PARAMETER;
  set_up = true;
  flags = flags_word;
  stdout_txt.clear();
  stdout_old.clear();
  stderr_txt.clear();
  stderr_old.clear();
  corvo_dir.clear();
  install_dir.clear();
  proxy.clear();
  symstore.clear();
  use_proxy = false;
  // Append and truncate for one stream contradict each other, so the pair is refused before any
  // file is touched.
  if ((has_flag(DIAG_STDERR_APPEND) && has_flag(DIAG_STDERR_TRUNCATE)) ||
      (has_flag(DIAG_STDOUT_APPEND) && has_flag(DIAG_STDOUT_TRUNCATE))) {
    return RC_INVALID_PARAMETER;
  }

  if (has_flag(DIAG_USER_LOG_DIR)) {
    std::string appdata;
    platform::environment_value("APPDATA", appdata);
    std::string dir = limited(appdata, 4095) + "/CORVO";
    if (!path_is_directory(dir)) make_directory(dir);
    // Lengths are capped at three points: the directory at 4095 bytes, the prefix at 2048, and
    // each base name at 256.
    std::string prefix = limited(dir, 2048) + "/";
    stdout_txt = prefix + limited(out_base, 256) + ".txt";
    stdout_old = prefix + limited(out_base, 256) + ".old";
    stderr_txt = prefix + limited(err_base, 256) + ".txt";
    stderr_old = prefix + limited(err_base, 256) + ".old";
  } else {
    stdout_txt = std::string(out_base) + ".txt";
    stdout_old = std::string(out_base) + ".old";
    stderr_txt = std::string(err_base) + ".txt";
    stderr_old = std::string(err_base) + ".old";
  }

  // The copy runs before the redirect, so the .old file keeps the previous log before truncation
  // empties it.
  if (has_flag(DIAG_KEEP_OLD_STDERR)) copy_file_over(stderr_txt, stderr_old);
  if (has_flag(DIAG_KEEP_OLD_STDOUT)) copy_file_over(stdout_txt, stdout_old);
  using platform::StandardStream;
  // After the check above, at most one flag per stream is set, so each stream is redirected at
  // most once.
  if (has_flag(DIAG_STDERR_APPEND) && !platform::redirect_stream(StandardStream::error, stderr_txt, true)) {
    return RC_FOPEN_FAILED;
  }
  if (has_flag(DIAG_STDERR_TRUNCATE) && !platform::redirect_stream(StandardStream::error, stderr_txt, false)) {
    return RC_FOPEN_FAILED;
  }
  if (has_flag(DIAG_STDOUT_APPEND) && !platform::redirect_stream(StandardStream::output, stdout_txt, true)) {
    return RC_FOPEN_FAILED;
  }
  if (has_flag(DIAG_STDOUT_TRUNCATE) && !platform::redirect_stream(StandardStream::output, stdout_txt, false)) {
    return RC_FOPEN_FAILED;
  }

  platform::install_crash_handlers();
  if (has_flag(DIAG_CLIENT_JOB)) read_client_settings();
  return RC_SUCCESS;
}

void DIAGNOSTICS::read_client_settings() {
  // Read as start-up reads it: a regular file only, bounded; what is not
  // one is said there.
  std::string text;
  if (platform::read_slot_file("init_data.xml", kInitDataLimit, text) == platform::SlotRead::ok) {
    TEXT_SOURCE file(text.c_str());
    char line[256];
    char host[256] = "";
    int port = 0;
    char value[4096];
    while (file.read_line(line, sizeof line) && std::strstr(line, "</app_init_data>") == nullptr) {
      if (std::strstr(line, "<corvo_dir>") != nullptr) {
        // corvo_dir takes up to 4096 bytes of value, while symstore takes only 256.
        if (find_text_in_text(line, "<corvo_dir>", value, 4096)) corvo_dir = value;
      } else if (std::strstr(line, "<symstore>") != nullptr) {
        if (find_text_in_text(line, "<symstore>", value, 256)) symstore = value;
      } else if (std::strstr(line, "<use_http_proxy/>") != nullptr) {
        use_proxy = true;
      } else if (std::strstr(line, "<http_server_name>") != nullptr) {
        find_text_in_text(line, "<http_server_name>", host, sizeof host);
      } else if (const char* found = std::strstr(line, "<http_server_port>")) {
        errno = 0;
        // Base 0 accepts decimal, 0x hex or leading-zero octal, so "0x50" gives 80. An
        // out-of-range number leaves the earlier port in place.
        long number = std::strtol(found + std::strlen("<http_server_port>"), nullptr, 0);
        if (errno != ERANGE && number >= INT_MIN && number <= INT_MAX) port = static_cast<int>(number);
      }
    }
    // Built only when use_http_proxy appears: host "gw" with port 3128 gives "gw:3128", and with
    // no port line it gives "gw:0".
    if (use_proxy) proxy = limited(std::string(host) + ":" + std::to_string(port), 255);
  }
  // Read whether or not init_data.xml could be read.
  install_dir = limited(platform::client_install_dir(), 4095);
}

// Only set_up is cleared; the names and settings stay until the next setup clears them.
void DIAGNOSTICS::finish() { set_up = false; }

DIAGNOSTICS& diagnostics() {
  static DIAGNOSTICS facility;
  return facility;
}

int setup_diagnostics(int flags, const char* out_base, const char* err_base) {
  return diagnostics().setup(flags, out_base, err_base);
}

void finish_diagnostics() { diagnostics().finish(); }
