/*
 * Wraps the platform's file calls in result codes. Delete, replace, open and slot reads are
 * retried for up to five seconds after the first failure, with random pauses between attempts. All
 * of this is timed on the given Clock, so tests can run the retries without waiting. The plain
 * helpers return 0 or the platform's error.
 */
#include "lib/file_util.h"

#include <cstring>
#include <random>

#include "lib/result_codes.h"
#include "platform/disk_space.h"
#include "platform/files.h"

namespace {

// A random pause of 0 to 2 seconds between attempts, so that two processes
// contending for one file don't keep colliding.
void random_pause(Clock& clock) {
  // Each thread has its own generator, seeded once, so concurrent callers share no state. A draw
  // of 16384 pauses 16384 * 2 / 32767, about 1.0 s.
  thread_local std::minstd_rand generator{std::random_device{}()};
  std::uniform_int_distribution<int> draw(0, 32767);
  clock.pause(draw(generator) * 2.0 / 32767);
}

// Repeats attempt after random pauses until it succeeds or 5 seconds have
// passed since the first failure. Returns whether it succeeded.
template <typename Attempt>
bool retry_for_five_seconds(Clock& clock, Attempt attempt) {
  // The clock is read only after the first failure, so a first success costs no pause. The loop
  // ends only after an attempt, once 5 s or more have passed since that failure.
  if (attempt()) return true;
  double first_failure = clock.now();
  do {
    random_pause(clock);
    if (attempt()) return true;
  } while (clock.now() - first_failure < 5.0);
  return false;
}

}  // namespace

bool path_exists(const std::string& path) { return platform::path_exists(path); }

bool path_is_directory(const std::string& path) { return platform::path_is_directory(path); }

int size_of_file(const std::string& path, double& size) {
  return platform::file_size(path, size) ? 0 : RC_STAT_FAILED;
}

int make_directory(const std::string& path) {
  int error = 0;
  return platform::create_directory(path, error) ? 0 : error;
}

int copy_file_over(const std::string& source, const std::string& destination) {
  int error = 0;
  return platform::copy_file(source, destination, error) ? 0 : error;
}

int delete_file_retry(const std::string& path, Clock& clock) {
  // A file that is already gone counts as deleted and is not retried.
  if (!platform::path_exists(path)) return 0;
  int error = 0;
  bool deleted = retry_for_five_seconds(clock, [&] { return platform::delete_file(path, error); });
  return deleted ? 0 : RC_UNLINK_FAILED;
}

int replace_file_retry(const std::string& path, const std::string& text, Clock& clock) {
  int error = 0;
  // A full disk ends at once. In every case the result is error as the last platform call left it.
  if (platform::replace_file_with(path, text, error) || platform::is_disk_full_error(error)) return error;
  retry_for_five_seconds(clock, [&] {
    // A full disk is not a file held open: waiting won't empty it.
    return platform::replace_file_with(path, text, error) || platform::is_disk_full_error(error);
  });
  return error;
}

std::FILE* open_file_retry(const std::string& path, const char* mode, Clock& clock) {
  // "r+" also writes, so it counts as not reading. A missing file opened for reading ends at once
  // instead of being retried for five seconds.
  const bool reading = std::strchr(mode, 'r') != nullptr && std::strchr(mode, '+') == nullptr;
  if (reading && !platform::path_exists(path)) return nullptr;
  std::FILE* stream = nullptr;
  retry_for_five_seconds(clock, [&] {
    stream = reading ? platform::open_slot_file_for_reading(path) : platform::open_file_shared(path, mode);
    return stream != nullptr;
  });
  return stream;
}

platform::SlotRead read_slot_file_retry(const std::string& path, std::size_t max_bytes, std::string& text,
                                        Clock& clock) {
  platform::SlotRead read = platform::SlotRead::failed;
  // Only SlotRead::failed is retried; any other outcome ends the loop and is returned.
  retry_for_five_seconds(clock, [&] {
    read = platform::read_slot_file(path, max_bytes, text);
    return read != platform::SlotRead::failed;
  });
  return read;
}

bool read_whole_file(const std::string& path, std::string& text) {
  std::FILE* file = platform::open_file_shared(path, "rb");
  if (file == nullptr) return false;
  text.clear();
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

std::string working_dir_path(const std::string& relative) {
  std::string path = platform::current_directory();
  // An empty relative gives the current directory itself, with no trailing slash.
  if (!relative.empty()) path += "/" + relative;
  return path;
}
