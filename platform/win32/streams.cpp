#include "platform/streams.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/win32/slot_open.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace platform {
namespace {

// The name of standard error's file, for reading it back: the stream
// itself is open for appending only.
std::string error_file_name;

}  // namespace

bool redirect_stream(StandardStream stream, const std::string& path, bool append) {
  std::FILE* target = stream == StandardStream::error ? stderr : stdout;
  // "c": every flush commits the data to disk (standard error only). "N":
  // the file is not inherited by child processes; the handle's flag is
  // cleared as well, whatever the runtime made of the mode.
  const wchar_t* mode = stream == StandardStream::error ? (append ? L"acN" : L"wcN") : (append ? L"aN" : L"wN");
  // The entry is made a plain file of one name first, and held open until
  // the stream is shown to be on that very file: a link put there in
  // between is caught.
  DWORD error = 0;
  unique_handle checked = open_slot_entry(
      path, SlotOpen{.access = GENERIC_WRITE, .truncate = !append, .owned = true, .sole_name = true}, error);
  if (!checked.valid()) return false;
  if (::_wfreopen(to_wide_path(path).c_str(), mode, target) == nullptr) return false;
  HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(target)));
  BY_HANDLE_FILE_INFORMATION want{}, got{};
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(checked.get(), &want) ||
      !::GetFileInformationByHandle(handle, &got) || want.dwVolumeSerialNumber != got.dwVolumeSerialNumber ||
      want.nFileIndexHigh != got.nFileIndexHigh || want.nFileIndexLow != got.nFileIndexLow) {
    ::_wfreopen(L"NUL", L"w", target);
    return false;
  }
  if (handle != INVALID_HANDLE_VALUE) ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  if (stream == StandardStream::error) {
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    error_file_name = path;
    return true;
  }
  static char buffer[512];
  std::setvbuf(stdout, buffer, _IOLBF, sizeof buffer);
  return true;
}

// A terminal copy of standard error is not made on Windows.
void stop_terminal_copy() {}

bool terminal_copy_active() { return false; }

void show_on_terminal(std::string_view) {}

void hold_terminal_copy(bool) {}

void finish_standard_error() { std::fflush(stderr); }

long long standard_error_size() {
  std::fflush(stderr);
  if (error_file_name.empty()) return -1;
  return ::_filelengthi64(::_fileno(stderr));
}

bool cut_standard_error(long long from, long long to, std::string_view note) {
  std::fflush(stderr);
  if (error_file_name.empty()) return false;
  const int fd = ::_fileno(stderr);
  const long long size = ::_filelengthi64(fd);
  if (size < 0) return false;
  to = std::min(to, size);
  if (from < 0 || from > to) return false;
  // The stream is in text mode: its lines end in CR LF on the disk, and
  // so does the note. What followed the cut is put back byte for byte,
  // past the stream's translation.
  std::string line;
  for (char c : note) {
    if (c == '\n') line += '\r';
    line += c;
  }
  if (line.size() > static_cast<std::size_t>(to - from)) line.resize(static_cast<std::size_t>(to - from));
  std::string rest(static_cast<std::size_t>(size - to), '\0');
  std::FILE* reader = ::_wfsopen(to_wide_path(error_file_name).c_str(), L"rb", _SH_DENYNO);
  if (reader == nullptr) return false;
  bool read = ::_fseeki64(reader, to, SEEK_SET) == 0 && std::fread(rest.data(), 1, rest.size(), reader) == rest.size();
  std::fclose(reader);
  if (!read || ::_chsize_s(fd, from) != 0) return false;
  HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  LARGE_INTEGER none{};
  if (file == INVALID_HANDLE_VALUE || !::SetFilePointerEx(file, none, nullptr, FILE_END)) return false;
  for (const std::string* part : {&line, &rest}) {
    DWORD written = 0;
    if (!part->empty() && (!::WriteFile(file, part->data(), static_cast<DWORD>(part->size()), &written, nullptr) ||
                           written != part->size())) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
