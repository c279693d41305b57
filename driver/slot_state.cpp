/*
 * Keeps a SlotState between runs as "key value" lines in the file quayside_state, named relative
 * to the working directory. read_slot_state parses at most the file's first 256 bytes. It takes a
 * value only when it is a plain decimal within its field's range, so a damaged or planted file
 * yields defaults field by field. write_slot_state renders the fields and replaces the file whole,
 * and clear_slot_state deletes it.
 */
#include "driver/slot_state.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "lib/system_info.h"
#include "lib/text_util.h"
#include "platform/files.h"

namespace {

constexpr const char* kStateFile = "quayside_state";
// Only this many bytes from the file's start are read, which is plenty for the few short lines the
// writer produces.
constexpr std::size_t kStateLimit = 256;

}  // namespace

SlotState read_slot_state() {
  SlotState state;
  std::string text;
  // Any failed read leaves every field at its default, the same as having no file.
  if (!platform::read_regular_file_start(kStateFile, kStateLimit, text)) return state;
  std::istringstream lines(text);
  std::string key;
  std::string value;
  // Tokens are taken in pairs regardless of line breaks. An unknown key is skipped along with its
  // value, and a later repeat of a key overrides an earlier one.
  while (lines >> key >> value) {
    double number = 0;
    if (!read_plain_decimal(value.c_str(), number)) continue;
    // The range checks keep planted values out: "restarts -3" or "restart_fraction 7" leave the
    // defaults 0 and -1.
    if (key == "restarts" && number >= 0 && number <= 1000) state.restarts = static_cast<int>(number);
    if (key == "restart_fraction" && number >= 0 && number <= 1) state.restart_fraction = number;
    // Only exactly 1 sets a flag; any other number clears it.
    if (key == "stopped_by_quayside") state.stopped_by_quayside = number == 1;
    if (key == "restart_due") state.restart_due = number == 1;
  }
  return state;
}

bool write_slot_state(const SlotState& state) {
  char fraction[64];
  std::snprintf(fraction, sizeof fraction, "%.6f", state.restart_fraction < 0 ? 0.0 : state.restart_fraction);
  std::string text = "restarts " + std::to_string(state.restarts) + "\n";
  // The -1 "none" marker is written by leaving the line out, which the reader turns back into the
  // default -1.
  if (state.restart_fraction >= 0) text += std::string("restart_fraction ") + fraction + "\n";
  text += std::string("stopped_by_quayside ") + (state.stopped_by_quayside ? "1" : "0") + "\n";
  text += std::string("restart_due ") + (state.restart_due ? "1" : "0") + "\n";
  int error = 0;
  if (platform::replace_file_with(kStateFile, text, error)) return true;
  char why[256];
  std::fprintf(stderr, "%s can't be written: %s\n", kStateFile, system_error_text(error, why, sizeof why));
  return false;
}

void clear_slot_state() {
  int error = 0;  // a file that is not there is what was wanted
  platform::delete_file(kStateFile, error);
}
