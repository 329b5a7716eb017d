// Shared helpers of the archive tests.
#include "tests/archive/archive_harness.h"

#include <algorithm>
#include <cstdint>

namespace archive_test {

// Gives the tests entry names as plain strings, in the order DirEntries holds them, and puts raw
// bytes on disk, returning the path that SetZipFileName takes.
std::vector<std::string> Harness::Names() const {
  std::vector<std::string> names;
  for (const auto& e : zip.DirEntries()) names.push_back(e.FileName);
  return names;
}

std::string WriteArchive(const test_support::TempFolder& folder, const std::string& name,
                         const std::string& bytes) {
  std::string path = folder.Sub(name);
  test_support::WriteFileBytes(path, bytes);
  return path;
}

}  // namespace archive_test
