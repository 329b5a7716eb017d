// The confined writer on POSIX: openat/mkdirat with O_NOFOLLOW, EINTR retried; the calls both
// systems share are in safe_output.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/file_calls.h"
#include "platform/safe_output.h"

namespace platform {

Descriptor OpenOrCreateChildFolder(const Descriptor& parent, std::string_view name, int* error) {
  std::string child(name);
  int fd = OpenAtRetrying(parent.get(), child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    if (::mkdirat(parent.get(), child.c_str(), 0777) != 0 && errno != EEXIST) {
      if (error) *error = errno;
      return Descriptor();
    }
    fd = OpenAtRetrying(parent.get(), child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  }
  if (fd < 0 && error) *error = errno;
  return Descriptor(fd);
}

ChildKind KindOfChild(int parent_fd, std::string_view name) {
  std::string child(name);
  struct stat st;
  // Nothing that can be seen stands there; whatever then creates the name reports why it cannot.
  if (::fstatat(parent_fd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return ChildKind::kMissing;
  if (S_ISLNK(st.st_mode)) return ChildKind::kLink;
  if (S_ISDIR(st.st_mode)) return ChildKind::kFolder;
  if (S_ISREG(st.st_mode)) return ChildKind::kFile;
  return ChildKind::kOther;
}

std::int64_t CopyFileRange(int input_fd, std::uint64_t offset, const Descriptor& output,
                           std::uint64_t count, void* scratch, std::size_t scratch_size,
                           int* error) {
  std::uint64_t done = 0;
  bool kernel_copy = true;
  while (done < count) {
    std::uint64_t want = count - done;
    if (kernel_copy) {
      off_t in_offset = static_cast<off_t>(offset + done);
      std::size_t chunk =
          want > (std::uint64_t{1} << 30) ? (std::size_t{1} << 30) : static_cast<std::size_t>(want);
      ssize_t n = ::copy_file_range(input_fd, &in_offset, output.get(), nullptr, chunk, 0);
      if (n > 0) {
        done += static_cast<std::uint64_t>(n);
        continue;
      }
      if (n == 0) break;  // the input ends here
      if (errno == EINTR) continue;
      if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
          errno != EBADF) {
        if (error) *error = errno;  // a full disk or a failing device, not a missing feature
        return -1;
      }
      // Not supported between these files (old kernel, other file systems): copy by hand.
      kernel_copy = false;
    }
    std::size_t chunk = want > scratch_size ? scratch_size : static_cast<std::size_t>(want);
    ssize_t n = ::pread(input_fd, scratch, chunk, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = errno;
      return -1;
    }
    if (n == 0) break;
    if (!WriteAllTo(output, scratch, static_cast<std::size_t>(n), error)) return -1;
    done += static_cast<std::uint64_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

namespace {

// The time of a local date and time, as mktime gives it, but through localtime_r, which reads the
// zone once per run: mktime looks at the zone file again on every call, a system call for each
// extracted entry. The offset is taken at the time found, so a date across a change of summer
// time gets the offset in force then.
bool LocalTimeToTime(std::tm tm, std::time_t& out) {
  tm.tm_isdst = 0;
  const std::time_t as_utc = ::timegm(&tm);
  if (as_utc == static_cast<std::time_t>(-1)) return false;
  std::tm local{};
  if (::localtime_r(&as_utc, &local) == nullptr) return false;
  const std::time_t first = as_utc - local.tm_gmtoff;
  if (::localtime_r(&first, &local) == nullptr) return false;
  out = as_utc - local.tm_gmtoff;
  return true;
}

}  // namespace

bool SetFileLocalTime(const Descriptor& file, int year, int month, int day, int hour, int minute,
                      int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  std::time_t t = 0;
  if (!LocalTimeToTime(tm, t)) return false;
  struct timespec times[2];
  times[0].tv_sec = t;
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return ::futimens(file.get(), times) == 0;
}

}  // namespace platform
