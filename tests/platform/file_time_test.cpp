// An extracted file's time: the local date and time stored in the archive, read as mktime reads
// it, in zones with and without summer time, on both sides of a change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/safe_output.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace platform {
namespace {

// Sets TZ for its lifetime.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    // The value is copied because setenv may invalidate the pointer getenv returned. had_ tells a
    // TZ that was unset from one set to an empty string, so the destructor can restore either
    // state.
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (had_)
      ::setenv("TZ", saved_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST(FileTime, LocalTimesAreReadAsMktimeReadsThem) {
  struct Moment {
    int year, month, day, hour, minute, second;
  };
  // The first and last moments are the ends of the years a DOS date can hold. Central European
  // clocks skip 2:00 to 3:00 on 31 March 2024 and repeat that hour on 27 October, so the moments
  // there lie just outside both hours, where a local time has exactly one meaning.
  const Moment moments[] = {{1980, 1, 1, 0, 0, 0},      {2024, 5, 17, 12, 0, 0},
                            {2024, 12, 31, 23, 59, 58}, {2024, 3, 31, 1, 30, 0},
                            {2024, 3, 31, 3, 30, 0},    {2024, 10, 27, 1, 59, 0},
                            {2024, 10, 27, 3, 0, 0},    {2107, 12, 31, 23, 59, 58}};
  test_support::TempFolder folder;
  const std::string path = folder.Sub("file");
  test_support::WriteFileBytes(path, "x");
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0"}) {
    const ZoneScope scope(zone);
    for (const Moment& m : moments) {
      std::tm tm{};
      tm.tm_year = m.year - 1900;
      tm.tm_mon = m.month - 1;
      tm.tm_mday = m.day;
      tm.tm_hour = m.hour;
      tm.tm_min = m.minute;
      tm.tm_sec = m.second;
      // With -1 mktime works out itself whether summer time applies. A 0 would read 12:00 on 17
      // May in the CET zone as 11:00 UTC instead of 10:00.
      tm.tm_isdst = -1;
      const std::time_t expected = std::mktime(&tm);
      // A read-only descriptor is enough, since setting a file's times depends on owning it, not
      // on write access.
      Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_TRUE(file.valid());
      ASSERT_TRUE(SetFileLocalTime(file, m.year, m.month, m.day, m.hour, m.minute, m.second));
      struct stat st;
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtime, expected) << zone << " " << m.year << "-" << m.month << "-" << m.day
                                       << " " << m.hour << ":" << m.minute;
    }
  }
}

}  // namespace
}  // namespace platform
