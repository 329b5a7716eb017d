// A fresh temporary folder per test, removed afterwards.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // path() / relative, as text
  std::string Sub(const std::string& relative) const { return (path_ / relative).string(); }

 private:
  std::filesystem::path path_;
};

// Every regular file below `root`, as relative paths with their contents, sorted by path.
std::vector<std::pair<std::string, std::string>> ListTree(const std::filesystem::path& root);

}  // namespace test_support
