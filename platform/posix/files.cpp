/*
 * Wraps POSIX calls for checking, creating, copying, replacing, deleting and reading files. Each
 * call that takes an error reference reports 0 or an errno value through succeeded. Reads of slot
 * entries open through open_slot_entry and are capped by read_at_most. Whole-text writes go
 * through replace_through_temporary. Some queries use stat, which follows links, and others use
 * lstat, which reports a link itself.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/slot_open.h"
#include "platform/posix/unique_fd.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Reads up to max_bytes from the descriptor's position into text.
bool read_at_most(int fd, std::size_t max_bytes, std::string& text) {
  // The string is sized first so reads land in it directly, then cut to what arrived: with
  // max_bytes 10 and a 4-byte file, read gives 4 then 0, and text ends at size 4.
  text.resize(max_bytes);
  std::size_t done = 0;
  while (done < max_bytes) {
    // A short read is not the end: only 0 or max_bytes stops the loop.
    ssize_t got = retry_eintr([&] { return ::read(fd, text.data() + done, max_bytes - done); });
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return true;
}

}  // namespace

bool path_exists(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

PathKind path_kind(const std::string& path) {
  struct stat info{};
  // lstat, so a link is reported as a link and never as what it points to.
  if (::lstat(path.c_str(), &info) != 0) return PathKind::missing;
  if (S_ISLNK(info.st_mode)) return PathKind::link;
  if (S_ISDIR(info.st_mode)) return PathKind::directory;
  return S_ISREG(info.st_mode) ? PathKind::file : PathKind::other;
}

bool path_is_directory(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True only for an absolute path whose own entry is absent while its parent directory exists.
bool path_surely_gone(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // "/a/b/" is trimmed to "/a/b", so slash is 2 and the parent is "/a". For "/x" slash is 0, so
  // the parent is "/".
  std::size_t slash = trimmed.rfind('/');
  if (trimmed.empty() || trimmed[0] != '/' || slash == std::string::npos || trimmed.size() == 1) return false;
  struct stat info{};
  // Any failure but ENOENT, a denied search for example, leaves the answer unknown, so false.
  if (::lstat(trimmed.c_str(), &info) == 0 || errno != ENOENT) return false;
  return path_is_directory(slash == 0 ? "/" : trimmed.substr(0, slash));
}

bool file_size(const std::string& path, double& size) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return false;
  size = static_cast<double>(info.st_size);
  return true;
}

bool create_directory(const std::string& path, int& error) {
  if (::mkdir(path.c_str(), 0777) == 0) return succeeded(0, error);
  int code = errno;
  // An existing directory counts as made. A file under that name still fails with EEXIST.
  if (code == EEXIST && path_is_directory(path)) return succeeded(0, error);
  return succeeded(code, error);
}

bool copy_file(const std::string& source, const std::string& destination, int& error) {
  unique_fd in(retry_eintr([&] { return ::open(source.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!in.valid()) return succeeded(errno, error);
  // The copy keeps the source's permissions, as the system's own copy does:
  // a program copied into the slot stays a program.
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return succeeded(errno, error);
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  const mode_t mode = info.st_mode & 07777;
  unique_fd out(retry_eintr([&] {
    return ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  }));
  if (!out.valid()) return succeeded(errno, error);
  // The mode given to open is cut by the umask and ignored for an existing file, so it is set
  // again here.
  if (::fchmod(out.get(), mode) != 0) return succeeded(errno, error);
  std::vector<char> buffer(65536);
  for (;;) {
    ssize_t got = retry_eintr([&] { return ::read(in.get(), buffer.data(), buffer.size()); });
    if (got < 0) return succeeded(errno, error);
    if (got == 0) return succeeded(0, error);
    // write may take fewer bytes than asked, so each chunk is written until all of it is out.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = retry_eintr([&] { return ::write(out.get(), buffer.data() + done, got - done); });
      if (put < 0) return succeeded(errno, error);
      done += put;
    }
  }
}

bool replace_file_with(const std::string& destination, const std::string& text, int& error) {
  // The writer returns 0, or the errno of the first failed write, to replace_through_temporary.
  return succeeded(replace_through_temporary(destination, [&](int fd) {
                     std::size_t done = 0;
                     while (done < text.size()) {
                       ssize_t put =
                           retry_eintr([&] { return ::write(fd, text.data() + done, text.size() - done); });
                       if (put < 0) return errno;
                       done += static_cast<std::size_t>(put);
                     }
                     return 0;
                   }),
                   error);
}

bool delete_file(const std::string& path, int& error) {
  return succeeded(::unlink(path.c_str()) == 0 ? 0 : errno, error);
}

std::FILE* open_file_shared(const std::string& path, const char* mode) {
  // "e" asks glibc for O_CLOEXEC so the stream never leaks into children.
  std::string with_cloexec = std::string(mode) + "e";
  std::FILE* stream = nullptr;
  // fopen is tried again only when a signal interrupted it.
  do {
    stream = std::fopen(path.c_str(), with_cloexec.c_str());
  } while (stream == nullptr && errno == EINTR);
  return stream;
}

bool read_regular_file_start(const std::string& path, std::size_t max_bytes, std::string& text) {
  text.clear();
  int error = 0;
  unique_fd fd = open_slot_entry(path, SlotOpen{.access = O_RDONLY}, error);
  return fd.valid() && read_at_most(fd.get(), max_bytes, text);
}

SlotRead read_slot_file(const std::string& path, std::size_t max_bytes, std::string& text) {
  text.clear();
  int error = 0;
  unique_fd fd = open_slot_entry(path, SlotOpen{.access = O_RDONLY}, error);
  if (!fd.valid()) {
    if (error == ENOENT) return SlotRead::missing;
    // ELOOP and EINVAL become not_regular; every other failure but ENOENT becomes failed.
    return error == ELOOP || error == EINVAL ? SlotRead::not_regular : SlotRead::failed;
  }
  // One byte more than allowed tells a file that is too large.
  if (!read_at_most(fd.get(), max_bytes + 1, text)) return SlotRead::failed;
  // With max_bytes 100, a 101-byte file reads 101 bytes and is too_large, while a 100-byte file is
  // ok.
  return text.size() > max_bytes ? SlotRead::too_large : SlotRead::ok;
}

std::FILE* open_slot_file_for_reading(const std::string& path) {
  int error = 0;
  unique_fd fd = open_slot_entry(path, SlotOpen{.access = O_RDONLY}, error);
  if (!fd.valid()) return nullptr;
  std::FILE* stream = ::fdopen(fd.get(), "r");
  // The stream now owns the descriptor, so unique_fd must not close it. If fdopen failed,
  // unique_fd closes it.
  if (stream != nullptr) fd.release();
  return stream;
}

std::string current_directory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    // Any failure but a short buffer, such as a removed current directory, gives an empty string.
    // On ERANGE the buffer doubles, 4096 to 8192 and so on.
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string full_path(const std::string& path) {
  // lexically_normal works on the text alone, following no links: "/a/./b/../c" becomes "/a/c".
  if (!path.empty() && path[0] == '/') return std::filesystem::path(path).lexically_normal().string();
  std::string here = current_directory();
  // Empty rather than a relative path when the current directory is unknown.
  if (here.empty()) return {};
  return std::filesystem::path(here + "/" + path).lexically_normal().string();
}

}  // namespace platform
