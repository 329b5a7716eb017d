// Path helpers every platform shares: joining, extensions and entry names, with the native
// delimiter. What makes a path absolute, its folder and its drive are each platform's own
// (path_rules.cpp).
#include "platform/path.h"

namespace platform {

bool IsPathDelimiter(char c) { return c == kPathDelimiter; }

std::string_view ExtractFileExt(std::string_view path) {
  std::string_view name = ExtractFileName(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string IncludeTrailingDelimiter(std::string_view path) {
  std::string result(path);
  if (result.empty() || result.back() != kPathDelimiter) result.push_back(kPathDelimiter);
  return result;
}

std::string JoinPath(std::initializer_list<std::string_view> parts) {
  std::string result;
  for (std::string_view part : parts) {
    if (!result.empty() && result.back() != kPathDelimiter) result.push_back(kPathDelimiter);
    result.append(part);
  }
  return result;
}

std::string FolderName(std::initializer_list<std::string_view> parts) {
  return IncludeTrailingDelimiter(JoinPath(parts));
}

std::string NativeEntryName(std::string_view stored_name) {
  std::string result(stored_name);
  MakeNativeEntryName(result);
  return result;
}

bool IsFolderEntryName(std::string_view stored_name) {
  return stored_name.empty() || stored_name.back() == '/' || stored_name.back() == '\\';
}

void MakeNativeEntryName(std::string& name) {
  for (char& c : name)
    if (c == '/' || c == '\\') c = kPathDelimiter;
}

}  // namespace platform
