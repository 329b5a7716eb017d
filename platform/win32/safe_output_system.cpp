// Windows implementation of the confined writer: every child is opened relative to its folder's
// handle with the link itself opened and looked at, never followed.
#include <cerrno>
#include <string>

#include "platform/file_calls.h"
#include "platform/safe_output.h"
#include "platform/win32/error_map.h"
#include "platform/win32/native_files.h"
#include "platform/win32/posix_flags.h"

namespace platform {
namespace {

// The rights a folder descriptor holds: list it, pass through it, read its attributes.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE;

}  // namespace

Descriptor OpenOrCreateChildFolder(const Descriptor& parent, std::string_view name, int* error) {
  std::string child(name);
  int fd = OpenAtRetrying(parent.get(), child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    // Made and opened in one call, so that nothing can take the new name between the two.
    const OpenRequest make{kFolderAccess, FILE_CREATE, FILE_DIRECTORY_FILE};
    const HANDLE handle = OpenHandle(parent.get(), child, make);
    if (handle != INVALID_HANDLE_VALUE) {
      fd = DescriptorOf(handle, _O_RDONLY | _O_NOINHERIT);
    } else if (errno == EEXIST) {
      // Made by someone else meanwhile: opened as it would have been had it been there.
      fd = OpenAtRetrying(parent.get(), child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    }
  }
  if (fd < 0 && error) *error = errno;
  return Descriptor(fd);
}

ChildKind KindOfChild(int parent_fd, std::string_view name) {
  // Opened for its attributes alone, which no other program's sharing mode can refuse.
  const OpenRequest look{0, FILE_OPEN, FILE_OPEN_REPARSE_POINT};
  const HANDLE handle = OpenHandle(parent_fd, name, look);
  // Nothing that can be seen stands there; whatever then creates the name reports why it cannot.
  if (handle == INVALID_HANDLE_VALUE) return ChildKind::kMissing;
  FileKind kind;
  const bool known = QueryKind(handle, kind);
  DiscardHandle(handle);
  if (!known) return ChildKind::kMissing;
  if (IsLink(kind)) return ChildKind::kLink;
  if (IsFolder(kind)) return ChildKind::kFolder;
  if ((kind.attributes & FILE_ATTRIBUTE_DEVICE) != 0) return ChildKind::kOther;
  return ChildKind::kFile;
}

std::int64_t CopyFileRange(int input_fd, std::uint64_t offset, const Descriptor& output,
                           std::uint64_t count, void* scratch, std::size_t scratch_size,
                           int* error) {
  // No copy inside the system here: every byte goes through `scratch`.
  const HANDLE input = HandleOf(input_fd);
  if (input == INVALID_HANDLE_VALUE) {
    if (error) *error = EBADF;
    return -1;
  }
  constexpr std::size_t kMostPerRead = std::size_t{1} << 30;  // ReadFile counts in a DWORD
  const std::size_t most = scratch_size < kMostPerRead ? scratch_size : kMostPerRead;
  std::uint64_t done = 0;
  while (done < count) {
    const std::uint64_t want = count - done;
    const DWORD chunk = static_cast<DWORD>(want > most ? most : want);
    const std::uint64_t at = offset + done;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(input, scratch, chunk, &got, &place)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;  // the input ends here
      const int failure = SetErrnoFromLastError();
      if (error) *error = failure;
      return -1;
    }
    if (got == 0) break;
    if (!WriteAllTo(output, scratch, got, error)) return -1;
    done += got;
  }
  return static_cast<std::int64_t>(done);
}

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar, for any month and
// day count: a month past 12 carries into the next years and a day past the month's end into the
// next months, as timegm carries them on POSIX.
std::int64_t DaysFromEpoch(std::int64_t year, std::int64_t month, std::int64_t day) {
  year += (month - 1) >= 0 ? (month - 1) / 12 : -((12 - month) / 12);
  month = ((month - 1) % 12 + 12) % 12 + 1;
  // Counted from March, so that the leap day ends a year.
  if (month <= 2) --year;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The local time as a FILETIME of local time: 100 ns units since 1601-01-01, which the system's
// conversion then reads as a calendar time of the local zone. False before 1601.
bool LocalFileTime(int year, int month, int day, int hour, int minute, int second, FILETIME& out) {
  constexpr std::int64_t kDays1601To1970 = 134774;
  constexpr std::int64_t kTicksPerSecond = 10000000;
  const std::int64_t seconds = (DaysFromEpoch(year, month, day) + kDays1601To1970) * 86400 +
                               std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
  if (seconds < 0) return false;
  const std::uint64_t ticks = static_cast<std::uint64_t>(seconds) * kTicksPerSecond;
  out.dwLowDateTime = static_cast<DWORD>(ticks);
  out.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return true;
}

}  // namespace

bool SetFileLocalTime(const Descriptor& file, int year, int month, int day, int hour, int minute,
                      int second) {
  // Through a FILETIME first, which carries an hour of 24 or a 30th of February on as POSIX
  // does; SYSTEMTIME would refuse them.
  FILETIME local_ticks;
  SYSTEMTIME local;
  SYSTEMTIME utc;
  FILETIME time;
  if (!LocalFileTime(year, month, day, hour, minute, second, local_ticks) ||
      !FileTimeToSystemTime(&local_ticks, &local) ||
      // The zone's offset on that date, summer time included, not today's.
      !TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &time))
    return false;
  const HANDLE handle = HandleOf(file.get());
  return handle != INVALID_HANDLE_VALUE && SetFileTime(handle, nullptr, &time, &time);
}

}  // namespace platform
