// Room on the slot's disk for the end of the job: the status files must be
// written whatever filled the disk meanwhile (the container, or the copy of
// its log), or the client runs finished work again.
#include <cstdio>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/file_util.h"
#include "lib/system_info.h"
#include "platform/disk_space.h"
#include "platform/files.h"
#include "platform/streams.h"

#include "runtime/client_runtime.h"
#include "runtime/log_copy_cut.h"
#include "runtime/log_prefix.h"

namespace {

// A file of quayside's own, made while the slot has room and deleted right
// before a status file is written: more than the status file and the last
// lines of the log take on any file system.
constexpr const char* kRoomFile = "corvo_status_room";
constexpr std::size_t kRoomBytes = 64 * 1024;

}  // namespace

void ClientRuntime::keep_room_for_status_files() {
  double size = 0;
  if (platform::path_kind(kRoomFile) == platform::PathKind::file && platform::file_size(kRoomFile, size) &&
      size == static_cast<double>(kRoomBytes)) {
    return;
  }
  // Written through a fresh name: whatever the container put under the
  // name is replaced, never written through. When the disk is full already
  // the end does without.
  // Bytes that no file system stores as a hole or compresses away.
  std::string room(kRoomBytes, '\0');
  std::uint32_t next = 2463534242u;
  for (char& byte : room) {
    next ^= next << 13;
    next ^= next >> 17;
    next ^= next << 5;
    byte = static_cast<char>(next & 0xff);
  }
  int error = 0;
  platform::replace_file_with(kRoomFile, room, error);
}

void ClientRuntime::give_back_status_room() {
  // Only the slot's owner made it.
  if (!options.slot_owner) return;
  int error = 0;
  if (platform::path_kind(kRoomFile) != platform::PathKind::missing) platform::delete_file(kRoomFile, error);
}

void ClientRuntime::log_copy_begins(const char* what) {
  log_copy_what = what;
  log_copy_start = platform::standard_error_size();
  log_copy_end = -1;
  log_copy_cut_bytes = 0;
  log_copy_note_bytes = 0;
}

void ClientRuntime::log_copy_ends() {
  if (log_copy_start >= 0) log_copy_end = platform::standard_error_size();
}

bool ClientRuntime::shrink_log_copy() {
  if (log_copy_start < 0) return false;
  long long end = log_copy_end >= 0 ? log_copy_end : platform::standard_error_size();
  LogCopyCut cut = plan_log_copy_cut(log_copy_start, end);
  if (cut.size() <= 0) return false;
  // The line of an earlier cut lies in the middle, inside this cut: it is
  // no byte of the copy.
  log_copy_cut_bytes += static_cast<unsigned long long>(cut.size() - log_copy_note_bytes);
  char note[256];
  std::snprintf(note, sizeof note, "\n   ... %llu bytes of %s left out here (the slot's disk is full) ...\n",
                log_copy_cut_bytes, log_copy_what.c_str());
  long long size_before = platform::standard_error_size();
  if (!platform::cut_standard_error(cut.from, cut.to, note)) return false;
  // The note's size in the file, line ends as the system writes them.
  long long size_after = platform::standard_error_size();
  long long given_back = size_before >= 0 && size_after >= 0
                             ? size_before - size_after
                             : cut.size() - static_cast<long long>(std::string_view(note).size());
  log_copy_note_bytes = cut.size() - given_back;
  // The head stays where it was; the note and the tail follow it.
  if (log_copy_end >= 0) log_copy_end -= given_back;
  return true;
}

int ClientRuntime::write_status_file_with_room(const char* name, const std::string& text) {
  give_back_status_room();
  int error = replace_file_retry(name, text, clock);
  while (error != 0 && platform::is_disk_full_error(error) && shrink_log_copy()) {
    error = replace_file_retry(name, text, clock);
  }
  if (error != 0) {
    char message[512];
    std::fprintf(stderr, "%s can't write %s: %s\n", log_prefix(), name,
                 system_error_text(error, message, sizeof message));
  }
  return error;
}
