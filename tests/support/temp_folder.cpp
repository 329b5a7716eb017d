// Temporary folders for tests, made with mkdtemp below $TMPDIR.
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace test_support {

// Gives a test a private folder that lives as long as its object, and reads a folder tree back for
// comparison. The constructor fills a writable, null-terminated template, because mkdtemp replaces
// the X's in place, and keeps the canonical path, so later paths contain no symbolic links from
// the base.
TempFolder::TempFolder() {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "docsalv-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = std::filesystem::canonical(buffer.data());
}

TempFolder::~TempFolder() {
  // Errors go into `ec`, since a destructor must not throw; cleanup is best effort.
  std::error_code ec;
  // Restore write permission on folders a test made read-only, so they can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Permissions are added before the iterator descends into the folder. Links are skipped
    // because the change would reach their target.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::pair<std::string, std::string>> ListTree(const std::filesystem::path& root) {
  std::vector<std::pair<std::string, std::string>> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // is_regular_file follows links, so links to files need their own test.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    std::ifstream f(it->path(), std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    files.emplace_back(std::filesystem::relative(it->path(), root).string(), ss.str());
  }
  // Directory iteration has no fixed order; sorting makes two listings comparable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace test_support
